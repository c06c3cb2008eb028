/*
 * Checks the file that write_signing_input leaves on disk, and its failure when that file cannot
 * be made. The fixture prepares an article whose headers are out of signing order, and the tests
 * pass its header set and body to the writer. Files are read back in text mode to match the way
 * they are written.
 */
#include "signature/write_signing_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "article/read_article.h"
#include "article/signed_headers.h"
#include "common/messages.h"
#include "platform/temporary.h"
#include "support/test_files.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

// Read in text mode, as it was written.
std::string read_file(const fs::path& path) { return test_support::read_file(path, std::ios::in); }

class SigningInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.made());
        // The order differs from the signing order and Date comes twice, so the expected text
        // shows that the set decides the order, that the later Date ("new") is used and that Path
        // is left out.
        a_.text = "Sender: se\nPath: p\nDate: old\nFrom: f\nDate: new\nMessage-ID: <m@x>\n"
                  "Control: c\nSubject: s\n\n\nbody\n";
        split_article(a_);
        find_signed_headers(a_, set_);
    }
    const platform::temporary_directory scratch_{"quillmar-signing-input-"};
    const fs::path dir_ = scratch_.path();
    article a_;
    signed_header_set set_ = make_signed_header_set();
};

TEST_F(SigningInput, HeadThenTheBodyReplacingWhatWasThere) {
    const fs::path path = dir_ / "pgp.tmp";
    std::ofstream(path) << "left from an earlier run, longer than what is written now, "
                           "so that a file written over and not emptied would show it\n";
    ASSERT_TRUE(write_signing_input(path.string(), set_, a_.body()).ok());
    EXPECT_EQ(read_file(path),
              "X-Signed-Headers: Subject,Control,Message-ID,Date,From,Sender\n"
              "Subject: s\nControl: c\nMessage-ID: <m@x>\nDate: new\nFrom: f\nSender: se\n\n\nbody\n");
}

TEST_F(SigningInput, AFileThatCannotBeMadeIsTheOpenFailure) {
    const fs::path directory = dir_ / "pgp.tmp";
    fs::create_directory(directory);
    // The first path is taken by a directory, the second lies in a directory that does not exist.
    // Both must give the same line and an empty cause.
    for (const fs::path& path : {directory, dir_ / "absent" / "pgp.tmp"}) {
        const result<void> written = write_signing_input(path.string(), set_, a_.body());
        ASSERT_FALSE(written.ok()) << path;
        EXPECT_EQ(written.error().line, messages::cannot_create_input);
        EXPECT_EQ(written.error().cause, "");
    }
    // An older entry under the name is normally removed to make way for the new file; a directory
    // must survive the attempt.
    EXPECT_TRUE(fs::is_directory(directory));
}

}  // namespace
}  // namespace quillmar
