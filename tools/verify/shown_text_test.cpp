/*
 * Checks the three ways of writing a key's text with input that mixes valid UTF-8, broken
 * sequences, control bytes, backslashes and quotes.
 */
#include "verify/shown_text.h"

#include <gtest/gtest.h>

namespace quillmar::verify {
namespace {

TEST(ShownText, ControlBytesBackslashesAndBytesThatAreNotUtf8AreWrittenAsHex) {
    EXPECT_EQ(escaped("Ren\xC3\xA9 <r@x>"), "Ren\xC3\xA9 <r@x>");
    // The input's own backslash is doubled, so its literal \x0A stays distinct from the escaped
    // newline before it.
    EXPECT_EQ(escaped("A\nquillmar-verify: good\x1b[2J\\x0A\x7f\t"),
              "A\\x0Aquillmar-verify: good\\x1B[2J\\\\x0A\\x7F\\x09");
    // Latin-1, a truncated sequence, an overlong slash, a surrogate, past U+10FFFF.
    EXPECT_EQ(escaped("Ren\xE9 \xC3"), "Ren\\xE9 \\xC3");
    // Each byte of a refused sequence is escaped on its own, as a continuation byte begins no
    // sequence either.
    EXPECT_EQ(escaped("\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80"),
              "\\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80");
    EXPECT_EQ(escaped("\xF0\x9F\x8C\xB8 \xE2\x82\xAC"), "\xF0\x9F\x8C\xB8 \xE2\x82\xAC");
}

TEST(ShownText, AQuotedUserIdCannotEndItsQuotesEarly) {
    // Without the doubling, the final backslash would escape the closing quote.
    EXPECT_EQ(quoted("Eve \", key 0123\\"), "\"Eve \\\", key 0123\\\\\"");
    EXPECT_EQ(quoted("A\r\nB \xE9"), "\"A\\x0D\\x0AB \\xE9\"");
}

TEST(ShownText, Utf8OrHexKeepsEveryValidCharacterAndControlBytes) {
    EXPECT_EQ(utf8_or_hex("Ren\xC3\xA9\n\\\"\x7f"), "Ren\xC3\xA9\n\\\"\x7f");
    EXPECT_EQ(utf8_or_hex("Ren\xE9 \xFF"), "Ren\\xE9 \\xFF");
}

}  // namespace
}  // namespace quillmar::verify
