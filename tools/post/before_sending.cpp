#include "post/before_sending.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "article/server_reading.h"
#include "common/lines.h"
#include "common/report.h"
#include "common/text_file.h"
#include "control/check_article.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "platform/processes.h"
#include "platform/temporary.h"
#include "post/post_messages.h"
#include "trust/path_refusal.h"

namespace quillmar::post {

using namespace post_messages;

namespace {

// A line of quillmar-verify's, trimmed, without its "quillmar-verify: ".
std::string without_prefix(std::string_view text) {
    std::string line(trimmed(text));
    if (line.starts_with("quillmar-verify: ")) line.erase(0, 17);
    return line;
}

}  // namespace

result<verifier_verdict> run_verifier(std::string_view text, const std::string& keyring) {
    const std::filesystem::path self = platform::program_file();
    if (self.empty()) return failure{std::string(verifier_not_found), {}};
    const std::string verifier = platform::path_name(self.parent_path() / "quillmar-verify");
    // It runs as this user: nothing another user could change may stand there.
    if (const platform::checked_path checked = platform::check_path(verifier, platform::entry_rule::own_file);
        checked.fault && !checked.fault->missing) {
        return failure{in_one_sentence(path_refusal(fill(verifier_program, {report::visible(verifier)}),
                                                    *checked.fault, {verifier_risk})),
                       {}};
    }
    const platform::temporary_directory scratch("quillmar-post-");
    if (!scratch.made()) return failure{std::string(no_temporary_directory), {}};
    const std::string article = scratch / "article";
    if (!write_text_file(article, text)) return failure{std::string(cannot_write_temporary), {}};
    std::string said, errors;
    platform::program_options options;
    options.output = &said;
    options.errors = &errors;
    std::vector<std::string> args = {article};
    if (!keyring.empty()) args.insert(args.begin(), {"--keyring", keyring});
    const platform::program_result ran = platform::run_program(verifier, args, options);
    if (!ran.started) return failure{fill(cannot_run, {report::visible(verifier), report::not_started(ran)}), {}};
    verifier_verdict verdict{ran.status() == 0, without_prefix(said), {}};
    for (std::size_t at = 0; at < errors.size();) {
        const std::size_t end = std::min(errors.find('\n', at), errors.size());
        if (std::string line = without_prefix(errors.substr(at, end - at)); !line.empty())
            verdict.remarks.push_back(std::move(line));
        at = end + 1;
    }
    // Exit status 1 with a verdict is a refusal of the article; anything
    // else without a good verdict is the verifier's own failure.
    if (verdict.line.empty() || (ran.status() != 0 && ran.status() != 1)) {
        std::string why = !verdict.remarks.empty() ? verdict.remarks.back() : "it " + report::how_ended(ran);
        if (why.ends_with('.')) why.pop_back();
        return failure{fill(verifier_cannot_judge, {why}), {}};
    }
    return verdict;
}

bool wants_verification(std::string_view text) {
    const server_reading reading = read_as_server(text);
    return !fields_named(reading, "Control").empty() || !fields_named(reading, "X-PGP-Sig").empty();
}

std::string message_id_of(std::string_view text) {
    const server_reading reading = read_as_server(text);
    const std::vector<const header_field*> found = fields_named(reading, "Message-ID");
    return found.empty() ? std::string() : std::string(trimmed(found.front()->value));
}

result<void> check_before_sending(const std::string& name, std::string_view text,
                                  std::vector<std::string>& warnings) {
    const bool control = !fields_named(read_as_server(text), "Control").empty();
    const std::vector<control::finding> findings =
        control::check_article(text, std::chrono::system_clock::now(),
                               control ? control::article_kind::signed_control : control::article_kind::general);
    for (const control::finding& f : findings) warnings.push_back(control::finding_line(name, f));
    for (const control::finding& f : findings)
        if (f.severity == control::problem::level::error)
            return failure{fill(fails_check, {std::to_string(f.line), f.text}), {}};
    return {};
}

result<std::optional<std::string>> verify_before_sending(const std::string& name, std::string_view text,
                                                         const std::string& keyring,
                                                         std::vector<std::string>& warnings) {
    if (!wants_verification(text)) return std::optional<std::string>();
    const result<verifier_verdict> verdict = run_verifier(text, keyring);
    if (!verdict)
        return failure{verdict.error().line, std::string(keyring.empty() ? keys_of_home : keys_of_keyring)};
    if (!verdict->good) return std::optional<std::string>(fill(verifier_refuses, {verdict->line}));
    for (const std::string& remark : verdict->remarks) warnings.push_back(name + ": " + remark);
    return std::optional<std::string>();
}

}  // namespace quillmar::post
