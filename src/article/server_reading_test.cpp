/*
 * Fixes how an article is split and what is rebuilt from it, on texts small enough to count by
 * hand. Most checks start from read_as_server and look at its fields, or pass the reading on to
 * fields_named, rebuild_signed_text or first_signed_line_longer_than. The texts are kept in named
 * strings or tables because the readings only view them.
 */
#include "article/server_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmar {
namespace {

using namespace std::string_literals;

// A field as the table writes it: "name|value|line|lines", or "name|-|line|lines" without a colon.
std::string described(const header_field& f) {
    // The "-" keeps a line without a colon apart from a field with an empty value, which gives
    // "A||1|1".
    return std::string(f.name) + "|" + (f.has_colon ? std::string(f.value) : "-") + "|" +
           std::to_string(f.line) + "|" + std::to_string(f.lines);
}

TEST(ServerReading, SplitsFieldsNamesValuesAndBody) {
    struct row {
        const char* what;
        std::string text;
        std::vector<std::string> fields;
        std::size_t end_line, body_line;
        std::string body;
    };
    // A line of blanks continues the field before it and does not end the headers; at the very
    // top, with nothing to continue, a blank-led line is a field without a colon. Where the empty
    // line is missing, end_line is 0 and body_line is one past the last line, 3 for two lines. The
    // row with a NUL needs the s suffix on its literals, or the strings would be cut there.
    const row rows[] = {
        {"plain", "A: 1\nB: 2\n\nbody\n", {"A|1|1|1", "B|2|2|1"}, 3, 4, "body\n"},
        {"CR LF line ends", "A: 1\r\nB: 2\r\n\r\nbody\r\n", {"A|1|1|1", "B|2|2|1"}, 3, 4, "body\r\n"},
        {"one space taken, the second kept", "A:  two\n\n", {"A| two|1|1"}, 2, 3, ""},
        {"no space after the colon", "A:x\n\n", {"A|x|1|1"}, 2, 3, ""},
        {"a tab after the colon is in the value", "A:\tx\n\n", {"A|\tx|1|1"}, 2, 3, ""},
        {"empty value", "A:\nB: \n\n", {"A||1|1", "B||2|1"}, 3, 4, ""},
        {"trailing blank kept", "A: x \n\n", {"A|x |1|1"}, 2, 3, ""},
        {"blanks before the colon stay in the name", "Subject : x\n\n", {"Subject |x|1|1"}, 2, 3, ""},
        {"name ends at the first colon", "A: b: c\n\n", {"A|b: c|1|1"}, 2, 3, ""},
        {"continuation lines join the field", "A: 1\n  2\n\t3\nB: 4\n\n", {"A|1\n  2\n\t3|1|3", "B|4|4|1"},
         5, 6, ""},
        {"continuation keeps CR LF inside", "A: 1\r\n 2\r\n\r\n", {"A|1\r\n 2|1|2"}, 3, 4, ""},
        {"a line of blanks is a continuation, not the end", "A: 1\n  \n\nbody\n", {"A|1\n  |1|2"}, 3, 4,
         "body\n"},
        {"two characters do not end the headers", "A: 1\nab\n\nbody\n", {"A|1|1|1", "ab|-|2|1"}, 3, 4,
         "body\n"},
        {"a lone CR line is not empty", "A: 1\n\r\r\n\nb\n", {"A|1|1|1", "\r|-|2|1"}, 3, 4, "b\n"},
        {"first line blank-led continues nothing", " x: 1\nA: 2\n\n", {" x: 1|-|1|1", "A|2|2|1"}, 3, 4, ""},
        {"no empty line: all headers", "A: 1\nB: 2", {"A|1|1|1", "B|2|2|1"}, 0, 3, ""},
        {"empty text", "", {}, 0, 1, ""},
        {"first line empty", "\nA: 1\n", {}, 1, 2, "A: 1\n"},
        {"8-bit and NUL bytes pass", "A: \xe9\0z\n\n\xff"s, {"A|\xe9\0z|1|1"s}, 2, 3, "\xff"},
        {"upper case kept as written", "CONTROL: x\n\n", {"CONTROL|x|1|1"}, 2, 3, ""},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const server_reading r = read_as_server(c.text);
        std::vector<std::string> fields;
        for (const header_field& f : r.fields) fields.push_back(described(f));
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(r.end_line, c.end_line);
        EXPECT_EQ(r.body_line, c.body_line);
        EXPECT_EQ(r.body, c.body);
        // The body must reach the end of the text, also when it is empty because the headers never
        // ended.
        EXPECT_EQ(r.body_offset + r.body.size(), c.text.size());
    }
}

TEST(ServerReading, FieldTextCoversItsLines) {
    const std::string text = "A: 1\r\n 2\nB: 3\n\n";
    const server_reading r = read_as_server(text);
    ASSERT_EQ(r.fields.size(), 2u);
    // Unlike the value, the text keeps the field's last line end.
    EXPECT_EQ(r.fields[0].text, "A: 1\r\n 2\n");
    EXPECT_EQ(r.fields[1].text, "B: 3\n");
}

TEST(ServerReading, NamesMatchWithoutLetterCaseOrBlanksBeforeTheColon) {
    // Control-X is another name, and the last "Control" has no colon and so names nothing; that
    // leaves a, c and d, in the article's order.
    const std::string text = "Control: a\nX: b\nCONTROL: c\ncontrol \t: d\nControl-X: e\nControl\n\n";
    const server_reading r = read_as_server(text);
    std::vector<std::string> values;
    for (const header_field* f : fields_named(r, "Control")) values.emplace_back(f->value);
    EXPECT_EQ(values, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_TRUE(fields_named(r, "Subject").empty());
    EXPECT_FALSE(same_field_name("Controls", "Control"));
    EXPECT_FALSE(same_field_name(" Control", "Control"));
}

TEST(ServerReading, LineEndsAsCrLf) {
    // Only the carriage return next to the line feed belongs to the line end, so "a\r\r\n" stays
    // as it is and the one inside "a\rb\n" is kept. A last line without a line end gets none.
    const std::pair<std::string, std::string> rows[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\r\r\n", "a\r\r\n"},
        {"a\rb\n", "a\rb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(crlf_line_ends(text), expected) << text;
}

TEST(ServerReading, RebuildsTheSignedTextFromTheNames) {
    // Subject is written in lower case here but comes out as the list spells it, and of the two
    // Control lines the first is taken. The last body line has no line end, and none is added.
    const std::string text =
        "Path: x\nsubject: Hello\r\nControl: newgroup a.b\nControl: rmgroup a.b\n\nline 1\nline 2";
    const server_reading r = read_as_server(text);
    rebuilt_text rebuilt = rebuild_signed_text(r, {"Subject", "Control"});
    EXPECT_EQ(rebuilt.missing, "");
    EXPECT_EQ(rebuilt.text(),
              "X-Signed-Headers: Subject,Control\r\nSubject: Hello\r\nControl: newgroup a.b\r\n\r\n"
              "line 1\r\nline 2");
    // From is missing as well, but only the first name not found is reported.
    rebuilt = rebuild_signed_text(r, {"Subject", "Date", "From"});
    EXPECT_EQ(rebuilt.missing, "Date");
}

TEST(ServerReading, FirstLongLineAmongSignedFieldsAndBody) {
    const std::string l = std::string(13, 'x');
    const std::vector<std::string> names = {"Subject", "Date"};
    const std::pair<std::string, std::size_t> rows[] = {
        {"Subject: a\nDate: b\n\n" + l + "\n", 4},
        {"X-Long: " + l + "\nSubject: a\n\nshort\r\n", 0},
        {"Subject: a\nDate: " + l + "\n\n" + l, 2},
        {"Date: a\nsubject: " + l + "\n\n", 2},
        {"Subject: a\n\n123456789\r\n1234567890", 0},
        {"Subject: a\n\nshort\n" + l + "\n" + l, 4},
    };
    for (const auto& [text, line] : rows)
        EXPECT_EQ(first_signed_line_longer_than(read_as_server(text), names, 12), line) << text;
}

}  // namespace
}  // namespace quillmar
