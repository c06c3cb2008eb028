#include "trust/trust_check.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "common/messages.h"
#include "common/working_files.h"
#include "platform/access.h"
#include "platform/files.h"
#include "platform/names.h"
#include "trust/checked_program.h"
#include "trust/path_refusal.h"

namespace quillmar {

namespace {

namespace fs = std::filesystem;
using platform::entry_rule;

namespace words = messages::trust;

constexpr stake choose_signer_or_text{words::choose_signer_or_text};
constexpr stake choose_signer{words::choose_signer};
constexpr stake change_signer{words::change_signer};
constexpr stake change_text{words::change_text, words::fix_copy_article};
constexpr stake replace_output{words::replace_output, words::fix_own_output_directory};

// The directory that holds `path` as named, or "." for the working directory.
std::string directory_of(const std::string& path) {
    const std::string dir = platform::path_name(platform::file_path(path).parent_path());
    return dir.empty() ? "." : dir;
}

std::string working_directory_name() {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return ec ? std::string(".") : platform::path_name(current);
}

}  // namespace

result<std::string> check_trust(const trusted_inputs& in) {
    const std::string working = working_directory_name();
    if (const platform::checked_path dir = platform::check_path(working, entry_rule::own_directory); counts(dir, false))
        return path_refusal(messages::fill(words::working_directory, {working}), *dir.fault, choose_signer_or_text);
    // Absent, it gave no settings, and the run has stopped already.
    if (counts(in.settings, true)) return path_refusal(settings_file, *in.settings.fault, choose_signer);

    std::string signer_file;
    if (const std::optional<found_program> signer = find_checked_program(in.pgp_path)) {
        const platform::checked_path& program = signer->checked;
        if (!program.physical.empty()) {
            const std::string dir = directory_of(program.physical);
            const platform::checked_path holder = platform::check_path(dir, entry_rule::own_directory);
            if (counts(holder, true)) return path_refusal(messages::fill(words::signer_directory, {dir}), *holder.fault, change_signer);
        }
        if (counts(program, true)) return path_refusal(messages::fill(words::signer, {signer->file}), *program.fault, change_signer);
        if (!program.fault) signer_file = program.physical;
    }

    if (counts(in.article, false)) return path_refusal(messages::fill(words::article, {in.article_path}), *in.article.fault, change_text);
    const std::string output_dir = directory_of(in.output_path);
    // The signed article is renamed over OUTPUT, a link included: only the
    // directory named matters. One that does not exist, or that the user
    // may not write in, is reported before the lock, as the output's.
    if (output_dir == "." || platform::may_add_files(output_dir) != platform::directory_access::writable)
        return signer_file;
    if (const platform::checked_path dir = platform::check_path(output_dir, entry_rule::shared_directory);
        counts(dir, true))
        return path_refusal(messages::fill(words::output_directory, {output_dir}), *dir.fault, replace_output);
    return signer_file;
}

}  // namespace quillmar
