// quillmar-post's netrc reader over any file: the entries it finds for a
// host are the host's alone. An entry for another host, put before the
// text, changes nothing; an entry for the host, put after the text once the
// text is done (no keyword waiting for its value, any macro ended), is the
// last one found; and an entry put before the text is read whatever words
// its values are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "common/ascii.h"
#include "common/lines.h"
#include "post/netrc.h"

namespace {

bool same(const std::vector<quillmar::post::credentials>& a, const std::vector<quillmar::post::credentials>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].login != b[i].login || a[i].password != b[i].password) return false;
    return true;
}

bool keyword(std::string_view word) {
    return word == "machine" || word == "login" || word == "password" || word == "account" || word == "macdef" ||
           word == "default";
}

}  // namespace

// The input: the host asked for, a NUL, the file's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmar;
    const std::vector<std::string_view> parts =
        fuzz::parts_of(std::string_view(reinterpret_cast<const char*>(data), size), 2);
    const std::vector<std::string_view> host_words = words_of(parts[0]);
    const std::string host = host_words.size() == 1 && host_words[0] == parts[0] && !keyword(parts[0])
                                 ? std::string(parts[0])
                                 : "news.example.org";
    const std::string_view text = parts[1];
    const std::vector<post::credentials> found = post::netrc_entries(text, host);

    const std::string other = "machine other.invalid login other password elsewhere\n";
    if (!equal_ignoring_case(host, "other.invalid")) FUZZ_CHECK(same(post::netrc_entries(other + std::string(text), host), found));

    const std::vector<std::string_view> words = words_of(text);
    if (words.empty() || !keyword(words.back())) {
        const std::string added = std::string(text) + "\n\nmachine " + host + " login fuzz password added\n";
        const std::vector<post::credentials> more = post::netrc_entries(added, host);
        FUZZ_CHECK(more.size() == found.size() + 1);
        FUZZ_CHECK(more.back().login == "fuzz" && more.back().password == "added");
        FUZZ_CHECK(same(std::vector<post::credentials>(more.begin(), more.end() - 1), found));
    }
    // Any word is a value after its keyword, a keyword's name too.
    if (words.size() >= 2 && !equal_ignoring_case(host, "other.invalid")) {
        const std::string first = "machine " + host + " login " + std::string(words[0]) + " password " +
                                  std::string(words[1]) + "\nmachine other.invalid\n";
        const std::vector<post::credentials> before = post::netrc_entries(first + std::string(text), host);
        FUZZ_CHECK(!before.empty() && before[0].login == words[0] && before[0].password == words[1]);
    }
    (void)post::netrc_credentials(text, host, "fuzz");
    return 0;
}
