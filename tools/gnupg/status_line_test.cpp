#include "gnupg/status_line.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmar::gnupg {
namespace {

// A status line is the prefix, one space, the keyword and, after a space,
// its arguments; nothing else is one.
TEST(StatusLine, TheKeywordAndItsArguments) {
    struct row {
        const char* line;
        bool status;
        const char* keyword;
        const char* args;
    };
    const row rows[] = {
        {"[GNUPG:] GOODSIG 2AFC8326CCFC9A48 Demo Admin <demo@example.org>", true, "GOODSIG",
         "2AFC8326CCFC9A48 Demo Admin <demo@example.org>"},
        {"[GNUPG:] NEWSIG", true, "NEWSIG", ""},
        {"[GNUPG:] NEWSIG ", true, "NEWSIG", ""},
        {"[GNUPG:] FAILURE sign  54", true, "FAILURE", "sign  54"},
        {"[GNUPG:] ", true, "", ""},
        {"[GNUPG:]GOODSIG 1 Demo", false, "", ""},
        {"GOODSIG 1 Demo", false, "", ""},
        {" [GNUPG:] GOODSIG 1 Demo", false, "", ""},
        {"gpg: Good signature from \"Demo\"", false, "", ""},
        {"", false, "", ""},
    };
    for (const row& r : rows) {
        const std::optional<status_line> got = status_line_of(r.line);
        ASSERT_EQ(got.has_value(), r.status) << r.line;
        if (!got) continue;
        EXPECT_EQ(got->keyword, r.keyword) << r.line;
        EXPECT_EQ(got->args, r.args) << r.line;
    }
}

// gpg's messages between the status lines are passed over; LF and CR LF end
// a line, a carriage return elsewhere is kept.
TEST(StatusLine, EveryStatusLineOfTheOutputInOrder) {
    const std::vector<status_line> lines = status_lines_of(
        "gpg: Signature made Thu 17 Dec 2026\n[GNUPG:] NEWSIG\r\n[GNUPG:] KEY_CONSIDERED F414 0\n"
        "gpg: Good signature\n[GNUPG:] GOODSIG 1 A\rB\n[GNUPG:] VALIDSIG F414");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].keyword, "NEWSIG");
    EXPECT_EQ(lines[0].args, "");
    EXPECT_EQ(lines[1].keyword, "KEY_CONSIDERED");
    EXPECT_EQ(lines[1].args, "F414 0");
    EXPECT_EQ(lines[2].args, "1 A\rB");
    EXPECT_EQ(lines[3].keyword, "VALIDSIG");
    EXPECT_EQ(lines[3].args, "F414");
    EXPECT_TRUE(status_lines_of("").empty());
}

TEST(StatusLine, ArgumentsSplitAtSingleSpaces) {
    EXPECT_EQ(status_arguments("D 1 8 01"), (std::vector<std::string_view>{"D", "1", "8", "01"}));
    EXPECT_EQ(status_arguments("a  b "), (std::vector<std::string_view>{"a", "", "b", ""}));
    EXPECT_EQ(status_arguments(""), std::vector<std::string_view>{""});
    struct row {
        const char* args;
        int skip;
        const char* rest;
    };
    const row rows[] = {
        {"2AFC8326CCFC9A48 Demo Admin <d@x>", 1, "Demo Admin <d@x>"},
        {"2AFC8326CCFC9A48 Demo Admin <d@x>", 0, "2AFC8326CCFC9A48 Demo Admin <d@x>"},
        {"2AFC8326CCFC9A48 Demo Admin <d@x>", 3, "<d@x>"},
        {"2AFC8326CCFC9A48", 1, ""},
        {"2AFC8326CCFC9A48 ", 1, ""},
        {"a b", 5, ""},
    };
    for (const row& r : rows) EXPECT_EQ(arguments_after(r.args, r.skip), r.rest) << r.args << " " << r.skip;
}

TEST(StatusLine, UserIdsUnescapePercentAndTwoHexDigits) {
    const struct {
        const char* text;
        std::string unescaped;
    } rows[] = {
        {"Ren%C3%A9 100%25 <r@x>%", "Ren\xC3\xA9 100% <r@x>%"},
        {"%0A%0d", "\n\r"},
        {"%4", "%4"},
        {"%G1", "%G1"},
        {"%%41", "%A"},
        {"%00", std::string(1, '\0')},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(unescaped_status_text(r.text), r.unescaped) << r.text;
}

}  // namespace
}  // namespace quillmar::gnupg
