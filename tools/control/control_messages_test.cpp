#include "control/control_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/manual_page.h"

namespace quillmar {
namespace {

// Every message quillmar-control says on standard error, besides check's
// findings, is in quillmar-control(1) under DIAGNOSTICS, word for word.
TEST(ControlMessages, EveryOneIsInTheManualPage) {
    const std::vector<std::string> diagnostics = test_support::diagnostics_of(CONTROL_MANUAL_PAGE);
    ASSERT_FALSE(diagnostics.empty()) << "no DIAGNOSTICS section in " << CONTROL_MANUAL_PAGE;
    for (std::string_view message : control_messages::all)
        EXPECT_TRUE(test_support::documented(diagnostics, message))
            << "quillmar-control(1) DIAGNOSTICS lacks the message \"" << test_support::as_documented(message) << "\"";
    for (std::string_view shared : {messages::cannot_open_output, messages::cannot_write_output})
        EXPECT_TRUE(test_support::documented(diagnostics, shared)) << shared;
    // An option misused, as every program words it; an unknown one names
    // the command (unknown_option_for).
    for (std::string_view shared : {messages::options::missing_value, messages::options::given_twice,
                                    messages::options::value_not_taken})
        EXPECT_TRUE(test_support::documented(diagnostics, shared)) << shared;
}

}  // namespace
}  // namespace quillmar
