// The article reader, the signed-header picker and the signing input over
// any article: header lines, the line that ends them and the body give back
// exactly the bytes read, and the signing input holds exactly the last line
// of each signed name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "article/read_article.h"
#include "article/server_reading.h"
#include "article/signed_headers.h"
#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    quillmar::article a;
    a.text = input;
    quillmar::split_article(a);

    // The text is the input, or the input with a line end added: a line feed
    // after a last header line that lacked one, or after a body's last line
    // the line end NNTP gives it.
    if (a.text != input) {
        if (a.body().empty()) {
            FUZZ_CHECK(a.text == input + "\n");
            FUZZ_CHECK(a.headers.count() > 0);
        } else {
            const std::string_view added = quillmar::missing_line_end(std::string_view(input).substr(a.body_offset));
            FUZZ_CHECK(!added.empty() && a.text == input + std::string(added));
        }
    }
    FUZZ_CHECK(a.body().empty() || a.body().back() == '\n');

    // Header lines stand one after the other from the start, each a whole
    // line of at least four bytes with its line feed.
    std::size_t next = 0;
    for (std::size_t i = 0; i < a.headers.count(); ++i) {
        FUZZ_CHECK(a.headers.lines[i].offset == next);
        const std::string_view line = a.header_line(i);
        FUZZ_CHECK(line.size() >= 4);
        FUZZ_CHECK(line.find('\n') == line.size() - 1);
        next += line.size();
    }
    FUZZ_CHECK(a.header_block().size() == next);

    // Between the header lines and the body stands at most the one short line
    // that ended them; put back together, the pieces are the text.
    FUZZ_CHECK(a.body_offset >= next && a.body_offset <= a.text.size());
    const std::string_view ending = std::string_view(a.text).substr(next, a.body_offset - next);
    FUZZ_CHECK(ending.size() <= 3);
    FUZZ_CHECK(ending.empty() || ending.find('\n') == std::string_view::npos ||
               ending.find('\n') == ending.size() - 1);
    FUZZ_CHECK(!ending.empty() || a.body().empty());
    FUZZ_CHECK(std::string(a.header_block()) + std::string(ending) + std::string(a.body()) == a.text);

    quillmar::signed_header_set set = quillmar::make_signed_header_set();
    quillmar::find_signed_headers(a, set);
    const quillmar::result<quillmar::signed_header_set> picked = quillmar::pick_signed_headers(a);
    std::size_t absent = 0;
    std::string expected_lines;
    for (std::size_t n = 0; n < set.entries.size(); ++n) {
        const std::string& name = set.entries[n].name;
        // The last header line that is the name directly followed by its colon.
        std::optional<std::string_view> last;
        for (std::size_t i = a.headers.count(); i-- > 0 && !last;) {
            const std::string_view line = a.header_line(i);
            if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':')
                last = line;
        }
        FUZZ_CHECK(set.entries[n].line.has_value() == last.has_value());
        if (!last) {
            ++absent;
            continue;
        }
        FUZZ_CHECK(*set.entries[n].line == *last);
        FUZZ_CHECK(a.header_line(set.entries[n].place) == *last);
        expected_lines += *last;
    }
    FUZZ_CHECK(set.missing() == absent && picked.ok() == (absent == 0));
    FUZZ_CHECK(picked.ok() || picked.error().line == std::to_string(absent) + " header(s) not found.");

    const std::string head = quillmar::signing_input_head(set);
    FUZZ_CHECK(head == "X-Signed-Headers: Subject,Control,Message-ID,Date,From,Sender\n" +
                           expected_lines + "\n");
    return 0;
}
