/*
 * Runs write_signed_article against real files in a temporary directory: the exact text of a new
 * file, the replacement of an existing one, and the failures for paths where no file can be made.
 * Before each test the fixture splits a small article and finds its signed headers, and the tests
 * write from that state. The signature is handed in as ready-made armor lines, so no signer runs.
 */
#include "signature/write_signed_article.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "article/read_article.h"
#include "article/signed_headers.h"
#include "platform/temporary.h"
#include "support/test_files.h"

namespace quillmar {
namespace {

using test_support::read_file;

class SignedArticle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.made());
        // Two empty lines follow the headers: the first is the separator, the second already
        // belongs to the body, which is therefore "\nbody\n". A writer that dropped or doubled the
        // separator would fail the exact comparison.
        a_.text = "Path: p\nSubject: s\nControl: c\nMessage-ID: <m@x>\nDate: d\nFrom: f\n"
                  "Sender: se\n\n\nbody\n";
        split_article(a_);
        find_signed_headers(a_, set_);
    }
    // Declared before dir_, because members are initialised in the order of their declaration and
    // dir_ takes its path from this one.
    const platform::temporary_directory scratch_{"quillmar-writer-"};
    const std::filesystem::path dir_ = scratch_.path();
    article a_;
    signed_header_set set_ = make_signed_header_set();
};

TEST_F(SignedArticle, HeadersSignatureEmptyLineBody) {
    // Path is written with the other header lines but is missing from the X-PGP-Sig list, since it
    // is not a signed header.
    const std::string expected =
        "Path: p\nSubject: s\nControl: c\nMessage-ID: <m@x>\nDate: d\nFrom: f\nSender: se\n"
        "X-Info:\tftp://ftp.tessaridon.org/pub/tessaridon/README.html\n"
        "\tftp://ftp.tessaridon.org/pub/tessaridon/README\n"
        "X-PGP-Sig: 2.6.3ia Subject,Control,Message-ID,Date,From,Sender\n"
        "\tAAAA\n\t=BBBB\n"
        "\n"
        "\nbody\n";
    const std::string path = (dir_ / "signed").string();
    const result<void> written = write_signed_article(path, a_, set_, "\tAAAA\n\t=BBBB\n", "2.6.3ia");
    ASSERT_TRUE(written) << written.error().line;
    EXPECT_EQ(read_file(path), expected);
    // The directory started empty, so a single entry means that the new file made beside the path
    // was renamed and not copied.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1)
        << "no temporary file is left";
}

TEST_F(SignedArticle, ReplacesAnExistingFile) {
    const std::string path = (dir_ / "signed").string();
    // The stream is a temporary that closes at the end of this statement, so the old content is on
    // file before the article is written.
    std::ofstream(path) << "old content that is longer than the new one would be if truncated badly\n";
    const result<void> written = write_signed_article(path, a_, set_, "\tA\n", "1");
    ASSERT_TRUE(written) << written.error().line;
    EXPECT_EQ(read_file(path).substr(0, 8), "Path: p\n");
}

// The line says which output failed; the cause says why, for standard error.
TEST_F(SignedArticle, PathsThatCannotBeOpenedLeaveNothingBehind) {
    const std::string missing = (dir_ / "missing" / "signed").string(), directory = dir_.string();
    // One path lies in a directory that does not exist, the other is itself a directory; the line
    // has the same form for both and only the cause tells them apart.
    const struct {
        std::string path, cause;
    } rows[] = {
        {missing, "a new file beside " + missing + " cannot be made: No such file or directory."},
        {directory, directory + " is a directory."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        const result<void> written = write_signed_article(r.path, a_, set_, "\tA\n", "1");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().line, "cannot open file " + r.path + " for output.");
        EXPECT_EQ(written.error().cause, r.cause);
    }
    // Also shows that the absent parent directory was not created on the way.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace quillmar
