#include "trust/gnupg_trust.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/temporary.h"
#include "support/test_files.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

using test_support::make_file;

// PATH set for the life of the object.
class path_set_to {
public:
    explicit path_set_to(const std::string& value) {
        if (const char* old = std::getenv("PATH")) saved_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~path_set_to() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST(ProgramsNamedIn, FindsTheProgramsGpgAndItsAgentRun) {
    const std::string conf = "# comment\n"
                             "agent-program /opt/gnupg/gpg-agent\n"
                             "--dirmngr-program=/opt/gnupg/dirmngr\n"
                             "  pinentry-program\t/usr/bin/pinentry-tty  \r\n"
                             "pinentry-programs /not/an/option\n"
                             "keyserver hkps://keys.example\n"
                             "agent-program\n";
    const std::vector<configured_program> named = programs_named_in(conf);
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(named[0].option, "agent-program");
    EXPECT_EQ(named[0].file, "/opt/gnupg/gpg-agent");
    EXPECT_EQ(named[1].option, "dirmngr-program");
    EXPECT_EQ(named[1].file, "/opt/gnupg/dirmngr");
    EXPECT_EQ(named[2].option, "pinentry-program");
    EXPECT_EQ(named[2].file, "/usr/bin/pinentry-tty");
}

// The home, every entry in it, and the programs its configuration names:
// what another user could change is refused, naming it.
TEST(CheckGnupgHome, RefusesWhatAnotherUserCouldChange) {
    const platform::temporary_directory scratch("quillmar-gnupg-home-");
    ASSERT_TRUE(scratch.made());
    const fs::path dir = fs::canonical(scratch.path());
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms(0757));
    make_file(dir / "open" / "agent", fs::perms(0755));
    make_file(dir / "mine-agent", fs::perms(0755));

    const struct {
        const char* what;
        fs::perms home_mode;
        const char* file;       // a file in the home, "" for none
        fs::perms file_mode;
        std::string conf;       // gpg.conf's text, "" for none
        std::string line;       // "" when the home passes
    } rows[] = {
        {"a private home", fs::perms(0700), "pubring.kbx", fs::perms(0600),
         "agent-program " + (dir / "mine-agent").string() + "\n", ""},
        {"a home others may write", fs::perms(0757), "", fs::perms(0600), "",
         "the GnuPG home {home} may be written by others."},
        {"a file others may write", fs::perms(0700), "pubring.kbx", fs::perms(0646), "",
         "{home}/pubring.kbx in the GnuPG home may be written by others."},
        {"an agent in a directory others may write", fs::perms(0700), "", fs::perms(0600),
         "agent-program " + (dir / "open" / "agent").string() + "\n",
         "agent-program " + (dir / "open" / "agent").string() + " (in {home}/gpg.conf) lies in " +
             (dir / "open").string() + ", which may be written by others and has no sticky bit."},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path home = dir / ("home" + std::to_string(++n));
        fs::create_directory(home);
        if (*row.file) make_file(home / row.file, row.file_mode, "keys");
        if (!row.conf.empty()) make_file(home / "gpg.conf", fs::perms(0600), row.conf);
        fs::permissions(home, row.home_mode);
        const result<void> checked = check_gnupg_home(home.string());
        std::string expected = row.line;
        for (std::size_t at; (at = expected.find("{home}")) != std::string::npos;)
            expected.replace(at, 6, home.string());
        EXPECT_EQ(checked ? "" : checked.error().line, expected);
        if (!checked) {
            EXPECT_FALSE(checked.error().cause.empty());
        }
    }
    // A home that does not exist would be made after the check, by gpg or
    // by another user: it is refused, with the fix.
    const std::string missing = (dir / "no-such-home").string();
    const result<void> absent = check_gnupg_home(missing);
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().line, "the GnuPG home " + missing + " does not exist.");
    EXPECT_TRUE(absent.error().cause.ends_with("; to mend it: mkdir -m 700 " + missing)) << absent.error().cause;
}

// gpg is never looked for in the working directory, and a gpg in a
// directory others may write is refused rather than passed over.
TEST(TrustedGpg, IsFoundOnlyWhereNoOtherUserCouldPlantOne) {
    const platform::temporary_directory scratch("quillmar-trusted-gpg-");
    ASSERT_TRUE(scratch.made());
    const fs::path dir = fs::canonical(scratch.path());
    for (const char* sub : {"mine", "open"}) fs::create_directory(dir / sub);
    fs::permissions(dir / "open", fs::perms(0757));
    make_file(dir / "mine" / "gpg", fs::perms(0755));
    make_file(dir / "open" / "gpg", fs::perms(0755));

    {
        const path_set_to path((dir / "mine").string());
        const result<std::string> gpg = trusted_gpg();
        ASSERT_TRUE(gpg);
        EXPECT_EQ(*gpg, (dir / "mine" / "gpg").string());
    }
    {
        const path_set_to path((dir / "open").string() + ":" + (dir / "mine").string());
        const result<std::string> gpg = trusted_gpg();
        ASSERT_FALSE(gpg);
        EXPECT_EQ(gpg.error().line, "gpg " + (dir / "open" / "gpg").string() + " lies in " + (dir / "open").string() +
                                        ", which may be written by others and has no sticky bit.");
    }
    {
        const fs::path was = fs::current_path();
        fs::current_path(dir / "mine");
        const path_set_to path(".:mine:");
        const result<std::string> gpg = trusted_gpg();
        fs::current_path(was);
        ASSERT_FALSE(gpg);
        EXPECT_EQ(gpg.error().line, "cannot run gpg: there is none in PATH's directories (a directory named "
                                    "relative to the working directory is never searched).");
    }
}

}  // namespace
}  // namespace quillmar
