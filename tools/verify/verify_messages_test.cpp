#include "verify/verify_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manual_page.h"

namespace quillmar {
namespace {

// Every message quillmar-verify says on standard error, besides gpg's and
// its verdicts, is in quillmar-verify(1) under DIAGNOSTICS, word for word.
TEST(VerifyMessages, EveryOneIsInTheManualPage) {
    const std::vector<std::string> diagnostics = test_support::diagnostics_of(VERIFY_MANUAL_PAGE);
    ASSERT_FALSE(diagnostics.empty()) << "no DIAGNOSTICS section in " << VERIFY_MANUAL_PAGE;
    for (std::string_view message : verify_messages::all)
        EXPECT_TRUE(test_support::documented(diagnostics, message))
            << "quillmar-verify(1) DIAGNOSTICS lacks the message \"" << test_support::as_documented(message) << "\"";
}

}  // namespace
}  // namespace quillmar
