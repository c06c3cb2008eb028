// The server reading of an article, its refusals and its rebuild of the
// signed text, over any article. The pieces of the reading give back the
// text, line numbers count the line feeds before them, the rebuilt text has
// every line end as CR LF, and above all: an article quillmar would sign
// without a refusal is read by news servers as quillmar signs it, so the
// safety net behind the refusals never has to stop a run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "article/read_article.h"
#include "article/reading_refusals.h"
#include "article/server_reading.h"
#include "article/signed_headers.h"
#include "check.h"
#include "article/signed_article.h"

namespace {

std::size_t line_feeds(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmar;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const server_reading r = read_as_server(input);

    // Fields stand one after the other from the start; between the last and
    // the body stands the empty line, when there is one.
    std::size_t next = 0;
    for (const header_field& f : r.fields) {
        const std::size_t offset = static_cast<std::size_t>(f.text.data() - input.data());
        FUZZ_CHECK(offset == next);
        FUZZ_CHECK(f.line == 1 + line_feeds(input.substr(0, offset)));
        const std::vector<std::string_view> lines = fuzz::lines_of(f.text);
        FUZZ_CHECK(lines.size() == f.lines);
        for (std::size_t i = 1; i < lines.size(); ++i)
            FUZZ_CHECK(lines[i][0] == ' ' || lines[i][0] == '\t');
        FUZZ_CHECK(f.name.find(':') == std::string_view::npos || !f.has_colon);
        if (f.has_colon) {
            FUZZ_CHECK(f.text.starts_with(std::string(f.name) + ":"));
            const std::size_t value = static_cast<std::size_t>(f.value.data() - f.text.data());
            FUZZ_CHECK(value == f.name.size() + 1 || value == f.name.size() + 2);
            FUZZ_CHECK(f.text.substr(value).starts_with(f.value));
        }
        next += f.text.size();
    }
    const std::string_view ending = input.substr(next, r.body_offset - next);
    FUZZ_CHECK(r.end_line == 0 ? ending.empty() : (ending == "\n" || ending == "\r\n"));
    FUZZ_CHECK(r.body == input.substr(r.body_offset));
    FUZZ_CHECK(r.body_line == 1 + line_feeds(input.substr(0, r.body_offset)) + (r.end_line == 0 && !input.empty() && input.back() != '\n' ? 1 : 0));

    quillmar::signed_header_set set = make_signed_header_set();
    const std::string rebuilt = rebuild_signed_text(r, set.names()).text();
    for (std::size_t at = rebuilt.find('\n'); at != std::string::npos; at = rebuilt.find('\n', at + 1))
        FUZZ_CHECK(at > 0 && rebuilt[at - 1] == '\r');

    const std::size_t line_count = line_feeds(input) + 1;
    const std::vector<reading_refusal> refusals = signing_refusals(input, r, set.names());
    for (const reading_refusal& refusal : refusals) {
        FUZZ_CHECK(refusal.line >= 1 && refusal.line <= line_count);
        FUZZ_CHECK(!refusal.message.empty() && !refusal.fix.empty());
    }

    // As a run goes: quillmar's own reading and picker, then its refusals.
    article a;
    a.text = std::string(input);
    split_article(a);
    find_signed_headers(a, set);
    if (set.missing() != 0 || folded_signed_header(a, set) || !refusals.empty()) return 0;
    const posted_article posted = read_as_posted(a, set);
    const server_reading& servers = posted.reading;
    FUZZ_CHECK(!signing_input_mismatch(signing_input_head(set), a.body(),
                                       rebuild_signed_text(servers, set.names())));
    // Read whole, the posted article gives the same text.
    const std::string whole = std::string(a.header_block()) +
                              signature_headers(set, "\tstand-in\n", "stand-in") + std::string(a.body());
    FUZZ_CHECK(rebuild_signed_text(read_as_server(whole), set.names()).text() ==
               rebuild_signed_text(servers, set.names()).text());
    return 0;
}
