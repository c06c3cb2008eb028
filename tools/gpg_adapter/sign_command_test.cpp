#include "gpg_adapter/sign_command.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmar::gpg_adapter {
namespace {

using args = std::vector<std::string>;

TEST(SignArguments, AcceptsWhatTheRunPassesInAnyOrder) {
    struct accepted {
        args given;
        std::string user_id, file;
    };
    const accepted cases[] = {
        {{"-u", "news@example.org", "+verbose=0", "-sa", "pgp.tmp"}, "news@example.org", "pgp.tmp"},
        {{"-u", "0xABCD", "-sa", "pgp.tmp"}, "0xABCD", "pgp.tmp"},
        {{"-sa", "dir/x.tmp", "+a=", "+batchmode=on", "-u", "a&b|c"}, "a&b|c", "dir/x.tmp"},
        // A user id that looks like an option is still the word after -u.
        {{"-u", "-sa", "-sa", "pgp.tmp"}, "-sa", "pgp.tmp"},
    };
    for (const accepted& c : cases) {
        std::optional<sign_request> request = parse_sign_arguments(c.given);
        ASSERT_TRUE(request) << c.given[1];
        EXPECT_EQ(request->user_id, c.user_id);
        EXPECT_EQ(request->file, c.file);
    }
}

TEST(SignArguments, RejectsEverythingElse) {
    const args cases[] = {
        {},
        {"-u", "news@example.org"},                          // no file
        {"-sa", "pgp.tmp"},                                  // no user id
        {"-u", "a", "-sa"},                                  // -sa without its file
        {"-sa", "pgp.tmp", "-u"},                            // -u without its user id
        {"-u", "", "-sa", "pgp.tmp"},                        // empty user id
        {"-u", "a", "-u", "b", "-sa", "pgp.tmp"},            // twice
        {"-u", "a", "-sa", "pgp.tmp", "-sa", "other.tmp"},   // twice
        {"-u", "a", "-sa", "pgp.tmp", "extra"},              // a stray word
        {"-u", "a", "-s", "pgp.tmp"},                        // another PGP option
        {"-u", "a", "-sat", "pgp.tmp"},
        {"-u", "a", "+verbose", "-sa", "pgp.tmp"},           // + option without a value
        {"-u", "a", "+=0", "-sa", "pgp.tmp"},                // + option without a name
        {"-u", "a", "+", "-sa", "pgp.tmp"},
        {"-u", "a", "--armor", "-sa", "pgp.tmp"},
    };
    for (const args& c : cases) {
        std::string shown;
        for (const std::string& a : c) shown += "[" + a + "]";
        EXPECT_FALSE(parse_sign_arguments(c)) << shown;
    }
}

TEST(SignArguments, ArmorGoesBesideTheFileWithItsExtensionReplaced) {
    EXPECT_EQ(armor_path_for("pgp.tmp"), "pgp.asc");
    EXPECT_EQ(armor_path_for("work/pgp.tmp"), "work/pgp.asc");
    EXPECT_EQ(armor_path_for("message"), "message.asc");
    EXPECT_EQ(armor_path_for("a.b.txt"), "a.b.asc");
}

TEST(SignArguments, GpgGetsTheUserIdFileAndOutputAsWholeWordsAfterTheLayoutOptions) {
    args gpg = gpg_sign_arguments({"a b", "-x.tmp"}, "/tmp/.pgp.asc.1");
    // The file follows "--", so a name that begins with '-' is no option.
    ASSERT_GE(gpg.size(), 3u);
    EXPECT_EQ(args(gpg.end() - 3, gpg.end()), (args{"--sign", "--", "-x.tmp"}));
    auto at = [&](const std::string& option) {
        auto it = std::find(gpg.begin(), gpg.end(), option);
        return it == gpg.end() ? std::string("(absent)") : *(it + 1);
    };
    EXPECT_EQ(at("--local-user"), "a b");
    EXPECT_EQ(at("--output"), "/tmp/.pgp.asc.1");
    // Reset first, then level three: "GnuPG v" and the full version number.
    auto reset = std::find(gpg.begin(), gpg.end(), "--no-emit-version");
    ASSERT_NE(reset, gpg.end());
    EXPECT_EQ(std::count(reset, gpg.end(), "--emit-version"), 3);
    for (const char* option : {"--armor", "--no-comments", "--textmode", "--yes"})
        EXPECT_NE(std::find(gpg.begin(), gpg.end(), option), gpg.end()) << option;
}

TEST(VersionHeader, BecomesOneWordAndNothingElseChanges) {
    const std::string begin = "-----BEGIN PGP MESSAGE-----\n";
    const std::string rest = "Comment: made with a key of mine\n\nowGbwMvMwCGm9adZ\n=Dzvp\n"
                             "-----END PGP MESSAGE-----\n";
    struct rewrite {
        std::string line, expected;
    };
    const rewrite cases[] = {
        {"Version: GnuPG v2.2.40", "Version: GnuPG-v2.2.40"},
        {"Version: GnuPG v2", "Version: GnuPG-v2"},
        {"Version: GnuPG v2.4.4 (GNU/Linux)", "Version: GnuPG-v2.4.4-(GNU/Linux)"},
        {"Version:  \tGnuPG \t v2.2.40  ", "Version: GnuPG-v2.2.40"},
        {"Version: 2.6.3ia", "Version: 2.6.3ia"},
        {"Version:GnuPG", "Version: GnuPG"},
        {"Version: GnuPG v2.2.40\r", "Version: GnuPG-v2.2.40"},
    };
    for (const rewrite& c : cases) {
        std::string armor = begin + c.line + "\n" + rest;
        ASSERT_TRUE(make_version_one_word(armor)) << c.line;
        EXPECT_EQ(armor, begin + c.expected + "\n" + rest);
    }
}

TEST(VersionHeader, MissingOrEmptyIsRefused) {
    const std::string cases[] = {
        "",
        "-----BEGIN PGP MESSAGE-----\n",
        "-----BEGIN PGP MESSAGE-----\n\nowGbwMvMwCGm9adZ\n",
        "-----BEGIN PGP MESSAGE-----\nComment: x\nVersion: GnuPG v2\n\n",
        "-----BEGIN PGP MESSAGE-----\nVersion:   \n\n",
        "-----BEGIN PGP MESSAGE-----\nversion: GnuPG v2\n\n",
    };
    for (const std::string& c : cases) {
        std::string armor = c;
        EXPECT_FALSE(make_version_one_word(armor)) << c;
        EXPECT_EQ(armor, c);
    }
}

}  // namespace
}  // namespace quillmar::gpg_adapter
