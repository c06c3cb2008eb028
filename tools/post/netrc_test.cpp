#include "post/netrc.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "common/text_file.h"
#include "platform/temporary.h"

namespace quillmar::post {
namespace {

// Each entry is there for a case. The macro holds a news.example.org entry ahead of the real ones,
// so reading macros would pick "macro" and not "ann". ann's host is in capitals, bob's has an
// account word to step over, and carol has no password.
const std::string netrc =
    "machine ftp.example.org login anon password ftp\n"
    "default login guest password guest\n"
    "macdef init\nmachine news.example.org login macro password inside\n\n"
    "machine NEWS.example.org\n\tlogin ann\n\tpassword s3cret\n"
    "machine news.example.org login bob password other account x\n"
    "machine half.example.org login carol\n";

TEST(Netrc, PicksTheHostsEntryByLogin) {
    struct row {
        std::string host, user;
        std::optional<std::string> login, password;
    };
    const row rows[] = {
        {"news.example.org", "", "ann", "s3cret"},    // the first of the host's, letter case ignored
        {"news.example.org", "bob", "bob", "other"},  // --user picks
        {"ftp.example.org", "", "anon", "ftp"},
        {"unknown.example.org", "", std::nullopt, std::nullopt}, // the default entry is never used
        {"init", "", std::nullopt, std::nullopt},                 // nor a macro's text
    };
    for (const row& r : rows) {
        const result<std::optional<credentials>> found = netrc_credentials(netrc, r.host, r.user);
        // Having no entry is a success that holds nothing, so both the result and the optional
        // inside it are checked before the login is read.
        ASSERT_TRUE(found) << r.host << ": " << found.error().line;
        ASSERT_EQ(found->has_value(), r.login.has_value()) << r.host;
        if (!r.login) continue;
        EXPECT_EQ((*found)->login, *r.login) << r.host;
        EXPECT_EQ((*found)->password, *r.password) << r.host;
    }
}

// A keyword's value is the next word whatever it says; "macdef" starts a
// macro only where a keyword stands, and its definition ends at an empty
// line, CR LF line ends too.
TEST(Netrc, EveryValueIsTheWordAfterItsKeyword) {
    struct row {
        std::string text, host;
        std::optional<std::string> login, password;
    };
    const std::string later = "machine later.example.org login lou password p2\n";
    const row rows[] = {
        {"machine news.example.org login ann password macdef\n" + later, "news.example.org", "ann", "macdef"},
        {"machine news.example.org login ann password macdef\n" + later, "later.example.org", "lou", "p2"},
        {"machine news.example.org login macdef password p\n", "news.example.org", "macdef", "p"},
        {"machine macdef login m password p\n", "macdef", "m", "p"},
        {"machine a.example.org account macdef login al password pa\n" + later, "later.example.org", "lou", "p2"},
        {"macdef init\r\nmachine news.example.org login m password inside\r\n\r\n"
         "machine news.example.org login ann password s\r\n",
         "news.example.org", "ann", "s"},
        {"macdef init\nmachine news.example.org login m password inside\n", "news.example.org", std::nullopt,
         std::nullopt},
        {"machine news.example.org login ann password", "news.example.org", "ann", ""},
        {"machine news.example.org login ann password pw login", "news.example.org", "ann", "pw"},
    };
    for (const row& r : rows) {
        const std::vector<credentials> found = netrc_entries(r.text, r.host);
        ASSERT_EQ(!found.empty(), r.login.has_value()) << r.text;
        if (!r.login) continue;
        EXPECT_EQ(found.front().login, *r.login) << r.text;
        EXPECT_EQ(found.front().password, *r.password) << r.text;
    }
}

// Two ways to fail although the host has entries: none has the login asked for, or the one chosen
// lacks its password.
TEST(Netrc, AnEntryWithoutWhatIsNeededIsAFailure) {
    const result<std::optional<credentials>> no_user = netrc_credentials(netrc, "news.example.org", "dan");
    ASSERT_FALSE(no_user);
    EXPECT_EQ(no_user.error().line, "the netrc file has no login dan for news.example.org");
    const result<std::optional<credentials>> half = netrc_credentials(netrc, "half.example.org", "");
    ASSERT_FALSE(half);
    EXPECT_EQ(half.error().line, "the netrc entry for half.example.org needs a login and a password");
}

TEST(Netrc, AFileOthersMayReadIsRefused) {
    namespace fs = std::filesystem;
    const platform::temporary_directory dir("netrc-test-");
    ASSERT_TRUE(dir.made());
    const std::string path = dir / "netrc";
    ASSERT_TRUE(write_text_file(path, netrc));
    // Sets mode 600 outright, so that the process's umask has no part in the test. This is the
    // case that must pass.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_netrc_file(path).problem, std::nullopt);
    EXPECT_EQ(read_netrc_file(path).read.text, netrc);
    // Adds one bit at a time, giving modes 640 and 604: either alone must be enough to refuse the
    // file.
    for (const fs::perms more : {fs::perms::group_read, fs::perms::others_read}) {
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | more);
        const std::optional<std::string> problem = read_netrc_file(path).problem;
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, "the netrc file " + path + " holds a password and may be read by others (chmod 600 " +
                                path + ")");
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
    EXPECT_TRUE(read_netrc_file(path).problem); // the path check's own words
    // A missing file shows in both members: a problem, and a read that is not ok.
    EXPECT_TRUE(read_netrc_file(dir / "missing").problem);
    EXPECT_FALSE(read_netrc_file(dir / "missing").read.ok());
}

// A job started with an empty environment (cron's env -i) has no HOME: the
// file is then looked for in the home that the password database gives,
// as gpg looks for its home.
TEST(Netrc, WithoutHomeTheDefaultFileIsInThePasswordDatabasesHome) {
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    const std::string home = pw->pw_dir;
    const char* set = std::getenv("HOME");
    const std::optional<std::string> saved = set ? std::optional<std::string>(set) : std::nullopt;
    unsetenv("HOME");
    const std::string found = default_netrc_file();
    setenv("HOME", "/elsewhere/home", 1);
    const std::string from_home = default_netrc_file();
    if (saved)
        setenv("HOME", saved->c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_EQ(found, home + (home.ends_with('/') ? "" : "/") + ".netrc");
    EXPECT_EQ(from_home, "/elsewhere/home/.netrc");
}

}  // namespace
}  // namespace quillmar::post
