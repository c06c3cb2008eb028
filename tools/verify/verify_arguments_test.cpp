#include "verify/verify_arguments.h"

#include <gtest/gtest.h>

#include "support/shown_arguments.h"

namespace quillmar::verify {
namespace {

using args = std::vector<std::string>;

TEST(VerifyArguments, AcceptsOneHomeAtMostAndOneArticle) {
    struct accepted {
        args given;
        std::string homedir, keyring, article;
    };
    const accepted cases[] = {
        {{"a.signed"}, "", "", "a.signed"},
        {{"--homedir", "home", "a.signed"}, "home", "", "a.signed"},
        {{"a.signed", "--keyring", "keys.asc"}, "", "keys.asc", "a.signed"},
        // A value is the next word, whatever it looks like.
        {{"--keyring", "--homedir", "a.signed"}, "", "--homedir", "a.signed"},
        // One dash makes no option.
        {{"-x"}, "", "", "-x"},
        {{"-"}, "", "", "-"},
        {{"--homedir", "home", "-h"}, "home", "", "-h"},
    };
    for (const accepted& c : cases) {
        const std::optional<verify_arguments> read = parse_verify_arguments(c.given);
        ASSERT_TRUE(read) << shown_arguments(c.given);
        EXPECT_EQ(read->homedir, c.homedir) << shown_arguments(c.given);
        EXPECT_EQ(read->keyring, c.keyring) << shown_arguments(c.given);
        EXPECT_EQ(read->article, c.article) << shown_arguments(c.given);
    }
}

TEST(VerifyArguments, RejectsEverythingElse) {
    const args cases[] = {
        {},
        {""},                                             // an empty article
        {"a", "b"},                                       // two articles
        {"--homedir", "home"},                            // no article
        {"--homedir", "", "a"},                           // an empty value
        {"--keyring", "", "a"},
        {"a", "--keyring"},                               // no value
        {"--homedir", "h", "--keyring", "k", "a"},        // both homes
        {"--homedir", "h", "--homedir", "h", "a"},        // one twice
        {"--help", "a"},                                  // a standard option not alone
        {"--version", "a"},
        {"--", "a"},                                      // no end of options
        {"--homedir=h", "a"},                             // no "=value"
        {"--verbose", "a"},
    };
    for (const args& c : cases) EXPECT_FALSE(parse_verify_arguments(c)) << shown_arguments(c);
}

}  // namespace
}  // namespace quillmar::verify
