// Every message quillmar can print on standard output, every word of the
// refusal of a path another user could change and every cause of a lock
// that cannot be had is documented in quillmar(1), under DIAGNOSTICS, word
// for word.
#include "common/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/manual_page.h"

namespace quillmar {
namespace {

TEST(Messages, EveryOneIsInTheManualPage) {
    const std::vector<std::string> diagnostics = test_support::diagnostics_of(MANUAL_PAGE);
    ASSERT_FALSE(diagnostics.empty()) << "no DIAGNOSTICS section in " << MANUAL_PAGE;
    std::vector<std::string_view> listed(messages::all.begin(), messages::all.end());
    listed.insert(listed.end(), messages::trust::all.begin(), messages::trust::all.end());
    listed.insert(listed.end(), messages::lock::all.begin(), messages::lock::all.end());
    for (std::string_view message : listed)
        EXPECT_TRUE(test_support::documented(diagnostics, message))
            << "quillmar(1) DIAGNOSTICS lacks the message \"" << test_support::as_documented(message) << "\"";
}

TEST(Messages, FillPutsTheValuesInOrder) {
    EXPECT_EQ(messages::fill(messages::output_is_working_file, {"./pgp.asc", "pgp.asc"}),
              "cannot write output file ./pgp.asc: it is the working file pgp.asc.");
    EXPECT_EQ(messages::fill(messages::headers_not_found, {"6"}), "6 header(s) not found.");
    // A value that holds braces is put in as it is.
    EXPECT_EQ(messages::fill(messages::cannot_open_article, {"{a}"}), "cannot open file {a} for input.");
    EXPECT_EQ(messages::fill(messages::already_signed, {}), messages::already_signed);
}

}  // namespace
}  // namespace quillmar
