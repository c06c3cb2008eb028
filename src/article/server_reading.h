// An article as a news server reads it when it checks the signature: the
// header fields, their names and values, the body, and the signed text the
// server rebuilds from them. What quillmar signs and what quillmar-verify and
// quillmar-control check are measured against this reading.
//
// - Lines end at a line feed; a carriage return right before the line feed
//   belongs to the line end.
// - The header block ends at the first empty line (nothing before its line
//   end). A line that begins with a space or a tab continues the field
//   before it.
// - A field's name is the text before its first colon. Names compare without
//   letter case, and blanks between the name and the colon ("Subject :") do
//   not make another name. A name holds printable ASCII alone (bytes 33 to
//   126): software that ends a name at another blank or control byte, or
//   reads it in another character set, would read another name there.
// - A field's value is the text after the colon and one space (when there is
//   one) up to the end of the field; 8-bit bytes pass unchanged. The value of
//   a folded field holds its continuation lines, each after a line end.
// - A Control value holds bytes 32 to 126 and tabs alone, so that every
//   splitter, whatever it takes for white space, finds the same words in it.
// - NNTP ends every line of an article, its last one too: a text whose last
//   line has no line end is received with one.
// - The signed text is "X-Signed-Headers: " and the signed names joined by
//   ",", a line "Name: value" for each signed name (the name as the signature
//   names it), an empty line and the body, every line end as CR LF, as an
//   OpenPGP text signature sees them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

struct header_field {
    std::string_view text;  // the whole field as written, continuation lines and line ends included
    std::string_view name;  // the text before the first colon, as written
    std::string_view value; // after the colon and one space, to the field's end, its last line end excluded
    std::size_t line = 0;   // the 1-based number of the field's first line
    std::size_t lines = 1;  // the field's line count, continuation lines included
    bool has_colon = false; // a line without a colon (or a continuation with nothing before it) names nothing
};

struct server_reading {
    std::vector<header_field> fields; // in the article's order
    std::size_t end_line = 0;         // the empty line that ends the header block; 0 when there is none
    std::size_t body_offset = 0;      // the body runs from here to the end of the text
    std::size_t body_line = 0;        // the 1-based number of the body's first line
    std::string_view body;
};

// Reads `text` as a news server does. The reading's views point into `text`.
server_reading read_as_server(std::string_view text);

// True when a field written with the name `written` is a field named `name`:
// letter case ignored, blanks between the name and the colon ignored.
bool same_field_name(std::string_view written, std::string_view name);

// The offset in `written` (a field's name as written) of its first byte that
// is not printable ASCII (33 to 126), the blanks before the colon left out;
// npos when there is none. Carriage returns and NULs are left to the
// refusals of their own, as below.
std::size_t unprintable_in_name(std::string_view written);

// The offset in `value` (a Control field's value) of its first byte that is
// neither printable ASCII (32 to 126) nor a tab; npos when there is none.
// Carriage returns, line feeds and NULs are left to the refusals of their
// own (a folded or a two-way header).
std::size_t unprintable_in_control(std::string_view value);

// What NNTP adds to `text` when its last line has no line end: "\r\n" when
// its line ends are CR LF or it ends in a carriage return (which then stays
// a byte of its own), else "\n"; nothing for a text that ends in a line feed
// or is empty. A news server receives `text` and this after it.
std::string_view missing_line_end(std::string_view text);

// The fields named `name`, in the article's order.
std::vector<const header_field*> fields_named(const server_reading& reading, std::string_view name);

// `text` with every line end (a line feed, or CR LF) written as CR LF; a
// carriage return elsewhere, and a last line without a line end, are kept.
std::string crlf_line_ends(std::string_view text);

// The signed text a news server rebuilds for the signed names `names`, each
// found as the first field of that name (a name found more than once is a
// refusal of its own). `missing` is the first name with no field, empty when
// every name is found; then `head` is complete. The body stays a view into
// the article, so that a large one is not copied to be compared.
struct rebuilt_text {
    std::string head;      // "X-Signed-Headers: ...", a line per name, the empty line; line feeds end them
    std::string_view body; // the body as written
    std::string missing;
    // The whole signed text, every line end as CR LF, as a text signature covers it.
    std::string text() const { return crlf_line_ends(head) + crlf_line_ends(body); }
    // The same text with the head's lines ended by line feeds and the body as
    // written: what gpg is given, to be read as a text signature reads it.
    std::string as_written() const { return head + std::string(body); }
};
rebuilt_text rebuild_signed_text(const server_reading& reading, const std::vector<std::string>& names);

// The longest line, its line feed not counted, that gpg takes in a text
// signature ("can't handle text lines longer than 19995 characters": the
// count includes what gpg adds to the line).
inline constexpr std::size_t gpg_text_line_limit = 19993;

// The 1-based line of the first line longer than `limit` bytes (its line end
// not counted) among the fields named `names` and the body, or 0.
std::size_t first_signed_line_longer_than(const server_reading& reading,
                                          const std::vector<std::string>& names, std::size_t limit);

// The 1-based line at which `a` and `b` first differ when every line end of
// both is taken as CR LF, or 0 when they are the same so.
std::size_t first_difference_as_crlf(std::string_view a, std::string_view b);

}  // namespace quillmar
