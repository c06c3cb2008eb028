#include "post/netrc.h"

#include "common/ascii.h"
#include "common/lines.h"
#include "common/report.h"
#include "platform/access.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "post/post_messages.h"
#include "trust/path_refusal.h"

namespace quillmar::post {

namespace {

// Where the text after a "macdef" word at `pos` goes on: past the rest of
// its line (the macro's name) and the definition, which ends at an empty
// line (or with the text).
std::size_t after_macro(std::string_view text, std::size_t pos) {
    next_line(text, pos);
    for (std::string_view line; !(line = next_line(text, pos)).empty();)
        if (without_line_end(line).empty()) break;
    return pos;
}

}  // namespace

std::vector<credentials> netrc_entries(std::string_view text, std::string_view host) {
    std::vector<credentials> found;
    credentials* entry = nullptr;
    std::size_t pos = 0;
    // A keyword's value is the next word, whatever it is: "password macdef"
    // is a password.
    for (std::string_view word; !(word = next_word(text, pos)).empty();) {
        if (word == "machine") {
            const std::string_view name = next_word(text, pos);
            entry = !name.empty() && equal_ignoring_case(name, host) ? &found.emplace_back() : nullptr;
        } else if (word == "default") {
            entry = nullptr;
        } else if (word == "login" || word == "password" || word == "account") {
            const std::string_view value = next_word(text, pos); // none at the end of the text
            if (entry && !value.empty() && word == "login") entry->login = value;
            if (entry && !value.empty() && word == "password") entry->password = value;
        } else if (word == "macdef") {
            pos = after_macro(text, pos);
        }
    }
    return found;
}

result<std::optional<credentials>> netrc_credentials(std::string_view text, std::string_view host,
                                                     const std::string& user) {
    const std::vector<credentials> entries = netrc_entries(text, host);
    if (entries.empty()) return std::optional<credentials>();
    for (const credentials& entry : entries) {
        if (!user.empty() && entry.login != user) continue;
        if (entry.login.empty() || entry.password.empty())
            return failure{post_messages::fill(post_messages::netrc_incomplete, {host}), {}};
        return std::optional<credentials>(entry);
    }
    return failure{post_messages::fill(post_messages::netrc_no_login, {report::visible(user), host}), {}};
}

std::string default_netrc_file() { return platform::netrc_path(); }

// Opened and checked by the rule for a file that holds a password.
netrc_file read_netrc_file(const std::string& path) {
    const platform::checked_file opened = platform::open_checked(path, platform::entry_rule::password_file);
    netrc_file netrc{read_opened_file(opened.opened, opened.error), std::nullopt};
    if (const std::optional<platform::path_fault>& fault = opened.check.fault) {
        using namespace post_messages;
        const std::string fix = fix_words(fault->fix);
        netrc.problem = fix.empty() ? fill(netrc_unsafe, {report::visible(path), fault_words(*fault)})
                                    : fill(netrc_unsafe_fix, {report::visible(path), fault_words(*fault), fix});
    }
    return netrc;
}

}  // namespace quillmar::post
