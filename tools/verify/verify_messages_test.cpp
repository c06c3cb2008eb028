#include "verify/verify_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manual_page.h"

namespace quillmar {
namespace {

// Every message quillmar-verify says on standard error, besides gpg's and
// its verdicts, is in quillmar-verify(1) under DIAGNOSTICS, word for word,
// an option misused as every program words it among them.
TEST(VerifyMessages, EveryOneIsInTheManualPage) {
    EXPECT_EQ(test_support::undocumented(VERIFY_MANUAL_PAGE, verify_messages::all), std::vector<std::string>{})
        << "lacking from quillmar-verify(1) DIAGNOSTICS";
    EXPECT_EQ(test_support::undocumented(VERIFY_MANUAL_PAGE, messages::options::misuses), std::vector<std::string>{})
        << "lacking from quillmar-verify(1) DIAGNOSTICS";
}

// Every verdict it gives is in quillmar-verify(1) under OUTPUT.
TEST(VerifyMessages, EveryVerdictIsInTheManualPage) {
    EXPECT_EQ(test_support::undocumented(VERIFY_MANUAL_PAGE, verify_messages::verdicts, "OUTPUT"),
              std::vector<std::string>{})
        << "lacking from quillmar-verify(1) OUTPUT";
}

}  // namespace
}  // namespace quillmar
