// The example articles that ship with quillmar sign as they stand.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fixtures.h"
#include "sandbox.h"
#include "support/test_files.h"

namespace e2e {
namespace {

std::string read_example(const std::string& name) {
    return test_support::read_file(std::string(EXAMPLES_DIR) + "/" + name);
}

// Rebuilds by hand what the signer should be given and the signed article it should lead to, then
// compares both byte for byte.
TEST(Examples, EachControlMessageSigns) {
    for (const char* name : {"newgroup.article", "rmgroup.article", "checkgroups.article"}) {
        SCOPED_TRACE(name);
        const std::string text = read_example(name);
        ASSERT_NE(text.find("\nControl: "), std::string::npos);
        const std::size_t split = text.find("\n\n");
        ASSERT_NE(split, std::string::npos);
        // split + 1 keeps the line feed of the last header and split + 2 skips the empty line: "A:
        // b\n\nc" gives "A: b\n" and "c".
        const std::string article_headers = text.substr(0, split + 1);
        const std::string article_body = text.substr(split + 2);

        sandbox box;
        box.write_settings();
        box.write("article", text);
        run_result r = box.run({"article", "signed"}, signer_mode("record"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        std::string input = "X-Signed-Headers: Subject,Control,Message-ID,Date,From,Sender\n";
        // The signing input follows this order, whatever the order of the headers in the article;
        // each line keeps its line feed.
        for (const char* header : {"Subject", "Control", "Message-ID", "Date", "From", "Sender"}) {
            const std::size_t at = ("\n" + article_headers).find("\n" + std::string(header) + ": ");
            ASSERT_NE(at, std::string::npos) << header;
            input += article_headers.substr(at, article_headers.find('\n', at) + 1 - at);
        }
        input += "\n" + article_body;
        EXPECT_TRUE(box.read("signer-saw.tmp") == written(input)) << "signing input differs";
        EXPECT_TRUE(box.read("signed") == signed_by_pgp2(article_headers, input, article_body))
            << "signed article differs";
    }
}

}  // namespace
}  // namespace e2e
