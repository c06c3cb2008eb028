#include "common/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmar {
namespace {

TEST(ShownText, ControlBytesBackslashesAndBytesThatAreNotUtf8AreWrittenAsHex) {
    EXPECT_EQ(escaped("Ren\xC3\xA9 <r@x>"), "Ren\xC3\xA9 <r@x>");
    EXPECT_EQ(escaped("A\nquillmar-verify: good\x1b[2J\\x0A\x7f\t"),
              "A\\x0Aquillmar-verify: good\\x1B[2J\\\\x0A\\x7F\\x09");
    // Latin-1, a truncated sequence, an overlong slash, a surrogate, past U+10FFFF.
    EXPECT_EQ(escaped("Ren\xE9 \xC3"), "Ren\\xE9 \\xC3");
    EXPECT_EQ(escaped("\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80"),
              "\\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80");
    EXPECT_EQ(escaped("\xF0\x9F\x8C\xB8 \xE2\x82\xAC"), "\xF0\x9F\x8C\xB8 \xE2\x82\xAC");
}

// A terminal acts on C1 controls (U+009B is a CSI) and on the controls that
// reorder text (U+202E): written a byte at a time, as C0 controls are, in
// UTF-8 or as lone bytes; their neighbours and other characters pass.
TEST(ShownText, C1AndBidirectionalControlsAreWrittenAsHex) {
    struct row {
        const char* text;
        const char* shown;
    } rows[] = {
        {"Eve \xC2\x9B" "2J", "Eve \\xC2\\x9B2J"},
        {"Eve \x9B" "2J", "Eve \\x9B2J"},
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\\xC2\\x80\\xC2\\x9F\xC2\xA0"},
        {"gpj.\xE2\x80\xAE" "exe", "gpj.\\xE2\\x80\\xAEexe"},
        {"\xE2\x80\xAA\xE2\x80\xA9\xE2\x81\xA6\xE2\x81\xA9\xE2\x81\xAA",
         "\\xE2\\x80\\xAA\xE2\x80\xA9\\xE2\\x81\\xA6\\xE2\\x81\\xA9\xE2\x81\xAA"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(escaped(r.text), r.shown);
        EXPECT_EQ(quoted(r.text), '"' + std::string(r.shown) + '"');
    }
    // Bytes beyond printable ASCII, each, for a refusal about that very byte.
    EXPECT_EQ(ascii_or_hex("Control\xC2\xA0\f\\ x"), "Control\\xC2\\xA0\\x0C\\\\ x");
}

// JSON keeps the true string, and writes the characters a terminal acts on
// as JSON escapes; nothing else changes.
TEST(ShownText, JsonEscapesTerminalControls) {
    EXPECT_EQ(with_json_escapes("{\"u\":\"Eve \xC2\x9B" "2J \xE2\x80\xAE" "exe \xE2\x81\xA9 Ren\xC3\xA9 \xE2\x82\xAC\"}"),
              "{\"u\":\"Eve \\u009b2J \\u202eexe \\u2069 Ren\xC3\xA9 \xE2\x82\xAC\"}");
    EXPECT_EQ(with_json_escapes("\\x9B \xC2\x85"), "\\x9B \\u0085");
}

TEST(ShownText, AQuotedUserIdCannotEndItsQuotesEarly) {
    EXPECT_EQ(quoted("Eve \", key 0123\\"), "\"Eve \\\", key 0123\\\\\"");
    EXPECT_EQ(quoted("A\r\nB \xE9"), "\"A\\x0D\\x0AB \\xE9\"");
}

TEST(ShownText, Utf8OrHexKeepsEveryValidCharacterAndControlBytes) {
    EXPECT_EQ(utf8_or_hex("Ren\xC3\xA9\n\\\"\x7f"), "Ren\xC3\xA9\n\\\"\x7f");
    EXPECT_EQ(utf8_or_hex("Ren\xE9 \xFF"), "Ren\\xE9 \\xFF");
}

}  // namespace
}  // namespace quillmar
