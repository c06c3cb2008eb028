#include "gpg_adapter/gpg_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manual_page.h"

namespace quillmar {
namespace {

// Every message quillmar-gpg says on standard error is in quillmar-gpg(1)
// under DIAGNOSTICS, word for word, and so is the one it shares with
// quillmar-verify for a gpg in none of PATH's directories, and an option
// misused as every program words it.
TEST(GpgMessages, EveryOneIsInTheManualPage) {
    EXPECT_EQ(test_support::undocumented(GPG_MANUAL_PAGE, gpg_messages::all), std::vector<std::string>{})
        << "lacking from quillmar-gpg(1) DIAGNOSTICS";
    const std::string no_gpg = gpg_messages::fill(gpg_messages::cannot_run_gpg, {messages::program::none_in_path});
    EXPECT_EQ(test_support::undocumented(GPG_MANUAL_PAGE, std::array{std::string_view(no_gpg)}),
              std::vector<std::string>{});
    // Its options all take a value, given after a blank.
    namespace options = messages::options;
    EXPECT_EQ(test_support::undocumented(GPG_MANUAL_PAGE,
                                         std::array{options::unknown_option, options::missing_value, options::given_twice}),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace quillmar
