#include "post/nntp_text.h"

#include <gtest/gtest.h>

#include "common/lines.h"

namespace quillmar::post {
namespace {

TEST(NntpText, AnArticleGoesWithCrLfAndDoubledDots) {
    struct row {
        std::string text, wire;
    };
    const row rows[] = {
        {"A: b\n\n.\n..x\nlast", "A: b\r\n\r\n..\r\n...x\r\nlast\r\n.\r\n"},
        {"A: b\r\n\r\nbody\r\n.end\r\n", "A: b\r\n\r\nbody\r\n..end\r\n.\r\n"},
        {"A: b\n\nmixed\r\nends\n", "A: b\r\n\r\nmixed\r\nends\r\n.\r\n"},
        {"", ".\r\n"},
        {"A: b\n\nlone CR at the end\r", "A: b\r\n\r\nlone CR at the end\r\r\n.\r\n"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(wire_article(r.text), r.wire) << r.text;
        // What goes between POST's go-ahead and the closing dot, undoubled.
        std::string lines;
        std::size_t pos = 0;
        for (std::string_view line; !(line = next_line(r.wire, pos)).empty();)
            if (const std::optional<std::string_view> text = unstuffed_line(line)) lines += *text;
        EXPECT_EQ(sent_text(r.text), lines) << r.text;
    }
}

TEST(NntpText, AMultiLineReplyIsReadBack) {
    EXPECT_EQ(unstuffed_line("..x\r\n"), ".x\r\n");
    EXPECT_EQ(unstuffed_line("...\r\n"), "..\r\n");
    EXPECT_EQ(unstuffed_line("x.\r\n"), "x.\r\n");
    EXPECT_EQ(unstuffed_line(".\r\n"), std::nullopt);
    EXPECT_EQ(unstuffed_line(".\n"), std::nullopt);
    // A sent article read back as sent.
    const std::string wire = wire_article("A: b\n\n.\n..x\n");
    std::string back;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = wire.find('\n', pos) + 1;
        const std::optional<std::string_view> line = unstuffed_line(std::string_view(wire).substr(pos, end - pos));
        pos = end;
        // Only the closing dot ends the loop: the article's own "." line arrives as ".." and
        // yields text.
        if (!line) break;
        back += *line;
    }
    EXPECT_EQ(back, "A: b\r\n\r\n.\r\n..x\r\n");
    // The closing dot was the last line, with nothing sent after it.
    EXPECT_EQ(pos, wire.size());
}

TEST(NntpText, ReplyCodes) {
    EXPECT_EQ(reply_code("240 article received ok\r\n"), 240);
    EXPECT_EQ(reply_code("441\r\n"), 441);
    EXPECT_EQ(reply_code("382"), 382);
    for (const std::string_view bad : {"", "24", "2400 x", "24x y", "x240 y", " 240 y"})
        EXPECT_EQ(reply_code(bad), 0) << bad;
    EXPECT_EQ(reply_text("441 no such group\r\n"), "441 no such group");
}

}  // namespace
}  // namespace quillmar::post
