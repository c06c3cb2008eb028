// quillmar-gpg with the real GnuPG: what it gives gpg whatever gpg.conf
// says, the user ids it takes and the key they select, and the failures it
// reports before or after gpg runs, with their cause and how to mend it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gnupg_fixture.h"

namespace e2e {
namespace {

TEST_F(GnuPG, LayoutSettingsOfGpgConfAreOverridden) {
    const std::filesystem::path conf = top_ / "home" / "gpg.conf";
    sandbox().write(conf.string(), "no-armor\nemit-version\nno-textmode\ncomment Signed in the back office\n");
    sandbox box;
    box.write("pgp.tmp", signing_input);
    box.write("pgp.asc", "left from an earlier run\n");
    run_result run = box.run({"-u", admin, "+verbose=0", "-sa", "pgp.tmp"}, program(QUILLMAR_GPG));
    std::filesystem::remove(conf);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(box.files().size(), 2u) << "pgp.tmp and the new pgp.asc, no temporary file";
    EXPECT_TRUE(box.read("pgp.asc").starts_with("-----BEGIN PGP MESSAGE-----\nVersion: " + version_ + "\n\n"))
        << box.read("pgp.asc");
    EXPECT_TRUE(box.read("pgp.asc").ends_with("\n-----END PGP MESSAGE-----\n"));
    // A detached signature, which carries no copy of the text.
    EXPECT_EQ(box.read("pgp.asc").find("X-Signed-Headers"), std::string::npos);
    EXPECT_LT(box.read("pgp.asc").size(), 400u);
}

TEST_F(GnuPG, AdapterFailuresLeaveNoArmor) {
    struct row {
        const char* what;
        std::vector<std::string> args;
    };
    const row rows[] = {
        {"no key for the user id", {"-u", "nobody@nowhere.test", "+verbose=0", "-sa", "pgp.tmp"}},
        {"no file to sign", {"-u", admin, "+verbose=0", "-sa", "absent.tmp"}},
        {"a usage error", {"-u", admin, "-sat", "pgp.tmp"}},
    };
    for (const row& r : rows) {
        sandbox box;
        box.write("pgp.tmp", signing_input);
        box.write("absent.asc", "older\n");
        run_result run = box.run(r.args, program(QUILLMAR_GPG));
        EXPECT_NE(run.status, 0) << r.what;
        EXPECT_EQ(run.out, "") << r.what;
        EXPECT_EQ(box.files(), (std::map<std::string, std::string>{{"pgp.tmp", signing_input},
                                                                    {"absent.asc", "older\n"}}))
            << r.what;
    }
    // Through quillmar: the run reports the missing armor.
    sandbox box;
    box.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender nobody@nowhere.test\n");
    box.write("article", article);
    run_result run = box.run({"article", "signed"});
    EXPECT_EQ(run.out, "quillmar.exe: could not open pgp.asc for input.\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(box.exists("pgp.asc"));
}

TEST_F(GnuPG, AdapterGivesGpgAnExactUserId) {
    const std::string fpr = fingerprint(admin), rsa_fpr = fingerprint(rsa_admin);
    const std::string long_id = fpr.substr(fpr.size() - 16);
    auto refused = [](const std::string& user_id) {
        return "quillmar-gpg: cannot sign as " + user_id +
               ": the user id must be an e-mail address (control@example.org), a key fingerprint "
               "(40 or 64 hex digits) or a long key id (16 hex digits).\n";
    };
    struct row {
        std::string user_id;
        int status;
        std::string signer_fpr; // for a signature made
        std::string out;        // for a refusal
    };
    const row rows[] = {
        {admin, 0, fpr, ""},
        {"<" + admin + ">", 0, fpr, ""},
        {"RSA-ADMIN@example.org", 0, rsa_fpr, ""},
        {rsa_fpr, 0, rsa_fpr, ""},
        {long_id, 0, fpr, ""},
        {"0x" + long_id, 0, fpr, ""},
        // Part of an address names no key now; as a substring it named admin's.
        {"min@example.org", 2, "", ""},
        {"Admin", 2, "", refused("Admin")},
        {"example.org", 2, "", refused("example.org")},
        {fpr.substr(fpr.size() - 8), 2, "", refused(fpr.substr(fpr.size() - 8))},
        {"Hierarchy Admin <" + admin + ">", 2, "", refused("Hierarchy Admin <" + admin + ">")},
    };
    sandbox tools;
    std::filesystem::create_directory(tools.path("bin"));
    for (const row& r : rows) {
        SCOPED_TRACE(r.user_id);
        sandbox box;
        box.write("pgp.tmp", signing_input);
        // Standard error too, where quillmar-gpg says why it refuses.
        run_options options = program("/bin/sh");
        if (!r.out.empty()) {
            // A refused user id never reaches gpg: here a gpg that leaves a mark.
            tools.write("bin/gpg", "#!/bin/sh\ntouch " + tools.path("gpg-ran").string() + "\nexit 2\n");
            std::filesystem::permissions(tools.path("bin/gpg"), std::filesystem::perms::owner_all);
            options.env = {{"PATH", tools.path("bin").string() + ":" + std::getenv("PATH")}};
        }
        run_result run = box.run({"-c", "exec \"$0\" \"$@\" 2>&1", QUILLMAR_GPG, "-u", r.user_id,
                                  "+verbose=0", "-sa", "pgp.tmp"},
                                 options);
        EXPECT_EQ(run.status, r.status) << run.out;
        if (!r.out.empty()) {
            EXPECT_EQ(run.out, r.out);
            EXPECT_FALSE(tools.exists("gpg-ran"));
        }
        if (r.signer_fpr.empty()) {
            EXPECT_EQ(box.files().size(), 1u) << "only pgp.tmp";
            continue;
        }
        std::string armor = box.read("pgp.asc");
        box.write("sig.asc", "-----BEGIN PGP SIGNATURE-----\n" + armor.substr(28, armor.size() - 28 - 26) +
                                 "-----END PGP SIGNATURE-----\n");
        run_result checked =
            box.run({"--status-fd", "1", "--keyring", servers_keyring_, "sig.asc", "pgp.tmp"}, program("gpgv"));
        EXPECT_EQ(checked.status, 0);
        EXPECT_NE(checked.out.find("[GNUPG:] VALIDSIG " + r.signer_fpr), std::string::npos) << checked.out;
    }
}

// gpg cannot sign a line of more than 19,993 characters in a text signature:
// quillmar-gpg says so before gpg runs and asks for the pass phrase.
TEST_F(GnuPG, ALineLongerThanGpgTakesIsRefusedBeforeGpgRuns) {
    sandbox box;
    box.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + admin + "\n");
    box.write("article", headers + "\nfirst\n" + std::string(20000, 'x') + "\n");
    run_options no_gpg;
    no_gpg.env = {{"PATH", "/nonexistent"}};
    run_result run = box.run({"article", "signed"}, no_gpg);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "quillmar.exe: could not open pgp.asc for input.\n");
    // Named as the administrator knows it: line 12 of the article, line 10 of pgp.tmp.
    EXPECT_NE(run.err.find("quillmar-gpg: body line 2 is longer than gpg can sign: a text signature "
                           "takes lines of at most 19993 characters and the line feed"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("quillmar.exe: warning: line 12 of the article is longer than 19993 octets: GnuPG "
                           "cannot sign it in a text signature (quillmar-gpg refuses it), and news servers may "
                           "reject the article.\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("signed all the same"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("cannot run gpg"), std::string::npos) << "gpg was not run: " << run.err;
    EXPECT_FALSE(box.exists("signed"));
    EXPECT_FALSE(box.exists("pgp.asc"));
}

// When gpg cannot sign, quillmar-gpg says why, from gpg's status lines and
// not its messages, and how to mend it: an expired key (which, when, the
// command that extends it), a pass phrase that cannot be asked for without
// a terminal, a user id without a secret key. quillmar's line stays the
// same.
TEST_F(GnuPG, SigningFailuresNameTheirCauseAndFix) {
    const std::string past = std::to_string(std::time(nullptr) - 10 * 86400) + "!";
    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--faked-system-time", past, "--quick-gen-key",
                   "Lapsed Admin <lapsed@example.org>", "ed25519", "sign", "2d"})
                  .status,
              0);
    ASSERT_EQ(gpg({"--batch", "--pinentry-mode", "loopback", "--passphrase", "secret words", "--quick-gen-key",
                   "Locked Admin <locked@example.org>", "ed25519", "sign", "never"})
                  .status,
              0);
    // The agent forgets any pass phrase it kept from making the key.
    ASSERT_EQ(sandbox().run({"--reload", "gpg-agent"}, program("gpgconf")).status, 0);
    const std::string lapsed = fingerprint("lapsed@example.org");
    std::string expires = gpg({"--with-colons", "--list-keys", "lapsed@example.org"}).out;
    expires = expires.substr(expires.find("pub:"));
    for (int i = 0; i < 6; ++i) expires.erase(0, expires.find(':') + 1);
    const std::time_t at = std::stoll(expires.substr(0, expires.find(':')));
    char when[40];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&at));

    struct row {
        const char* user;
        std::vector<std::string> causes; // each on standard error
    };
    const row rows[] = {
        {"lapsed@example.org",
         {"quillmar-gpg: cannot sign as <lapsed@example.org>: the key " + lapsed + " expired on " + when +
          ". Extend it with: gpg --quick-set-expire " + lapsed + " 1y, then give news servers the updated public "
          "key (gpg --armor --export " + lapsed + ").\n"}},
        {"locked@example.org",
         {"quillmar-gpg: cannot sign as <locked@example.org>: gpg could not ask for the pass phrase of its key (no "
          "terminal for pinentry). When signing without a terminal, give gpg the pass phrase beforehand: see "
          "\"Signing without a terminal\" in quillmar's document for administrators, administrators.md.\n"}},
        {"nobody@example.org",
         {"quillmar-gpg: cannot sign as <nobody@example.org>: gpg has no secret key for it in the GnuPG home " +
          (top_ / "home").string() + " (GNUPGHOME, or ~/.gnupg). Import the secret key there, or set GNUPGHOME to "
          "the home that holds it, or name the key to sign with as the sender in quillmar.ini.\n"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.user);
        sandbox box;
        run_result run = run_signing(box, r.user);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "quillmar.exe: could not open pgp.asc for input.\n");
        for (const std::string& cause : r.causes) EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
        EXPECT_FALSE(box.exists("signed"));
    }
}

// Signing right after keys were added to a home says nothing of gpg's trust
// database: gpg would check it first, and print its counts, on the next
// listing or signing.
TEST_F(GnuPG, SigningRightAfterAnImportPrintsNoTrustDatabaseLines) {
    const std::filesystem::path fresh = top_ / "fresh";
    std::filesystem::create_directory(fresh);
    std::filesystem::permissions(fresh, std::filesystem::perms::owner_all);
    sandbox box;
    box.write("admin.sec", gpg({"--batch", "--export-secret-keys", admin}).out);
    box.write("trust", fingerprint(admin) + ":6:\n");
    const std::vector<std::string> in_fresh = {"--batch", "--homedir", fresh.string()};
    const auto fresh_gpg = [&](std::vector<std::string> args) {
        args.insert(args.begin(), in_fresh.begin(), in_fresh.end());
        return box.run(args, program("gpg"));
    };
    ASSERT_EQ(fresh_gpg({"--import", "admin.sec"}).status, 0);
    ASSERT_EQ(fresh_gpg({"--import-ownertrust", "trust"}).status, 0);
    ASSERT_EQ(fresh_gpg({"--import", servers_keyring_}).status, 0);

    run_options signing;
    signing.env = {{"GNUPGHOME", fresh.string()}};
    box.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + admin + "\n");
    box.write("article", article);
    const run_result run = box.run({"article", "signed"}, signing);
    EXPECT_EQ(run.err.find("trustdb"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("marginals needed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(verify_with_keyring(box, "signed").out, good_from_admin());
    box.run({"--homedir", fresh.string(), "--kill", "gpg-agent"}, program("gpgconf"));
}

// A user id that selects two usable secret keys is refused before gpg signs
// (and asks for a pass phrase), naming both keys: gpg would sign with
// whichever it finds first.
TEST_F(GnuPG, AUserIdOfTwoSecretKeysIsRefusedNamingBoth) {
    for (const char* name : {"First Twin <twin@example.org>", "Second Twin <twin@example.org>"})
        ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-gen-key", name, "ed25519", "sign", "never"}).status, 0);
    std::vector<std::string> fprs;
    const std::string listing = gpg({"--with-colons", "--list-secret-keys", "<twin@example.org>"}).out;
    for (std::size_t at = listing.find("sec:"); at != std::string::npos; at = listing.find("\nsec:", at + 1)) {
        const std::size_t fpr = listing.find("fpr:::::::::", at) + 12;
        fprs.push_back(listing.substr(fpr, listing.find(':', fpr) - fpr));
    }
    ASSERT_EQ(fprs.size(), 2u) << listing;

    sandbox box;
    run_result run = run_signing(box, "twin@example.org");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "quillmar.exe: could not open pgp.asc for input.\n");
    EXPECT_EQ(run.err, "quillmar-gpg: cannot sign as <twin@example.org>: it matches 2 usable secret keys, " +
                           fprs[0] + " and " + fprs[1] +
                           ", and gpg would sign with whichever it finds first. Give the fingerprint of the key "
                           "to sign with as the sender in quillmar.ini.\n"
                           "quillmar.exe: the signer " + std::string(QUILLMAR_GPG) + " ended with exit status 2.\n");
    EXPECT_FALSE(box.exists("pgp.asc"));
    EXPECT_FALSE(box.exists("signed"));

    // With either fingerprint as the sender, that key signs.
    for (const std::string& fpr : fprs) {
        SCOPED_TRACE(fpr);
        sandbox chosen;
        sign(chosen, fpr);
        const server_copy copy = rebuilt_by_server(chosen.read("signed"));
        chosen.write("sig.asc", copy.signature);
        chosen.write("text", copy.text);
        chosen.write("twins.pub", gpg({"--export", "twin@example.org"}).out);
        run_result checked = chosen.run({"--status-fd", "1", "--keyring", chosen.path("twins.pub").string(),
                                         "sig.asc", "text"},
                                        program("gpgv"));
        EXPECT_EQ(checked.status, 0);
        EXPECT_NE(checked.out.find("[GNUPG:] VALIDSIG " + fpr), std::string::npos) << checked.out;
    }
}

// gpg runs once where the sender is a whole fingerprint, which names one
// key, and lists the secret keys first where it could select several (an
// address, a long key id); an ed25519 key needs no listing after signing.
TEST_F(GnuPG, OnlyASenderThatCouldSelectSeveralKeysIsListedBeforeSigning) {
    const std::string fpr = fingerprint(admin);
    std::string real_gpg;
    for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"})
        if (std::filesystem::exists(std::string(dir) + "/gpg")) {
            real_gpg = std::string(dir) + "/gpg";
            break;
        }
    ASSERT_FALSE(real_gpg.empty());
    struct row {
        std::string sender;
        std::string commands; // the first argument after the status file of each gpg run, one a line
    };
    const row rows[] = {
        {fpr, "--no-emit-version\n"},
        {"0x" + fpr, "--no-emit-version\n"},
        {admin, "--batch --list-secret-keys\n--no-emit-version\n"},
        {fpr.substr(24), "--batch --list-secret-keys\n--no-emit-version\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.sender);
        sandbox box;
        std::filesystem::create_directory(box.path("bin"));
        // Each run's first argument after the home's six and the three of
        // the trust model, and the listing's command, then gpg itself.
        box.write("bin/gpg", "#!/bin/sh\n"
                             "case \"$1\" in --homedir) shift 6 ;; esac\n"
                             "case \"$1\" in --no-auto-check-trustdb) shift 3 ;; esac\n"
                             "case \"$1\" in --status-file) shift 2 ;; esac\n"
                             "case \"$3\" in --list-secret-keys) echo \"$1 $3\" ;; *) echo \"$1\" ;; esac >>" +
                                 box.path("runs").string() + "\nexec " + real_gpg + " \"$@\"\n");
        std::filesystem::permissions(box.path("bin/gpg"), std::filesystem::perms::owner_all);
        box.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + r.sender + "\n");
        box.write("article", article);
        run_options options;
        options.env = {{"PATH", box.path("bin").string() + ":/usr/bin:/bin"}};
        run_result run = box.run({"article", "signed"}, options);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(box.read("runs"), r.commands);
        run_result verdict = verify_with_keyring(box, "signed");
        EXPECT_EQ(verdict.out, good_from_admin());
    }
}

// An RSA key under 2048 bits signs, with a warning: gpgv accepts the
// signature, Sequoia's sqv rejects it.
TEST_F(GnuPG, AnRsa1024KeySignsWithAWarning) {
    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-gen-key", "Small Admin <small@example.org>", "rsa1024",
                   "sign", "never"})
                  .status,
              0);
    const std::string fpr = fingerprint("small@example.org");
    // Named by its fingerprint, the key is not listed before gpg signs: the
    // warning comes from the listing made after, once gpg said it signed
    // with an RSA key.
    for (const std::string& sender : {fpr, std::string("small@example.org")}) {
        SCOPED_TRACE(sender);
        sandbox named;
        run_result run = run_signing(named, sender);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quillmar-gpg: warning: the signing key of " + fpr +
                               " is RSA 1024, under 2048 bits: news servers running Sequoia (sqv) reject its "
                               "signatures. Signing anyway.\n");
        EXPECT_TRUE(named.exists("signed"));
    }
    sandbox box;
    ASSERT_EQ(run_signing(box, "small@example.org").status, 0);
    ASSERT_TRUE(box.exists("signed"));
    const server_copy copy = rebuilt_by_server(box.read("signed"));
    box.write("sig.asc", copy.signature);
    box.write("text", copy.text);
    box.write("small.pub", gpg({"--export", "small@example.org"}).out);
    EXPECT_EQ(box.run({"--keyring", box.path("small.pub").string(), "sig.asc", "text"}, program("gpgv")).status, 0);
    run_result verdict = verify(box, {"--keyring", box.path("small.pub").string(), "signed"});
    EXPECT_EQ(verdict.out, good_from("Small Admin", "small@example.org"));
    if (!on_path("sqv")) GTEST_SKIP() << "sqv is not installed";
    EXPECT_EQ(box.run({"--keyring", box.path("small.pub").string(), "sig.asc", "text"}, program("sqv")).status, 1);
}

}  // namespace
}  // namespace e2e
