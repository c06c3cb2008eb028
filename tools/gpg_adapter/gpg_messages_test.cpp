#include "gpg_adapter/gpg_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manual_page.h"

namespace quillmar {
namespace {

// Every message quillmar-gpg says on standard error is in quillmar-gpg(1)
// under DIAGNOSTICS, word for word, and so is the one it shares with
// quillmar-verify for a gpg in none of PATH's directories.
TEST(GpgMessages, EveryOneIsInTheManualPage) {
    const std::vector<std::string> diagnostics = test_support::diagnostics_of(GPG_MANUAL_PAGE);
    ASSERT_FALSE(diagnostics.empty()) << "no DIAGNOSTICS section in " << GPG_MANUAL_PAGE;
    for (std::string_view message : gpg_messages::all)
        EXPECT_TRUE(test_support::documented(diagnostics, message))
            << "quillmar-gpg(1) DIAGNOSTICS lacks the message \"" << test_support::as_documented(message) << "\"";
    const std::string no_gpg = gpg_messages::fill(gpg_messages::cannot_run_gpg, {messages::program::none_in_path});
    EXPECT_TRUE(test_support::documented(diagnostics, no_gpg)) << no_gpg;
}

}  // namespace
}  // namespace quillmar
