// The chain that signs with GnuPG: quillmar runs quillmar-gpg, which finds
// gpg on PATH and runs it. Here gpg is the stand-in built for the tests, in
// a directory of its own, so these run without GnuPG. Under Wine they show
// that quillmar-gpg.exe quotes each argument for gpg.exe by the Windows
// rules: paths with spaces and the characters cmd.exe would act on arrive
// whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures.h"
#include "sandbox.h"
#include "stand_in_armor.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// quillmar-gpg, quillmar-verify and the stand-in gpg; under Wine the .exe
// files, named by run.sh.
fs::path adapter() { return fs::absolute(from_env("QUILLMAR_E2E_GPG_ADAPTER", QUILLMAR_GPG)); }
fs::path verifier() { return fs::absolute(from_env("QUILLMAR_E2E_VERIFY", QUILLMAR_VERIFY)); }
fs::path stand_in_gpg() { return fs::absolute(from_env("QUILLMAR_E2E_STAND_IN_GPG", STAND_IN_GPG)); }

// Run options with these directories, and no other, as the programs' PATH,
// and a GnuPG home that exists.
run_options path_of(const std::vector<fs::path>& dirs) {
    std::string path;
    for (const fs::path& dir : dirs) path += (path.empty() ? "" : windows() ? ";" : ":") + program_path(dir);
    run_options options;
    // Wine makes a Windows program's PATH from the prefix's and WINEPATH;
    // the one of this process does not reach it.
    options.env = {{windows() ? "WINEPATH" : "PATH", path}, {"GNUPGHOME", private_gnupg_home()}};
    return options;
}

// Every call of the stand-in gpg recorded in `box` (in its directory `dir`,
// where gpg ran): its arguments, then its working directory.
std::vector<std::vector<std::string>> gpg_calls(const sandbox& box, const std::string& dir = "") {
    std::vector<std::vector<std::string>> calls(1);
    const std::string file = dir.empty() ? "gpg-calls.txt" : dir + "/gpg-calls.txt";
    const std::string text = box.exists(file) ? box.read(file) : "";
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == "-- end of call --")
            calls.emplace_back();
        else
            calls.back().push_back(line);
    }
    calls.pop_back();
    return calls;
}

// The call that signed: the one with --output.
std::vector<std::string> signing_call(const sandbox& box, const std::string& dir = "") {
    for (const std::vector<std::string>& call : gpg_calls(box, dir))
        for (const std::string& arg : call)
            if (arg == "--output") return call;
    ADD_FAILURE() << "gpg was not asked to sign";
    return {};
}

// The value after `option` in `call`, or "".
std::string value_of(const std::vector<std::string>& call, const std::string& option) {
    for (std::size_t i = 0; i + 1 < call.size(); ++i)
        if (call[i] == option) return call[i + 1];
    return "";
}

// True when `call` hands gpg `user_id` whole, as it stands or as an e-mail
// address in angle brackets.
bool names_user(const std::vector<std::string>& call, const std::string& user_id) {
    for (const std::string& arg : call)
        if (arg == user_id || arg == "<" + user_id + ">") return true;
    return false;
}

// An e-mail address that cmd.exe would read as commands and pipes.
const std::string shell_user = "a&b|c%d^e@example.org";

std::string adapter_name() { return windows() ? "quillmar-gpg.exe" : "quillmar-gpg"; }

TEST(GpgChain, QuillmarSignsThroughQuillmarGpgAndGpgOnPath) {
    sandbox box;
    box.write("quillmar.ini", "pgp_path " + adapter_name() + "\nsender " + shell_user + "\n");
    box.write("article", article);
    run_options options = path_of({adapter().parent_path(), stand_in_gpg().parent_path()});
    options.env.push_back({"STANDIN_GPG_MODE", "descriptors"});
    run_result r = box.run({"article", "signed"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    // The article signed with the stand-in's armor of pgp.tmp, under the
    // version of gpg that quillmar-gpg made one word.
    const std::string signed_article = box.exists("signed") ? box.read("signed") : "";
    const std::string sig = "X-PGP-Sig: ";
    const std::size_t at = signed_article.find(sig);
    ASSERT_NE(at, std::string::npos) << signed_article;
    const std::string version =
        signed_article.substr(at + sig.size(), signed_article.find(' ', at + sig.size()) - at - sig.size());
    EXPECT_NE(version.find(stand_in::gpg_version), std::string::npos) << version;
    std::string expected = signed_by_pgp2(headers, signing_input, body);
    expected.replace(expected.find("2.6.3ia"), 7, version);
    EXPECT_EQ(signed_article, expected);

    const std::vector<std::string> call = signing_call(box);
    ASSERT_GE(call.size(), 2u);
    EXPECT_EQ(call[call.size() - 2], "pgp.tmp");
    EXPECT_EQ(call.back(), program_path(box.dir())) << "gpg runs in the working directory";
    EXPECT_TRUE(names_user(call, shell_user)) << testing::PrintToString(call);
    std::map<std::string, std::string> left = box.files();
    left.erase("gpg-calls.txt");
    // quillmar-gpg holds the run's lock of the working directory while gpg
    // runs, and passes gpg no descriptor but the standard three: the lock
    // among them would stay with an agent that gpg starts.
    if (!windows()) {
        EXPECT_TRUE(box.exists("gpg-descriptors.txt"));
        EXPECT_EQ(left["gpg-descriptors.txt"], "") << "descriptors gpg inherited";
    }
    left.erase("gpg-descriptors.txt");
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"quillmar.ini", box.read("quillmar.ini")},
                                                         {"article", article},
                                                         {"quillmar.lock", ""},
                                                         {"signed", signed_article}}));
}

TEST(GpgChain, ArgumentsReachGpgWhole) {
    // Spaces, quotes and what cmd.exe acts on, in the names of a directory
    // and a file, and in the user id.
    sandbox box;
    const std::string dir = "signing dir & more", name = "it's 100% a^b.tmp";
    fs::create_directory(box.path(dir));
    box.write(dir + "/" + name, signing_input);
    const std::string file = dir + (windows() ? "\\" : "/") + name;
    run_options options = path_of({stand_in_gpg().parent_path()});
    options.program = adapter().string();
    run_result r = box.run({"-u", shell_user, "+verbose=0", "-sa", file}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    // First gpg lists the secret keys of the user id, then it signs; each
    // is given the home that was checked, shows no photo and computes no
    // trust.
    const std::vector<std::string> home = {"--homedir",      private_gnupg_home(), "--list-options",
                                           "no-show-photos", "--verify-options",   "no-show-photos",
                                           "--no-auto-check-trustdb", "--trust-model", "always"};
    const std::vector<std::vector<std::string>> calls = gpg_calls(box);
    ASSERT_EQ(calls.size(), 2u);
    std::vector<std::string> listing = home;
    listing.insert(listing.end(), {"--batch", "--with-colons", "--list-secret-keys", "--", "<" + shell_user + ">",
                                   program_path(box.dir())});
    EXPECT_EQ(calls[0], listing);
    const std::vector<std::string> call = signing_call(box);
    ASSERT_GE(call.size(), home.size() + 2);
    EXPECT_EQ(std::vector<std::string>(call.begin(), call.begin() + home.size()), home);
    EXPECT_EQ(call[call.size() - 2], file);
    EXPECT_TRUE(names_user(call, shell_user)) << testing::PrintToString(call);
    // gpg writes the armor to its standard output: no name of a file for
    // gpg to write, which could lead elsewhere by the time gpg opens it.
    EXPECT_EQ(value_of(call, "--output"), "-");
    for (std::size_t i = 0; i + 2 < call.size(); ++i)
        EXPECT_EQ(call[i].find(".asc"), std::string::npos) << call[i];

    const std::string armor_name = dir + "/it's 100% a^b.asc";
    const std::string armor = box.exists(armor_name) ? box.read(armor_name) : "";
    EXPECT_TRUE(armor.starts_with(written("-----BEGIN PGP MESSAGE-----\n"))) << armor;
    EXPECT_NE(armor.find(written("\n\n" + stand_in::data_lines(signing_input, "") + "-----END PGP MESSAGE-----\n")),
              std::string::npos)
        << armor;
    std::map<std::string, std::string> left = box.files();
    left.erase("gpg-calls.txt");
    EXPECT_EQ(left, (std::map<std::string, std::string>{{dir + "/" + name, signing_input}, {armor_name, armor}}));
}

TEST(GpgChain, QuillmarGpgFailuresLeaveNoArmor) {
    struct row {
        const char* what;
        bool gpg_on_path;
        const char* gpg_mode; // nullptr: gpg succeeds
        std::string err;      // what quillmar-gpg alone writes on standard error
    };
    std::vector<row> rows = {
        // The first gpg to run lists the user id's secret keys.
        // gpg is looked for once, before anything runs, and never in the
        // working directory.
        {"gpg missing", false, nullptr,
         "quillmar-gpg: cannot run gpg: there is none in PATH's directories (the working directory is never "
         "searched, nor a directory named relative to it).\n" +
             std::string(windows() ? "quillmar-gpg: install Gpg4win (https://gpg4win.org), whose installer puts "
                                     "gpg.exe in PATH's directories\n"
                                   : "")},
        // gpg's own message says why, and its exit status stands.
        {"gpg fails after writing half an armor", true, "fail", "gpg: signing failed: stand-in told to fail\n"},
    };
    if (!windows())
        rows.push_back({"gpg killed after writing half an armor", true, "killed",
                        "quillmar-gpg: gpg was ended by signal 9.\n"});
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        std::vector<fs::path> path = {adapter().parent_path()};
        if (c.gpg_on_path) path.push_back(stand_in_gpg().parent_path());
        run_options options = path_of(path);
        if (c.gpg_mode) options.env.push_back({"STANDIN_GPG_MODE", c.gpg_mode});

        // Through quillmar: the run finds no pgp.asc.
        sandbox box;
        box.write("quillmar.ini", "pgp_path " + adapter_name() + "\nsender " + shell_user + "\n");
        box.write("article", article);
        run_result r = box.run({"article", "signed"}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: could not open pgp.asc for input.\n"));
        std::map<std::string, std::string> left = box.files();
        EXPECT_EQ(left.erase("gpg-calls.txt"), c.gpg_on_path ? 1u : 0u);
        EXPECT_EQ(left, (std::map<std::string, std::string>{{"quillmar.ini", box.read("quillmar.ini")},
                                                             {"article", article},
                                                             {"quillmar.lock", ""},
                                                             {"pgp.tmp", written(signing_input)}}));

        // quillmar-gpg alone: an armor of an earlier signing stays as it was,
        // and no temporary file is left.
        sandbox alone;
        alone.write("pgp.tmp", signing_input);
        alone.write("pgp.asc", "from an earlier run\n");
        options.program = adapter().string();
        r = alone.run({"-u", shell_user, "+verbose=0", "-sa", "pgp.tmp"}, options);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, written(c.err));
        left = alone.files();
        left.erase("gpg-calls.txt");
        EXPECT_EQ(left, (std::map<std::string, std::string>{{"pgp.tmp", signing_input},
                                                             {"pgp.asc", "from an earlier run\n"}}));
    }
}

TEST(GpgChain, NamesInAnyScriptReachGpgAsGiven) {
    for (const names_in_a_script& n : scripts) {
        SCOPED_TRACE(n.script);
        // quillmar in a working directory so named, quillmar-gpg in a signer
        // directory so named, gpg found on PATH in another.
        sandbox box;
        const std::string gpg_dir = n.signer_directory + " gpg";
        for (const std::string& dir : {n.directory, n.signer_directory, gpg_dir})
            fs::create_directory(box.path(dir));
        const fs::path quillmar_gpg = box.path(n.signer_directory) / adapter().filename();
        fs::copy_file(adapter(), quillmar_gpg);
        fs::copy_file(stand_in_gpg(), box.path(gpg_dir) / stand_in_gpg().filename());
        box.write(n.directory + "/quillmar.ini",
                  "pgp_path " + program_path(quillmar_gpg) + "\nsender " + n.user_id + "\n");
        box.write(n.directory + "/" + n.article, article);
        run_options options = path_of({box.path(gpg_dir)});
        options.directory = n.directory;
        run_result r = box.run({n.article, n.output}, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        const std::string signed_article =
            box.exists(n.directory + "/" + n.output) ? box.read(n.directory + "/" + n.output) : "";
        EXPECT_NE(signed_article.find(written(stand_in::data_lines(written(signing_input), "\t"))),
                  std::string::npos)
            << signed_article;
        std::vector<std::string> call = signing_call(box, n.directory);
        ASSERT_GE(call.size(), 2u);
        EXPECT_EQ(call[call.size() - 2], "pgp.tmp");
        EXPECT_EQ(call.back(), program_path(box.path(n.directory))) << "gpg runs in the working directory";
        EXPECT_TRUE(names_user(call, n.user_id)) << testing::PrintToString(call);

        // quillmar-gpg alone, given a file in a directory so named: the
        // names gpg gets, and the armor beside the file.
        sandbox alone;
        fs::create_directory(alone.path(n.directory));
        alone.write(n.directory + "/" + n.article, signing_input);
        const std::string file = n.directory + (windows() ? "\\" : "/") + n.article;
        options = path_of({stand_in_gpg().parent_path()});
        options.program = adapter().string();
        r = alone.run({"-u", n.user_id, "+verbose=0", "-sa", file}, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        call = signing_call(alone);
        ASSERT_GE(call.size(), 2u);
        EXPECT_EQ(call[call.size() - 2], file);
        EXPECT_TRUE(names_user(call, n.user_id)) << testing::PrintToString(call);
        EXPECT_EQ(value_of(call, "--output"), "-") << "the armor comes back through a pipe";
        const std::string stem = n.article.substr(0, n.article.rfind('.'));
        const std::string armor_name = n.directory + "/" + stem + ".asc";
        ASSERT_TRUE(alone.exists(armor_name));
        EXPECT_NE(alone.read(armor_name).find(written(stand_in::data_lines(signing_input, ""))),
                  std::string::npos);
    }
}

TEST(GpgChain, VerifierNamesAMissingArticleAsGiven) {
    for (const names_in_a_script& n : scripts) {
        SCOPED_TRACE(n.script);
        sandbox box;
        run_options options;
        options.program = verifier().string();
        run_result r = box.run({n.article}, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, written("quillmar-verify: cannot read " + n.article +
                                 ": No such file or directory.\n"));
    }
}

TEST(GpgChain, VerifierHandsGpgTheKeyringAsGiven) {
    for (const names_in_a_script& n : scripts) {
        SCOPED_TRACE(n.script);
        sandbox box;
        fs::create_directory(box.path(n.directory));
        const std::string keyring_name = n.signer_directory + ".gpg";
        box.write(n.directory + "/" + keyring_name, "\x99 a keyring, not armored\n");
        box.write(n.article, written(signed_by_fixed));
        run_options options = path_of({stand_in_gpg().parent_path()});
        options.program = verifier().string();
        const std::string keyring = n.directory + (windows() ? "\\" : "/") + keyring_name;
        run_result r = box.run({"--keyring", keyring, n.article}, options);
        // The stand-in checks no signature and writes no status lines; what
        // matters is that gpg was given the keyring by its whole name.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar-verify: gpg failed: it checked no signature\n"));
        const std::vector<std::vector<std::string>> calls = gpg_calls(box);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(value_of(calls[0], "--keyring"), program_path(box.path(n.directory) / keyring_name));
    }
}

// No GnuPG in PATH's directories: the verifier says so, and on Windows
// where it comes from.
TEST(GpgChain, VerifierWithoutGnupgSaysWhereItComesFrom) {
    sandbox box;
    box.write("keyring.gpg", "\x99 a keyring, not armored\n");
    box.write("article", written(signed_by_fixed));
    run_options options = path_of({adapter().parent_path()});
    options.program = verifier().string();
    const run_result r = box.run({"--keyring", "keyring.gpg", "article"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, written("quillmar-verify: cannot run gpg: there is none in PATH's directories (the working "
                             "directory is never searched, nor a directory named relative to it)" +
                             std::string(windows() ? "; install Gpg4win (https://gpg4win.org), whose installer puts "
                                                     "gpg.exe in PATH's directories"
                                                   : "") +
                             ".\n"));
    EXPECT_FALSE(box.exists("gpg-calls.txt")) << "a gpg ran";
}

// What another user could change never runs as this user: a gpg planted
// in a directory of PATH that others may write, a GnuPG home, or a file in
// it, that others may write, or a program its configuration names. Nothing
// is started and the fix is named.
TEST(GpgChain, QuillmarGpgAndTheVerifierRefuseWhatAnotherUserCouldChange) {
    if (windows()) GTEST_SKIP() << "sets POSIX permissions, which Wine does not turn into access lists";
    sandbox box;
    const std::string dir = program_path(box.dir());
    fs::create_directory(box.path("open"));
    fs::permissions(box.path("open"), fs::perms(0757));
    for (const char* planted : {"open/gpg", "open/gpgv", "open/agent"}) {
        fs::copy_file(stand_in_gpg(), box.path(planted));
        fs::permissions(box.path(planted), fs::perms(0755));
    }
    const std::string open_dir = "lies in " + dir + "/open, which may be written by others and has no sticky bit.\n";
    const std::string runs_as_you = "another user could change the program that runs as you, with your key; to "
                                    "mend it: chmod o-w " + dir + "/open (or chmod +t " + dir + "/open)\n";
    const std::string home_stake = "another user could choose the programs gpg runs as you and the keys it trusts";
    struct row {
        const char* what;
        bool planted_first;
        const char* home_mode; // "" for a private home
        std::string conf;      // gpg.conf in the home
        fs::perms conf_mode;
        std::string err;
    };
    const row rows[] = {
        {"a gpg planted first on PATH", true, "", "", fs::perms(0600),
         "quillmar-gpg: gpg " + dir + "/open/gpg " + open_dir + "quillmar-gpg: " + runs_as_you},
        {"a home others may write", false, "0757", "", fs::perms(0600),
         "quillmar-gpg: the GnuPG home " + dir + "/home may be written by others.\nquillmar-gpg: " + home_stake +
             "; to mend it: chmod o-w " + dir + "/home\n"},
        {"a file in the home others may write", false, "0700", "# comment\n", fs::perms(0666),
         "quillmar-gpg: " + dir + "/home/gpg.conf in the GnuPG home may be written by others.\nquillmar-gpg: " +
             home_stake + "; to mend it: chmod o-w " + dir + "/home/gpg.conf\n"},
        {"an agent others may change", false, "0700", "agent-program " + dir + "/open/agent\n", fs::perms(0600),
         "quillmar-gpg: agent-program " + dir + "/open/agent (in " + dir + "/home/gpg.conf) " + open_dir +
             "quillmar-gpg: " + runs_as_you},
        {"a keyring in a directory others may write", false, "0700", "keyring " + dir + "/open/keys.gpg\n",
         fs::perms(0600),
         "quillmar-gpg: keyring " + dir + "/open/keys.gpg (in " + dir + "/home/gpg.conf) " + open_dir +
             "quillmar-gpg: another user could choose the keys gpg trusts or read what it logs; to mend it: chmod "
             "o-w " + dir + "/open (or chmod +t " + dir + "/open)\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        fs::remove_all(box.path("home"));
        fs::create_directory(box.path("home"));
        if (!c.conf.empty()) {
            box.write("home/gpg.conf", c.conf);
            fs::permissions(box.path("home/gpg.conf"), c.conf_mode);
        }
        fs::permissions(box.path("home"), *c.home_mode ? fs::perms(std::stoi(c.home_mode, nullptr, 8)) : fs::perms(0700));
        std::vector<fs::path> path;
        if (c.planted_first) path.push_back(box.path("open"));
        path.push_back(stand_in_gpg().parent_path());
        run_options options = path_of(path);
        options.env.push_back({"GNUPGHOME", dir + "/home"});
        options.program = adapter().string();
        box.write("pgp.tmp", signing_input);
        const run_result r = box.run({"-u", "a@b", "+verbose=0", "-sa", "pgp.tmp"}, options);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(box.exists("gpg-calls.txt")) << "a gpg ran";
        EXPECT_FALSE(box.exists("pgp.asc"));
    }

    // The verifier with the home, whose gpg.conf adds a keyring that another
    // user could write: refused, as INN's verifier too, and gpg never runs.
    box.write("article", signed_by_fixed);
    run_options with_home = path_of({stand_in_gpg().parent_path()});
    with_home.env.push_back({"GNUPGHOME", dir + "/home"});
    with_home.program = verifier().string();
    const run_result inn = box.run({"--inn", "article"}, with_home);
    EXPECT_NE(inn.status, 0);
    EXPECT_EQ(inn.out, "");
    EXPECT_NE(inn.err.find("keyring " + dir + "/open/keys.gpg (in " + dir + "/home/gpg.conf) lies in"),
              std::string::npos)
        << inn.err;
    EXPECT_FALSE(box.exists("gpg-calls.txt")) << "a gpg ran";

    // The verifier: gpgv and gpg alike, planted first on PATH, never run.
    fs::permissions(box.path("home"), fs::perms(0700));
    fs::remove(box.path("home/gpg.conf"));
    box.write("keyring.gpg", "\x99 a keyring, not armored\n");
    box.write("article", signed_by_fixed);
    run_options options = path_of({box.path("open"), stand_in_gpg().parent_path()});
    options.env.push_back({"GNUPGHOME", dir + "/home"});
    options.program = verifier().string();
    const run_result r = box.run({"--keyring", "keyring.gpg", "article"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillmar-verify: cannot run gpgv: gpgv " + dir + "/open/gpgv lies in " + dir +
                         "/open, which may be written by others and has no sticky bit; " + runs_as_you.substr(0, runs_as_you.size() - 1) + ".\n");
    EXPECT_FALSE(box.exists("gpg-calls.txt")) << "a gpg ran";
}

// A GnuPG home that does not exist when the run starts could be made by
// another user in a directory where anyone may make entries (/tmp, emptied
// by a reboot), with a gpg.conf of theirs, the moment gpg starts; or by gpg
// itself, never checked. It is refused before any gpg runs, with the fix.
TEST(GpgChain, AGnupgHomeThatDoesNotExistIsRefusedBeforeGpgRuns) {
    if (windows()) GTEST_SKIP() << "sets POSIX permissions, which Wine does not turn into access lists";
    sandbox box;
    const std::string dir = program_path(box.dir());
    fs::create_directory(box.path("sticky"));
    fs::permissions(box.path("sticky"), fs::perms(01777));
    fs::create_directory(box.path("account"));
    box.write("pgp.tmp", signing_input);
    box.write("keyring.gpg", "\x99 a keyring, not armored\n");
    box.write("article", signed_by_fixed);
    const std::string risk = "it must be there, and checked, before gpg starts: whoever made it later would choose "
                             "the programs gpg runs as you and the keys it trusts; to mend it: mkdir -m 700 ";
    struct row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        std::string home; // as the refusal names it
    };
    const row rows[] = {
        {"GNUPGHOME in a sticky directory", {{"GNUPGHOME", dir + "/sticky/home"}}, dir + "/sticky/home"},
        {"the default home of HOME", {{"GNUPGHOME", ""}, {"HOME", dir + "/account"}}, dir + "/account/.gnupg"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        run_options options = path_of({stand_in_gpg().parent_path()});
        options.env.insert(options.env.end(), c.env.begin(), c.env.end());
        options.program = adapter().string();
        const run_result signing = box.run({"-u", "a@b", "+verbose=0", "-sa", "pgp.tmp"}, options);
        EXPECT_EQ(signing.status, 2);
        EXPECT_EQ(signing.out, "");
        EXPECT_EQ(signing.err, "quillmar-gpg: the GnuPG home " + c.home + " does not exist.\nquillmar-gpg: " + risk +
                                   c.home + "\n");
        options.program = verifier().string();
        const run_result verifying = box.run({"article"}, options);
        EXPECT_EQ(verifying.status, 1);
        EXPECT_EQ(verifying.out, "");
        EXPECT_EQ(verifying.err, "quillmar-verify: the GnuPG home " + c.home + " does not exist; " + risk + c.home +
                                     ".\n");
        EXPECT_FALSE(box.exists("gpg-calls.txt")) << "a gpg ran";
        EXPECT_FALSE(box.exists("pgp.asc"));
        EXPECT_FALSE(fs::exists(box.path("sticky/home")));
        EXPECT_FALSE(fs::exists(box.path("account/.gnupg")));
    }
    // With --keyring no home of the user is needed at all.
    run_options options = path_of({stand_in_gpg().parent_path()});
    options.env.insert(options.env.end(), {{"GNUPGHOME", ""}, {"HOME", dir + "/account"}});
    options.program = verifier().string();
    const run_result keyring = box.run({"--keyring", "keyring.gpg", "article"}, options);
    EXPECT_EQ(keyring.out, "quillmar-verify: gpg failed: it checked no signature\n") << keyring.err;
    EXPECT_FALSE(fs::exists(box.path("account/.gnupg")));
}

TEST(GpgChain, QuillmarGpgRefusesAUserIdOfTwoSecretKeysBeforeSigning) {
    sandbox box;
    box.write("pgp.tmp", signing_input);
    run_options options = path_of({stand_in_gpg().parent_path()});
    options.program = adapter().string();
    options.env.push_back({"STANDIN_GPG_KEYS", "two"});
    run_result r = box.run({"-u", shell_user, "+verbose=0", "-sa", "pgp.tmp"}, options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, written("quillmar-gpg: cannot sign as <" + shell_user + ">: it matches 2 usable secret keys, " +
                             std::string(stand_in::first_fingerprint) + " and " +
                             std::string(stand_in::second_fingerprint) +
                             ", and gpg would sign with whichever it finds first. Give the fingerprint of the "
                             "key to sign with as the sender in quillmar.ini.\n"));
    // Only the listing ran: no gpg was asked to sign, nor for a pass phrase.
    const std::vector<std::vector<std::string>> calls = gpg_calls(box);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(value_of(calls[0], "--with-colons"), "--list-secret-keys");
    std::map<std::string, std::string> left = box.files();
    left.erase("gpg-calls.txt");
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"pgp.tmp", signing_input}}));
}

// One convention for every program: -h, --help and --version alone answer
// on standard output with exit status 0, the help ending with the line that
// names the program's manual page. A usage error is quillmar's message
// on standard output with status 1, where scripts read its messages; the
// tools' usage on standard error with status 2, quillmar-gpg's and
// quillmar-control's after a line that says what is wrong.
TEST(Programs, FollowOneCommandLineConvention) {
    struct program {
        std::string name;
        std::string path; // "" for quillmar
        std::vector<std::string> usage_error;
        int usage_status;
        std::string usage_out, usage_err;
    };
    const program programs[] = {
        {"quillmar", "", {"article"}, 1, "quillmar.exe: usage: quillmar article output\n", ""},
        {"quillmar-gpg", adapter().string(), {"-u", "a@b", "-sat", "pgp.tmp"}, 2, "",
         "quillmar-gpg: unknown option -sat\nusage: quillmar-gpg -u USERID [+name=value ...] -sa FILE\n"},
        {"quillmar-verify", verifier().string(), {"--help", "article"}, 2, "",
         "quillmar-verify: unknown option --help\n"
         "usage: quillmar-verify [--inn [--findid TEXT] [--test] | --json] [--homedir DIR | --keyring FILE]\n"
         "                       [--hierarchies FILE] [--export DIR] [ARTICLE...]\n"},
        {"quillmar-control", fs::absolute(from_env("QUILLMAR_E2E_CONTROL", QUILLMAR_CONTROL)).string(),
         {"--help", "check"}, 2, "",
         "quillmar-control: unknown command --help\n"
         "usage: quillmar-control newgroup GROUP [moderated] --description TEXT [--from ADDR] [--newsgroups LIST] "
         "[-o FILE]\n"
         "       quillmar-control rmgroup GROUP [--from ADDR] [--newsgroups LIST] [-o FILE]\n"
         "       quillmar-control checkgroups FILE --newsgroups LIST [--scope SCOPE]... [--serial N] [--from ADDR] "
         "[-o FILE]\n"
         "       quillmar-control changes OLD NEW --newsgroups LIST [--scope SCOPE]... [--from ADDR] (-o DIR | "
         "--dry-run)\n"
         "       quillmar-control check [--now DATE] FILE...\n"
         "       quillmar-control -h | --help | --version\n"},
        {"quillmar-post", fs::absolute(from_env("QUILLMAR_E2E_POST", QUILLMAR_POST)).string(), {"--bogus"}, 2, "",
         "quillmar-post: unknown option --bogus\n"
         "usage: quillmar-post [--server SERVER] [--starttls | --plain] [--cacert FILE]\n"
         "                     [--user NAME] [--netrc FILE | --netrc none] [--keyring FILE]\n"
         "                     [--fetch [--keep DIR]] [--timeout SECONDS] [--in-order]\n"
         "                     ARTICLE...\n"},
    };
    for (const program& p : programs) {
        SCOPED_TRACE(p.name);
        sandbox box;
        run_options options;
        options.program = p.path;
        const run_result help = box.run({"--help"}, options);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with(written("usage: " + p.name + " "))) << help.out;
        EXPECT_NE(help.out.find(written("\n       " + p.name + " -h | --help | --version\n")), std::string::npos)
            << help.out;
        // The help's last line sends the reader to the program's manual page.
        EXPECT_TRUE(help.out.ends_with(written("\nSee " + p.name + "(1).\n"))) << help.out;
        EXPECT_EQ(help.err, "");
        const run_result h = box.run({"-h"}, options);
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.out, help.out);
        EXPECT_EQ(h.err, "");
        const run_result version = box.run({"--version"}, options);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, written(p.name + " " QUILLMAR_VERSION "\n"));
        EXPECT_EQ(version.err, "");
        const run_result wrong = box.run(p.usage_error, options);
        EXPECT_EQ(wrong.status, p.usage_status);
        EXPECT_EQ(wrong.out, written(p.usage_out));
        EXPECT_EQ(wrong.err, written(p.usage_err));
        EXPECT_EQ(box.files(), (std::map<std::string, std::string>{}));
    }
}

}  // namespace
}  // namespace e2e
