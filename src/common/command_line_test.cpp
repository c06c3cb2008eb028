#include "common/command_line.h"

#include <gtest/gtest.h>

#include "support/shown_arguments.h"

namespace quillmar::command_line {
namespace {

using args_t = std::vector<std::string>;

TEST(StandardOption, OnlyAsTheOnlyArgument) {
    struct row {
        args_t args;
        standard_option expected;
    };
    // The match is exact and case-sensitive, and a second argument on either side is enough to
    // give none.
    const row rows[] = {
        {{"-h"}, standard_option::help},
        {{"--help"}, standard_option::help},
        {{"--version"}, standard_option::version},
        {{}, standard_option::none},
        {{"--help", "article"}, standard_option::none},
        {{"article", "--version"}, standard_option::none},
        {{"-help"}, standard_option::none},
        {{"--HELP"}, standard_option::none},
        {{"-v"}, standard_option::none},
        {{"--help=1"}, standard_option::none},
    };
    for (const row& r : rows) EXPECT_EQ(standard_option_of(r.args), r.expected) << shown_arguments(r.args);
}

// A program's options as quillmar-control's compose verbs take them, with
// a flag beside them.
const syntax gnu_style{.options = {{"-o"},
                                   {"--from"},
                                   {.name = "--scope", .repeatable = true},
                                   {.name = "--dry-run", .takes_value = false}},
                       .value_after_equals = true,
                       .double_dash_ends_options = true};

TEST(Parse, ReadsOptionsAndOperandsInAnyOrder) {
    struct row {
        args_t args;
        std::vector<given_option> options;
        args_t operands;
    };
    // "--from=a=b" is split at its first "=", so the value is "a=b", and "--from=" gives an empty
    // value, not a missing one. Only the first "--" is dropped: in the row with two, the second is
    // an operand.
    const row rows[] = {
        {{}, {}, {}},
        {{"group", "moderated"}, {}, {"group", "moderated"}},
        {{"-o", "out", "group"}, {{"-o", "out"}}, {"group"}},
        {{"group", "--from", "a@b", "x"}, {{"--from", "a@b"}}, {"group", "x"}},
        {{"--from=a@b"}, {{"--from", "a@b"}}, {}},
        {{"--from=a=b"}, {{"--from", "a=b"}}, {}},
        {{"--from="}, {{"--from", ""}}, {}},
        // A value is the next argument, whatever it looks like.
        {{"-o", "--from"}, {{"-o", "--from"}}, {}},
        {{"-o", ""}, {{"-o", ""}}, {}},
        {{"-o", "-"}, {{"-o", "-"}}, {}},
        {{"--dry-run", "group"}, {{"--dry-run", ""}}, {"group"}},
        {{"--scope", "a", "--scope=!a.b"}, {{"--scope", "a"}, {"--scope", "!a.b"}}, {}},
        // "-" and "" are operands; "--" ends the options.
        {{"-", ""}, {}, {"-", ""}},
        {{"a", "--", "-o", "--", "--from=x"}, {}, {"a", "-o", "--", "--from=x"}},
        {{"-o", "x", "--"}, {{"-o", "x"}}, {}},
    };
    for (const row& r : rows) {
        const parsed p = parse(r.args, gnu_style);
        // The message may read p.fault because it is evaluated only when the assertion fails,
        // which is when a fault is there.
        ASSERT_FALSE(p.fault) << shown_arguments(r.args) << ": " << p.fault->option;
        // This must stop the test on a difference, as the loop below indexes the parsed options by
        // the expected count.
        ASSERT_EQ(p.args.options.size(), r.options.size()) << shown_arguments(r.args);
        for (std::size_t i = 0; i < r.options.size(); ++i) {
            // given_option has no equality operator, so its fields are compared one by one.
            EXPECT_EQ(p.args.options[i].name, r.options[i].name) << shown_arguments(r.args);
            EXPECT_EQ(p.args.options[i].value, r.options[i].value) << shown_arguments(r.args);
        }
        EXPECT_EQ(p.args.operands, r.operands) << shown_arguments(r.args);
    }
}

TEST(Parse, StopsAtTheFirstMisuse) {
    struct row {
        args_t args;
        misuse::kind what;
        std::string option;
    };
    // Both spellings count as one option, so "--from=a" followed by "--from" is given twice, even
    // with the same value. "--=x" is an option named "--", not the end of the options.
    const row rows[] = {
        {{"--bogus"}, misuse::unknown_option, "--bogus"},
        {{"-x", "--bogus"}, misuse::unknown_option, "-x"},
        {{"--bogus=1"}, misuse::unknown_option, "--bogus"},
        // Only a long option takes "=value".
        {{"-o=x"}, misuse::unknown_option, "-o=x"},
        {{"--=x"}, misuse::unknown_option, "--"},
        {{"group", "-o"}, misuse::missing_value, "-o"},
        {{"--from"}, misuse::missing_value, "--from"},
        {{"-o", "a", "-o", "b"}, misuse::given_twice, "-o"},
        {{"--from=a", "--from", "a"}, misuse::given_twice, "--from"},
        {{"--dry-run", "--dry-run"}, misuse::given_twice, "--dry-run"},
        {{"--dry-run=yes"}, misuse::value_not_taken, "--dry-run"},
        // In the order given: the missing value before the second -o, the
        // second -o before the unknown option.
        {{"-o", "a", "-o"}, misuse::missing_value, "-o"},
        {{"-o", "a", "-o", "b", "--bogus"}, misuse::given_twice, "-o"},
    };
    for (const row& r : rows) {
        const parsed p = parse(r.args, gnu_style);
        // Without a fault the test must end here, because the next lines dereference it.
        ASSERT_TRUE(p.fault) << shown_arguments(r.args);
        EXPECT_EQ(p.fault->what, r.what) << shown_arguments(r.args);
        EXPECT_EQ(p.fault->option, r.option) << shown_arguments(r.args);
    }
}

TEST(Parse, TheSyntaxDecidesWhatIsAnOption) {
    const syntax long_only{.options = {{"--homedir"}}, .long_options_only = true};
    parsed p = parse({"-x", "--homedir", "-y"}, long_only);
    ASSERT_FALSE(p.fault);
    EXPECT_EQ(p.args.value_of("--homedir"), "-y");
    // The parentheses keep the macro from splitting an initializer list at its commas.
    EXPECT_EQ(p.args.operands, (args_t{"-x"}));
    // An option that was not given yields nullopt, which differs from one given with an empty
    // value.
    EXPECT_EQ(p.args.value_of("--keyring"), std::nullopt);

    // Without "=value" and "--", both are the unknown option as written.
    for (const args_t& args : {args_t{"--homedir=d"}, args_t{"a", "--"}}) {
        p = parse(args, long_only);
        ASSERT_TRUE(p.fault) << shown_arguments(args);
        EXPECT_EQ(p.fault->what, misuse::unknown_option);
        // In both lists the last argument is the one refused, "=d" included.
        EXPECT_EQ(p.fault->option, args.back());
    }

    // Names are matched whole: "-sa" is one option, not "-s" and "-a", and "-sat" is unknown, not
    // "-sa" with the value "t".
    const syntax short_options{.options = {{"-u"}, {"-sa"}}};
    p = parse({"+verbose=0", "-u", "a@b", "-sa", "pgp.tmp"}, short_options);
    ASSERT_FALSE(p.fault);
    EXPECT_EQ(p.args.value_of("-u"), "a@b");
    EXPECT_EQ(p.args.value_of("-sa"), "pgp.tmp");
    EXPECT_EQ(p.args.operands, (args_t{"+verbose=0"}));
    p = parse({"-u", "a@b", "-sat", "pgp.tmp"}, short_options);
    ASSERT_TRUE(p.fault);
    EXPECT_EQ(p.fault->option, "-sat");
    // What was read before the misuse stays available.
    EXPECT_EQ(p.args.value_of("-u"), "a@b");
}

TEST(Parse, ARepeatableOptionGivesEveryValueInOrder) {
    const parsed p = parse({"--scope", "b", "-o", "x", "--scope=a"}, gnu_style);
    ASSERT_FALSE(p.fault);
    // The values come in the order given, "b" before "a", whichever spelling brought them.
    EXPECT_EQ(p.args.values_of("--scope"), (args_t{"b", "a"}));
    EXPECT_EQ(p.args.values_of("-o"), (args_t{"x"}));
    EXPECT_EQ(p.args.values_of("--from"), (args_t{}));
}

// An option that takes no value is never an empty one; the first option
// whose value is empty is named, in the order given.
TEST(FirstEmptyValue, NamesTheFirstOptionGivenAnEmptyValue) {
    struct row {
        args_t args;
        std::optional<std::string> empty;
    };
    const row rows[] = {
        {{"--dry-run", "--from", "a", "-o", "x"}, std::nullopt},
        {{"--dry-run", "--from=", "-o", ""}, "--from"},
        {{"-o", "", "--from="}, "-o"},
        {{"operand", ""}, std::nullopt},
    };
    for (const row& r : rows) {
        const parsed p = parse(r.args, gnu_style);
        ASSERT_FALSE(p.fault);
        EXPECT_EQ(first_empty_value(p.args, gnu_style), r.empty);
    }
}

}  // namespace
}  // namespace quillmar::command_line
