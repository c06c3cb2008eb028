/*
 * Finds the login for a host in netrc text and judges whether the file it came from may be used.
 * netrc_words splits the text, netrc_entries gathers the host's entries from those words, and
 * netrc_credentials picks one. read_netrc_file is separate: it returns the text along with any
 * fault in the path, and leaves it to the caller to weigh the two.
 */
#include "post/netrc.h"

#include "common/ascii.h"
#include "common/lines.h"
#include "common/report.h"
#include "platform/access.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "trust/path_refusal.h"

namespace quillmar::post {

namespace {

// The words of the text; a "macdef" and its definition (up to an empty
// line) are left out.
std::vector<std::string_view> netrc_words(std::string_view text) {
    // The words are views into `text`, which must outlive them.
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    for (std::string_view word; !(word = next_word(text, pos)).empty();) {
        if (word == "macdef") {
            // The empty line ends the macro, so its name and body are both skipped; without one,
            // the rest of the text belongs to the macro.
            const std::size_t end = text.find("\n\n", pos);
            if (end == std::string_view::npos) return words;
            pos = end + 2;
            continue;
        }
        words.push_back(word);
    }
    return words;
}

}  // namespace

std::vector<credentials> netrc_entries(std::string_view text, std::string_view host) {
    const std::vector<std::string_view> words = netrc_words(text);
    std::vector<credentials> found;
    credentials* entry = nullptr;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        const bool has_value = i + 1 < words.size();
        if (word == "machine" || word == "default") {
            // Cleared at each new entry, so that the words of another host's entry or of "default"
            // are read but stored nowhere. It points at the newest element only, so growth of the
            // vector does no harm.
            entry = nullptr;
            if (word == "machine" && has_value && equal_ignoring_case(words[i + 1], host))
                entry = &found.emplace_back();
            if (word == "machine") ++i;
        } else if ((word == "login" || word == "password" || word == "account") && has_value) {
            if (entry && word == "login") entry->login = words[i + 1];
            if (entry && word == "password") entry->password = words[i + 1];
            // The value is passed over whichever host it belongs to: a password spelled "machine"
            // must not start a new entry.
            ++i;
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
        // An incomplete entry ends the search with a failure; a later complete one for the same
        // host is not tried.
        if (entry.login.empty() || entry.password.empty())
            return failure{"the netrc entry for " + std::string(host) + " needs a login and a password", {}};
        return std::optional<credentials>(entry);
    }
    // Reached only with a user given: with none, the first entry has already returned.
    return failure{"the netrc file has no login " + user + " for " + std::string(host), {}};
}

std::string default_netrc_file() { return platform::netrc_file(); }

// Opened and checked by the rule for a file that holds a password.
netrc_file read_netrc_file(const std::string& path) {
    const platform::checked_file opened = platform::open_checked(path, platform::entry_rule::password_file);
    netrc_file netrc{read_opened_file(opened.opened, opened.error), std::nullopt};
    // The text is returned even with a fault, because the caller first needs to see whether the
    // file has an entry for its host.
    if (const std::optional<platform::path_fault>& fault = opened.check.fault) {
        const std::string fix = fix_words(fault->fix);
        netrc.problem = "the netrc file " + report::visible(path) + " " + fault_words(*fault) +
                        (fix.empty() ? "" : " (" + fix + ")");
    }
    return netrc;
}

}  // namespace quillmar::post
