#include "post/post_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/manual_page.h"

namespace quillmar {
namespace {

// Every message quillmar-post says, in an article's line or on standard
// error, is in quillmar-post(1) under DIAGNOSTICS, word for word: its own,
// the words of the connection's faults and of a program not started, and
// an option misused as every program words it.
TEST(PostMessages, EveryOneIsInTheManualPage) {
    const std::vector<std::string> diagnostics = test_support::diagnostics_of(POST_MANUAL_PAGE);
    ASSERT_FALSE(diagnostics.empty()) << "no DIAGNOSTICS section in " << POST_MANUAL_PAGE;
    std::vector<std::string> listed(post_messages::all.begin(), post_messages::all.end());
    listed.insert(listed.end(), messages::network::all.begin(), messages::network::all.end());
    listed.insert(listed.end(), messages::network::reasons.begin(), messages::network::reasons.end());
    listed.emplace_back(messages::network::reason_unknown);
    listed.insert(listed.end(), messages::certificate::faults.begin(), messages::certificate::faults.end());
    listed.emplace_back(messages::certificate::untrusted_nor_given);
    listed.insert(listed.end(), messages::certificate::ca_fixes.begin(), messages::certificate::ca_fixes.end());
    for (std::string_view refusal : {messages::program::not_found, messages::program::not_exe,
                                     messages::program::no_job, messages::program::no_inputs})
        listed.emplace_back(refusal);
    listed.insert(listed.end(), messages::options::misuses.begin(), messages::options::misuses.end());
    for (const std::string& message : listed)
        EXPECT_TRUE(test_support::documented(diagnostics, message))
            << "quillmar-post(1) DIAGNOSTICS lacks the message \"" << test_support::as_documented(message) << "\"";
}

// Every form of an article's line on standard output is in quillmar-post(1)
// under OUTPUT, word for word, after the article's name.
TEST(PostMessages, EveryLineOnStandardOutputIsInTheManualPage) {
    const std::vector<std::string> output = test_support::section_of(POST_MANUAL_PAGE, "OUTPUT");
    ASSERT_FALSE(output.empty()) << "no OUTPUT section in " << POST_MANUAL_PAGE;
    for (std::string_view form : post_messages::output::all)
        EXPECT_TRUE(test_support::documented(output, "{article}: " + std::string(form)))
            << "quillmar-post(1) OUTPUT lacks the line \"article: " << test_support::as_documented(form) << "\"";
}

}  // namespace
}  // namespace quillmar
