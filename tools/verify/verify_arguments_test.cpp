#include "verify/verify_arguments.h"

#include <gtest/gtest.h>

#include "support/shown_arguments.h"

namespace quillmar::verify {
namespace {

using args = std::vector<std::string>;

TEST(VerifyArguments, ReadsOptionsInEitherSpellingAndTheArticles) {
    struct accepted {
        args given;
        std::string homedir, keyring;
        std::vector<std::string> articles;
    };
    // An empty homedir or keyring here means the option was not given, since the parser refuses an
    // empty value. The row with no words at all expects the single article "-".
    const accepted cases[] = {
        {{"a.signed"}, "", "", {"a.signed"}},
        {{}, "", "", {"-"}},
        {{"--homedir", "home", "a.signed", "-"}, "home", "", {"a.signed", "-"}},
        {{"a.signed", "--keyring=keys.asc"}, "", "keys.asc", {"a.signed"}},
        // A value is the next word, whatever it looks like; "=" keeps the rest whole.
        {{"--keyring", "--homedir", "a.signed"}, "", "--homedir", {"a.signed"}},
        {{"--keyring=a=b", "x"}, "", "a=b", {"x"}},
        // "--" ends the options.
        {{"--", "-x", "--inn"}, "", "", {"-x", "--inn"}},
        {{"--homedir", "home", "--", "-h"}, "home", "", {"-h"}},
    };
    for (const accepted& c : cases) {
        const read_arguments read = parse_verify_arguments(c.given);
        // Stops the test at the first refused row, because the lines below dereference the
        // optional.
        ASSERT_TRUE(read.given) << shown_arguments(c.given) << read.fault;
        EXPECT_EQ(read.given->homedir, c.homedir) << shown_arguments(c.given);
        EXPECT_EQ(read.given->keyring, c.keyring) << shown_arguments(c.given);
        EXPECT_EQ(read.given->articles, c.articles) << shown_arguments(c.given);
    }
}

TEST(VerifyArguments, InnsSingleDashSpellingsAndTheOtherOptions) {
    // "-findid" and "-test" come before "--inn" here, so whether they go with it can only be
    // judged once the later words are read.
    const read_arguments read =
        parse_verify_arguments({"-findid=Board <control@larkspur.test>", "-test", "--inn", "--hierarchies=pins",
                                "--export", "out", "a"});
    ASSERT_TRUE(read.given) << read.fault;
    EXPECT_TRUE(read.inn);
    EXPECT_TRUE(read.given->inn);
    EXPECT_TRUE(read.given->test);
    EXPECT_FALSE(read.given->json);
    // An unset optional compares unequal to the text, so this also fails if findid was never
    // stored.
    EXPECT_EQ(read.given->findid, "Board <control@larkspur.test>");
    EXPECT_EQ(read.given->hierarchies, "pins");
    EXPECT_EQ(read.given->export_dir, "out");

    // The flag is read from the outer struct, as a refused list leaves no inner one.
    const read_arguments spaced = parse_verify_arguments({"--inn", "-findid", "Board", "--json"});
    EXPECT_FALSE(spaced.given);
    EXPECT_EQ(spaced.fault, "--inn and --json exclude each other");
    EXPECT_TRUE(spaced.inn) << "a usage error under --inn exits as INN wants";
}

// A usage error exits as INN wants only when --inn is given as an option,
// not when an article after "--" is named so.
TEST(VerifyArguments, AUsageErrorIsInnsOnlyUnderTheOption) {
    const struct {
        args given;
        bool inn;
    } cases[] = {
        {{"--inn", "-", "-"}, true},
        {{"-", "-", "--inn"}, true},
        {{"-", "-", "--", "--inn"}, false},
        {{"--json", "--", "--inn", ""}, false},
    };
    for (const auto& c : cases) {
        const read_arguments read = parse_verify_arguments(c.given);
        EXPECT_FALSE(read.given) << shown_arguments(c.given);
        EXPECT_EQ(read.inn, c.inn) << shown_arguments(c.given);
    }
}

TEST(VerifyArguments, EachMisuseIsNamed) {
    // Near misses matter here: "-findidx" shows that a longer word does not pass as "-findid", and
    // repeating --homedir is refused even with the same value.
    const struct {
        args given;
        std::string fault;
    } cases[] = {
        {{"-V", "a"}, "unknown option -V"},
        {{"--verbose", "a"}, "unknown option --verbose"},
        {{"-findidx", "a"}, "unknown option -findidx"},
        {{"a", "--keyring"}, "--keyring needs a value"},
        {{"--inn=yes", "a"}, "--inn takes no value"},
        {{"--homedir", "h", "--homedir", "h", "a"}, "--homedir given twice"},
        {{"--homedir", "", "a"}, "--homedir needs a value that is not empty"},
        {{"--keyring=", "a"}, "--keyring needs a value that is not empty"},
        {{"--homedir", "h", "--keyring", "k", "a"}, "--homedir and --keyring exclude each other"},
        {{"--findid", "x", "a"}, "--findid goes with --inn"},
        {{"--test", "a"}, "--test goes with --inn"},
        {{"--inn", "a", "b"}, "--inn takes one article"},
        {{"-", "a", "-"}, "standard input (-) is named more than once"},
        {{""}, "an article name is empty"},
        {{"--help", "a"}, "unknown option --help"},
    };
    for (const auto& c : cases) {
        const read_arguments read = parse_verify_arguments(c.given);
        EXPECT_FALSE(read.given) << shown_arguments(c.given);
        EXPECT_EQ(read.fault, c.fault) << shown_arguments(c.given);
    }
}

}  // namespace
}  // namespace quillmar::verify
