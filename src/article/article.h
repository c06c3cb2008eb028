// An article as read: its text in one buffer, the header lines and the body
// as positions in that buffer. The text that is signed and the text that is
// written back are the same bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

struct text_span {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The header lines of an article, in the article's order, each with its line
// feed. The line that ended the header block is not among them.
struct header_table {
    std::vector<text_span> lines;
    std::size_t count() const { return lines.size(); }
};

struct article {
    std::string text;            // the whole article as read
    header_table headers;
    std::size_t body_offset = 0; // the body runs from here to the end of text

    std::string_view header_line(std::size_t i) const {
        const text_span& s = headers.lines[i];
        return std::string_view(text).substr(s.offset, s.length);
    }
    // The header lines as one piece of text: they stand together at the start.
    std::string_view header_block() const {
        if (headers.lines.empty()) return {};
        const text_span& last = headers.lines.back();
        return std::string_view(text).substr(0, last.offset + last.length);
    }
    std::string_view body() const { return std::string_view(text).substr(body_offset); }
};

}  // namespace quillmar
