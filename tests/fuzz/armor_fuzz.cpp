// The armor reader followed by the signed-article writer. The input is the
// armor, then optionally a NUL byte and the article to sign (a fixed control
// message when there is none). When the armor is accepted, the signed
// article holds the article's header lines and body unchanged, and the
// added header lines are whole header lines that no reader can take for the
// end of the headers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "article/read_article.h"
#include "article/signed_headers.h"
#include "check.h"
#include "signature/read_armor.h"
#include "article/signed_article.h"

namespace {

constexpr std::string_view control_message =
    "Path: news.example.org!not-for-mail\n"
    "From: Hierarchy Admin <admin@example.org>\n"
    "Newsgroups: example.admin.announce\n"
    "Subject: cmsg newgroup example.test\n"
    "Control: newgroup example.test\n"
    "Message-ID: <newgroup-example.test-20261216@example.org>\n"
    "Date: Wed, 16 Dec 2026 14:00:00 +0000\n"
    "Sender: admin@example.org\n"
    "\n"
    "example.test is a new unmoderated newsgroup.\n";

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view armor = input.substr(0, nul);
    const quillmar::result<quillmar::armored_signature> read = quillmar::parse_armored_signature(armor);
    if (!read) return 0;
    const std::string& signature = read->lines;
    const std::string& version = read->version;

    // The version stands on the X-PGP-Sig line: something other than spaces,
    // and neither a line feed nor a colon.
    FUZZ_CHECK(version.find_first_not_of(' ') != std::string::npos);
    FUZZ_CHECK(version.find_first_of("\n:") == std::string::npos);

    // Every signature line is a continuation line that carries something: a
    // tab, text, a line feed. Each is a whole line of the armor, in order,
    // whose line end there is a line feed or a CR LF pair.
    FUZZ_CHECK(!signature.empty() && signature.back() == '\n');
    std::size_t armor_pos = 0;
    for (std::string_view line : fuzz::lines_of(signature)) {
        FUZZ_CHECK(line.front() == '\t');
        const std::string_view text = line.substr(1, line.size() - 2);
        FUZZ_CHECK(!blank(text));
        auto whole_line_at = [&](std::size_t at) {
            if (at != 0 && armor[at - 1] != '\n') return false;
            const std::string_view rest = armor.substr(at + text.size());
            return rest.starts_with("\n") || rest.starts_with("\r\n");
        };
        std::size_t at = armor.find(text, armor_pos);
        while (at != std::string_view::npos && !whole_line_at(at)) at = armor.find(text, at + 1);
        FUZZ_CHECK(at != std::string_view::npos);
        armor_pos = at + text.size();
    }

    quillmar::article a;
    a.text = nul == std::string_view::npos ? control_message : input.substr(nul + 1);
    quillmar::split_article(a);
    quillmar::signed_header_set set = quillmar::make_signed_header_set();
    quillmar::find_signed_headers(a, set);
    const quillmar::signed_article_pieces pieces =
        quillmar::compose_signed_article(a, set, signature, version);
    const std::string signed_article =
        std::string(pieces.header_lines) + pieces.added + std::string(pieces.body);

    // The article's header lines come first, unchanged and in their order,
    // and its body comes last, unchanged.
    FUZZ_CHECK(signed_article.starts_with(a.header_block()));
    FUZZ_CHECK(signed_article.ends_with(a.body()));

    // The added lines: X-Info and its continuation, X-PGP-Sig with the
    // version and the signed names, the signature lines, then the empty line
    // that ends the headers; no added line is blank, so every reader finds
    // the body where it begins.
    // They end as the article's header lines do: in CR LF when every one of
    // those does, else in LF.
    const bool crlf = quillmar::header_lines_end_in_crlf(a);
    const std::string end = crlf ? "\r\n" : "\n";
    const std::vector<std::string_view> added = fuzz::lines_of(pieces.added);
    FUZZ_CHECK(added.size() >= 5);
    FUZZ_CHECK(added[0].starts_with("X-Info:\t"));
    FUZZ_CHECK(added[1].starts_with("\t"));
    FUZZ_CHECK(added[2] == "X-PGP-Sig: " + version + " Subject,Control,Message-ID,Date,From,Sender" + end);
    FUZZ_CHECK(added.back() == end);
    std::string continuation;
    for (std::size_t i = 0; i + 1 < added.size(); ++i) {
        FUZZ_CHECK(added[i].ends_with(end));
        FUZZ_CHECK(!blank(added[i].substr(0, added[i].size() - end.size())));
        if (i >= 3) continuation += std::string(added[i].substr(0, added[i].size() - end.size())) + "\n";
    }
    // The signature lines as given, with their line feeds.
    std::string given;
    for (std::string_view line : fuzz::lines_of(signature)) {
        if (crlf && line.ends_with("\r\n")) line.remove_suffix(2);
        else if (line.ends_with("\n")) line.remove_suffix(1);
        given += std::string(line) + "\n";
    }
    FUZZ_CHECK(continuation == given);
    return 0;
}
