#include "signature/invoke_signer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/ascii.h"
#include "common/messages.h"
#include "common/report.h"
#include "common/working_files.h"
#include "platform/names.h"

namespace quillmar {

namespace {

// The cause when `program` is gpg itself, which fails on PGP 2's command
// line or does not write what the run reads.
std::string gpg_named(const std::string& ended) {
    return "pgp_path names gpg itself, which does not take PGP 2's command line (it " + ended +
           "); name quillmar-gpg, which runs gpg, instead.";
}

// Why the signer did not succeed.
std::string signer_failed(const std::string& program, const platform::program_result& ran) {
    const std::string name = report::visible(program);
    if (!ran.started)
        return "the signer " + name + " could not be started: " + report::visible(report::not_started(ran)) + ".";
    if (names_gpg(program)) return gpg_named(report::how_ended(ran));
    return "the signer " + name + " " + report::how_ended(ran) + ".";
}

}  // namespace

std::vector<std::string> signer_arguments(const std::string& user_id) {
    return {"-u", user_id, "+verbose=0", "-sa", signing_input_file};
}

result<void> invoke_signer(const std::string& program, const std::string& file, const std::string& user_id,
                           const platform::file_lock* turn) {
    if (file.empty()) {
        platform::program_result none;
        none.error = program.find_first_of("/\\") == std::string::npos
                         ? std::string(messages::program::none_in_path)
                         : std::strerror(ENOENT);
        return failure{std::string(messages::cannot_open_armor), signer_failed(program, none)};
    }
    platform::program_options options;
    options.lock = turn;
    options.shown_name = program;
    const platform::program_result ran = platform::run_program(file, signer_arguments(user_id), options);
    // A signer that failed may have left an armor all the same (half of
    // one, or one it wrote before it failed): it is not used.
    if (ran.status() != 0) return failure{std::string(messages::cannot_open_armor), signer_failed(program, ran)};
    return {};
}

std::string signer_left_no_armor(const std::string& program, const std::string& armor_path) {
    if (names_gpg(program)) return gpg_named("ended with exit status 0");
    const std::string name = report::visible(program), armor = report::visible(armor_path);
    std::error_code ec;
    // symlink_status judges a link itself. Following it would take a link to a regular file for a
    // regular file and give the wrong cause, since the armor is not read through links.
    const auto type = std::filesystem::symlink_status(platform::file_path(armor_path), ec).type();
    if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
        return "the signer " + name + " ended with exit status 0, but " + armor +
               " is not a regular file (a link, a FIFO or a directory) and is not read.";
    return "the signer " + name + " ended with exit status 0 but left no " + armor +
           " that could be opened.";
}

bool names_gpg(std::string_view program) {
    std::size_t slash = program.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
    // The size test also guards the subtraction: for "gpg", 3 - 4 would wrap round and substr
    // would throw. "gpg.exe" has 7 characters and is cut to "gpg".
    if (name.size() > 4 && equal_ignoring_case(name.substr(name.size() - 4), ".exe"))
        name.remove_suffix(4);
    // The whole name is compared, so "gpgv" and "quillmar-gpg" do not match.
    for (std::string_view gpg : {"gpg", "gpg1", "gpg2"})
        if (equal_ignoring_case(name, gpg)) return true;
    return false;
}

}  // namespace quillmar
