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
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("PATH")) saved_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~path_set_to() { setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST(EntriesNamedIn, FindsWhatGpgAndItsDaemonsRunReadAndWrite) {
    const std::string conf = "# comment\n"
                             "agent-program /opt/gnupg/gpg-agent\n"
                             "--dirmngr-program=/opt/gnupg/dirmngr\n"
                             "  pinentry-program\t/usr/bin/pinentry-tty  \r\n"
                             "pinentry-programs /not/an/option\n"
                             "keyserver hkps://keys.example\n"
                             "agent-program\n"
                             "scdaemon-program /opt/gnupg/scdaemon\n"
                             "keyring \"/srv/keys/extra.gpg\"\n"
                             "primary-keyring pubring.gpg\n"
                             "trustdb-name /srv/keys/trustdb.gpg\n"
                             "exec-path /opt/viewers:/usr/bin\n"
                             "log-file /var/log/gpg-agent.log\n"
                             "logger-file /var/log/gpg.log\n"
                             "extra-socket /run/gpg/S.extra\n"
                             "keyboxd-program /opt/gnupg/keyboxd\n"
                             "tpm2daemon-program /opt/gnupg/tpm2daemon\n"
                             "photo-viewer \"xdg-open %i\"\n";
    const std::vector<configured_entry> named = entries_named_in(conf);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"agent-program", "/opt/gnupg/gpg-agent"},  {"dirmngr-program", "/opt/gnupg/dirmngr"},
        {"pinentry-program", "/usr/bin/pinentry-tty"}, {"scdaemon-program", "/opt/gnupg/scdaemon"},
        {"keyring", "/srv/keys/extra.gpg"},          {"primary-keyring", "pubring.gpg"},
        {"trustdb-name", "/srv/keys/trustdb.gpg"},   {"exec-path", "/opt/viewers:/usr/bin"},
        {"log-file", "/var/log/gpg-agent.log"},      {"logger-file", "/var/log/gpg.log"},
        {"extra-socket", "/run/gpg/S.extra"},        {"keyboxd-program", "/opt/gnupg/keyboxd"},
        {"tpm2daemon-program", "/opt/gnupg/tpm2daemon"},
    };
    std::vector<std::pair<std::string, std::string>> found;
    for (const configured_entry& e : named) found.emplace_back(e.option, e.file);
    EXPECT_EQ(found, expected);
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
    fs::create_directory(dir / "mine-dir");
    fs::create_directory(dir / "sticky");
    fs::permissions(dir / "sticky", fs::perms(01777));

    const struct {
        const char* what;
        fs::perms home_mode;
        const char* file;       // a file in the home, "" for none
        fs::perms file_mode;
        std::string conf;       // gpg.conf's text, "" for none
        std::string line;       // "" when the home passes
        const char* conf_name = "gpg.conf";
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
        {"a keyring in a directory others may write", fs::perms(0700), "", fs::perms(0600),
         "keyring " + (dir / "open" / "keys.gpg").string() + "\n",
         "keyring " + (dir / "open" / "keys.gpg").string() + " (in {home}/gpg.conf) lies in " +
             (dir / "open").string() + ", which may be written by others and has no sticky bit."},
        {"a keyring of the home's own, named without a directory", fs::perms(0700), "extra.gpg", fs::perms(0600),
         "keyring extra.gpg\nprimary-keyring \"extra.gpg\"\ntrustdb-name trustdb.gpg\n", ""},
        {"a log file that another user could make first", fs::perms(0700), "", fs::perms(0600),
         "log-file " + (dir / "sticky" / "agent.log").string() + "\n",
         "log-file " + (dir / "sticky" / "agent.log").string() + " (in {home}/gpg-agent.conf) lies in " +
             (dir / "sticky").string() + ", which may be written by others.", "gpg-agent.conf"},
        {"a log sent over TCP names no file", fs::perms(0700), "", fs::perms(0600),
         "log-file tcp://127.0.0.1:5000\n", "", "gpg-agent.conf"},
        {"an scdaemon in a directory others may write", fs::perms(0700), "", fs::perms(0600),
         "scdaemon-program " + (dir / "open" / "agent").string() + "\n",
         "scdaemon-program " + (dir / "open" / "agent").string() + " (in {home}/gpg-agent.conf) lies in " +
             (dir / "open").string() + ", which may be written by others and has no sticky bit.",
         "gpg-agent.conf"},
        {"a directory of exec-path others may write", fs::perms(0700), "", fs::perms(0600),
         "exec-path " + (dir / "mine-dir").string() + ":" + (dir / "open").string() + "\n",
         "exec-path " + (dir / "open").string() + " (in {home}/common.conf) may be written by others.",
         "common.conf"},
        {"the gpg.conf of gpg's version", fs::perms(0700), "", fs::perms(0600),
         "agent-program " + (dir / "open" / "agent").string() + "\n",
         "agent-program " + (dir / "open" / "agent").string() + " (in {home}/gpg.conf-2.2) lies in " +
             (dir / "open").string() + ", which may be written by others and has no sticky bit.", "gpg.conf-2.2"},
        {"other lines are no reason to refuse", fs::perms(0700), "", fs::perms(0600),
         "photo-viewer \"xdg-open %i\"\nkeyserver hkps://keys.example\nno-such-option /tmp\n", ""},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path home = dir / ("home" + std::to_string(++n));
        fs::create_directory(home);
        if (*row.file) make_file(home / row.file, row.file_mode, "keys");
        if (!row.conf.empty()) make_file(home / row.conf_name, fs::perms(0600), row.conf);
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
        EXPECT_EQ(gpg.error().line, "cannot run gpg: there is none in PATH's directories (the working directory "
                                    "is never searched, nor a directory named relative to it).");
    }
}

}  // namespace
}  // namespace quillmar
