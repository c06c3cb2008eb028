#include "article/read_article.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/path_check.h"
#include "platform/temporary.h"

namespace quillmar {
namespace {

using namespace std::string_literals;

// The article at `path`, opened after its path is checked and read from
// what was opened, as a run reads it.
result<article> read_as_the_run_does(const std::string& path) {
    const platform::checked_file opened = platform::open_checked(path, platform::entry_rule::own_file);
    return read_opened_article(path, opened.opened, opened.error);
}

// Each expected header includes its line feed, even where the input's last line had none.
struct row {
    const char* what;
    std::string text;
    std::vector<std::string> headers;
    std::string body;
};

TEST(ArticleReader, SplitsHeaderLinesAndBody) {
    const std::string long_line = "X-Long: " + std::string(1015, 'l') + "\n"; // 1023 + line feed
    const row rows[] = {
        {"two headers, two body lines", "A: 1\nB: 2\n\nline 1\nline 2\n", {"A: 1\n", "B: 2\n"},
         "line 1\nline 2\n"},
        {"first line empty", "\nA: 1\n", {}, "A: 1\n"},
        {"nothing after the empty line", "A: 1\n\n", {"A: 1\n"}, ""},
        // NNTP ends the last line: the body is signed and written with that line end.
        {"last body line without line feed gets one", "A: 1\n\nend", {"A: 1\n"}, "end\n"},
        {"and a CR LF where the lines end so", "A: 1\r\n\r\nline\r\nend", {"A: 1\r\n"}, "line\r\nend\r\n"},
        {"a carriage return at the end stays one", "A: 1\n\nend\r", {"A: 1\n"}, "end\r\r\n"},
        {"two empty lines", "A: 1\n\n\nbody\n", {"A: 1\n"}, "\nbody\n"},
        {"two characters end the headers", "A: 1\nab\nbody\n", {"A: 1\n"}, "body\n"},
        {"three characters are a header", "A: 1\nabc\n\nbody\n", {"A: 1\n", "abc\n"}, "body\n"},
        {"a line of exactly 1023 characters stays one header", long_line + "A: 1\n\nbody\n",
         {long_line, "A: 1\n"}, "body\n"},
        {"no line ends the headers", "A: 1\nB: 2\n", {"A: 1\n", "B: 2\n"}, ""},
        {"last header without line feed gets one", "A: 1\nB: 2", {"A: 1\n", "B: 2\n"}, ""},
        {"empty file", "", {}, ""},
        {"CR LF kept as bytes where text mode does not change them", "A: 1\r\n\r\nbody\r\n",
         {"A: 1\r\n"}, "body\r\n"},
        {"NUL bytes pass", "A: \0\n\nb\0dy\n"s, {"A: \0\n"s}, "b\0dy\n"s},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        article a;
        a.text = c.text;
        split_article(a);
        std::vector<std::string> headers;
        for (std::size_t i = 0; i < a.headers.count(); ++i) headers.emplace_back(a.header_line(i));
        EXPECT_EQ(headers, c.headers);
        EXPECT_EQ(a.body(), c.body);
    }
}

TEST(ArticleReader, TwentyAndMoreHeaderLinesAreAllKept) {
    article a;
    for (int i = 0; i < 25; ++i) a.text += "H" + std::to_string(i) + ": v\n";
    a.text += "\nbody\n";
    split_article(a);
    ASSERT_EQ(a.headers.count(), 25u);
    EXPECT_EQ(a.header_line(24), "H24: v\n");
    // The 6 bytes left out are the empty line and "body\n", so the block must end with the last
    // header's line feed.
    EXPECT_EQ(a.header_block(), a.text.substr(0, a.text.size() - 6));
    EXPECT_EQ(a.body(), "body\n");
}

TEST(ArticleReader, MissingFileAndDirectoryCannotBeOpened) {
    struct row {
        std::string path, cause;
    };
    const row rows[] = {
        {"no-such-article", "cannot read no-such-article: " + std::string(std::strerror(ENOENT)) + "."},
        {".", "cannot read .: it is a directory."},
        {"no\tsuch", "cannot read no^Isuch: " + std::string(std::strerror(ENOENT)) + "."},
    };
    for (const row& c : rows) {
        const result<article> a = read_as_the_run_does(c.path);
        ASSERT_FALSE(a.ok()) << c.path;
        EXPECT_EQ(a.error().line, "cannot open file " + c.path + " for input.");
        EXPECT_EQ(a.error().cause, c.cause);
    }
}

TEST(ArticleReader, ReadsAndSplitsTheFile) {
    const platform::temporary_directory scratch("quillmar-article-");
    ASSERT_TRUE(scratch.made());
    const std::filesystem::path path = scratch.path() / "article";
    std::ofstream(path) << "A: 1\n\nbody\n";
    const result<article> a = read_as_the_run_does(path.string());
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a->headers.count(), 1u);
    EXPECT_EQ(a->header_line(0), "A: 1\n");
    EXPECT_EQ(a->body(), "body\n");
}

}  // namespace
}  // namespace quillmar
