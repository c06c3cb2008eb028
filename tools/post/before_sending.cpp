/*
 * Decides whether an article may go to the server, in two stages: the rules of
 * control::check_article first, then quillmar-verify, run as a program of its own on a temporary
 * copy of the text. check_before_sending drives both and returns at the first stage that fails.
 * The second stage needs a keyring and a Control or X-PGP-Sig field. The same run_verifier also
 * judges the copies that are fetched back after posting.
 */
#include "post/before_sending.h"

#include <chrono>
#include <filesystem>

#include "article/server_reading.h"
#include "common/report.h"
#include "common/text_file.h"
#include "control/check_article.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "platform/processes.h"
#include "platform/temporary.h"
#include "trust/path_refusal.h"

namespace quillmar::post {

namespace {

// Once one non-blank is found, find_last_not_of finds one too, so the length is at least 1: "
// ok\r\n" starts at 1, ends at 2 and gives "ok". Text of blanks alone gives an empty string.
std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start, text.find_last_not_of(blanks) - start + 1));
}

}  // namespace

result<verifier_verdict> run_verifier(std::string_view text, const std::string& keyring) {
    // The verifier is taken from this program's own directory, so PATH has no say in which one
    // runs.
    const std::filesystem::path self = platform::program_file();
    if (self.empty()) return failure{"cannot find quillmar-verify: the system does not tell where this program is", {}};
    const std::string verifier = platform::path_name(self.parent_path() / "quillmar-verify");
    // It runs as this user: nothing another user could change may stand there.
    if (const platform::checked_path checked = platform::check_path(verifier, platform::entry_rule::own_file);
        checked.fault && !checked.fault->missing) {
        // Reached for a fault other than a missing file; a missing verifier is left to run_program
        // and its started flag below.
        return failure{in_one_sentence(path_refusal("quillmar-verify " + verifier, *checked.fault,
                                                    {"another user could change the program that runs as you"})),
                       {}};
    }
    const platform::temporary_directory scratch("quillmar-post-");
    if (!scratch.made()) return failure{"cannot create a temporary directory", {}};
    const std::string article = scratch / "article";
    if (!write_text_file(article, text)) return failure{"cannot write a temporary file", {}};
    std::string said;
    platform::program_options options;
    options.output = &said;
    const platform::program_result ran = platform::run_program(verifier, {"--keyring", keyring, article}, options);
    if (!ran.started) return failure{"cannot run " + verifier + ": " + ran.error, {}};
    std::string line = trimmed(said);
    // 17 is the length of "quillmar-verify: "; callers put their own "quillmar-verify says" in
    // front.
    if (line.starts_with("quillmar-verify: ")) line.erase(0, 17);
    if (ran.status() != 0 && line.empty()) line = "quillmar-verify " + report::how_ended(ran);
    // A bad signature is a result with good false, not a failure, so callers must test both.
    return verifier_verdict{ran.status() == 0, line};
}

bool wants_verification(std::string_view text) {
    const server_reading reading = read_as_server(text);
    return !fields_named(reading, "Control").empty() || !fields_named(reading, "X-PGP-Sig").empty();
}

std::string message_id_of(std::string_view text) {
    const server_reading reading = read_as_server(text);
    const std::vector<const header_field*> found = fields_named(reading, "Message-ID");
    return found.empty() ? std::string() : trimmed(found.front()->value);
}

result<void> check_before_sending(const std::string& name, std::string_view text, const std::string& keyring,
                                  std::vector<std::string>& warnings) {
    const bool control = !fields_named(read_as_server(text), "Control").empty();
    const std::vector<control::finding> findings =
        control::check_article(text, std::chrono::system_clock::now(),
                               control ? control::article_kind::signed_control : control::article_kind::general);
    // The whole list is pushed before the search for an error, which returns at the first; in one
    // loop, the findings behind that error would be lost.
    for (const control::finding& f : findings) warnings.push_back(control::finding_line(name, f));
    for (const control::finding& f : findings)
        if (f.severity == control::problem::level::error)
            return failure{"it fails the check: line " + std::to_string(f.line) + ": " + f.text, {}};
    if (keyring.empty() || !wants_verification(text)) return {};
    const result<verifier_verdict> verdict = run_verifier(text, keyring);
    if (!verdict) return verdict.error();
    if (!verdict->good) return failure{"quillmar-verify says: " + verdict->line, {}};
    return {};
}

}  // namespace quillmar::post
