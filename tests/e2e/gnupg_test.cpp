// Signing with the real GnuPG through quillmar-gpg, and checking the result
// with quillmar-verify. The keys live in a GnuPG home made for this test
// program, whose agent is stopped at the end.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "sandbox.h"

namespace e2e {
namespace {

const std::string admin = "admin@example.org";    // signs, and is in the keyring
const std::string other = "other@elsewhere.test"; // signs, but is not in the keyring
const std::string names = "Subject,Control,Message-ID,Date,From,Sender";

class GnuPG : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The agent's socket lives in the home, whose path must stay short.
        char pattern[] = "/tmp/qmg.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top_ = pattern;
        std::filesystem::create_directory(top_ / "home");
        std::filesystem::permissions(top_ / "home", std::filesystem::perms::owner_all);
        setenv("GNUPGHOME", (top_ / "home").c_str(), 1);

        for (const std::string& user : {"Hierarchy Admin <" + admin + ">", "Someone Else <" + other + ">"})
            ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-gen-key", user, "ed25519", "sign", "never"})
                          .status, 0);
        run_result exported = gpg({"--export", admin});
        ASSERT_EQ(exported.status, 0);
        keyring_ = (top_ / "admin.pub").string();
        sandbox().write(keyring_, exported.out);

        // "gpg (GnuPG) 2.2.40" signs with "Version: GnuPG v2.2.40".
        std::string first = gpg({"--version"}).out;
        first = first.substr(0, first.find('\n'));
        version_ = "GnuPG-v" + first.substr(first.rfind(' ') + 1);
    }

    static void TearDownTestSuite() {
        sandbox().run({"--kill", "gpg-agent"}, program("gpgconf"));
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }

    static run_options program(const std::string& name) {
        run_options options;
        options.program = name;
        return options;
    }

    static run_result gpg(const std::vector<std::string>& args) {
        return sandbox().run(args, program("gpg"));
    }

    // The fingerprint of the primary key of `user`.
    static std::string fingerprint(const std::string& user) {
        std::string listing = gpg({"--with-colons", "--list-keys", user}).out;
        std::size_t fpr = listing.find("\nfpr:");
        std::size_t start = listing.find_first_not_of(':', fpr + 4);
        return listing.substr(start, listing.find(':', start) - start);
    }

    // Signs e2e::article in `box` as `user`; "signed" holds the result.
    static void sign(const sandbox& box, const std::string& user) {
        box.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + user + "\n");
        box.write("article", article);
        run_result run = box.run({"article", "signed"});
        ASSERT_EQ(run.status, 0) << run.out;
        ASSERT_EQ(run.out, "");
    }

    static run_result verify(const sandbox& box, std::vector<std::string> args) {
        return box.run(args, program(QUILLMAR_VERIFY));
    }

    static run_result verify_with_keyring(const sandbox& box, const std::string& name) {
        return verify(box, {"--keyring", keyring_, name});
    }

    static std::string good_from_admin() {
        return "quillmar-verify: good signature from Hierarchy Admin <" + admin + ">, key " +
               fingerprint(admin) + "\n";
    }

    static inline std::filesystem::path top_;
    static inline std::string keyring_, version_;
};

TEST_F(GnuPG, SignedArticleHasGnuPGsArmorAndPassesTheVerifier) {
    sandbox box;
    sign(box, admin);
    EXPECT_EQ(box.files().size(), 4u)
        << "only quillmar.ini, the article, the signed article and the empty quillmar.lock";

    // The article's headers, X-Info, X-PGP-Sig with the armor lines, the body.
    const std::string signed_article = box.read("signed");
    const std::string sig_line = "X-PGP-Sig: " + version_ + " " + names + "\n";
    ASSERT_TRUE(signed_article.starts_with(headers + signature_head.substr(0, signature_head.find("X-PGP-Sig")) +
                                           sig_line))
        << signed_article;
    std::size_t lines_start = signed_article.find(sig_line) + sig_line.size();
    std::size_t lines_end = signed_article.find("\n\n", lines_start) + 1;
    ASSERT_TRUE(signed_article.ends_with("\n" + body));
    EXPECT_EQ(lines_end + 1 + body.size(), signed_article.size());
    std::string lines = signed_article.substr(lines_start, lines_end - lines_start);
    EXPECT_TRUE(lines.starts_with("\t")) << lines;
    EXPECT_TRUE(lines.substr(lines.rfind('\n', lines.size() - 2) + 1).starts_with("\t="))
        << "the checksum line comes last: " << lines;

    run_result with_keyring = verify_with_keyring(box, "signed");
    EXPECT_EQ(with_keyring.out, good_from_admin());
    EXPECT_EQ(with_keyring.status, 0);
    run_result in_home = verify(box, {"--homedir", (top_ / "home").string(), "signed"});
    EXPECT_EQ(in_home.out, good_from_admin());
    EXPECT_EQ(in_home.status, 0);
}

TEST_F(GnuPG, VerifierRejectsChangesToWhatIsSignedAndAcceptsOthers) {
    sandbox box;
    sign(box, admin);
    const std::string signed_article = box.read("signed");
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = signed_article;
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The second armor line: a line of the signature's middle.
    std::size_t second = signed_article.find("\n\t", signed_article.find("\n\t", signed_article.find("X-PGP-Sig")) + 1);
    const std::string second_line =
        signed_article.substr(second + 1, signed_article.find('\n', second + 1) - second);

    struct row {
        const char* what;
        std::string text;
        int status;
        std::string out;
    };
    const row rows[] = {
        {"a signed header changed", replaced("Subject: cmsg newgroup example.test", "Subject: cmsg rmgroup example.test"),
         1, "quillmar-verify: signed header Subject changed after signing\n"},
        {"a later line of a signed header", replaced("Sender: ", "Date: Thu, 17 Dec 2026 09:00:00 +0000\nSender: "),
         1, "quillmar-verify: signed header Date changed after signing\n"},
        {"a continuation line added to a signed header",
         replaced("Control: newgroup example.test\n", "Control: newgroup example.test\n\tlarkspur.evil.group\n"),
         1, "quillmar-verify: signed header Control is folded; the signature covers its first line only\n"},
        {"the body changed", replaced("new unmoderated", "new moderated"), 1,
         "quillmar-verify: body changed after signing\n"},
        {"a signature line removed", replaced(second_line, ""), 1,
         "quillmar-verify: malformed X-PGP-Sig header: it holds no signed message\n"},
        {"the signature removed", replaced("X-PGP-Sig:", "X-Old-Sig:"), 1,
         "quillmar-verify: no X-PGP-Sig header\n"},
        {"an unsigned header changed", replaced("Path: news.example.org!not-for-mail", "Path: relay.example.net!news.example.org!not-for-mail"),
         0, good_from_admin()},
        {"an unsigned header added", replaced("Approved: ", "Xref: relay.example.net example.admin.announce:17\nApproved: "),
         0, good_from_admin()},
    };
    for (const row& r : rows) {
        box.write("changed", r.text);
        run_result run = verify_with_keyring(box, "changed");
        EXPECT_EQ(run.out, r.out) << r.what;
        EXPECT_EQ(run.status, r.status) << r.what;
    }
}

TEST_F(GnuPG, VerifierRejectsAKeyThatIsNotInTheKeyring) {
    sandbox box;
    sign(box, other);
    std::string key = fingerprint(other);
    run_result run = verify_with_keyring(box, "signed");
    EXPECT_EQ(run.out, "quillmar-verify: unknown key " + key.substr(key.size() - 16) + "\n");
    EXPECT_EQ(run.status, 1);
    // The same article passes where the key is known.
    EXPECT_EQ(verify(box, {"--homedir", (top_ / "home").string(), "signed"}).status, 0);
}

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

TEST_F(GnuPG, VerifierCommandLine) {
    sandbox box;
    box.write("plain", article);
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const row rows[] = {
        {{"--version"}, 0, "quillmar-verify 1.0.0\n"},
        {{}, 1, ""},
        {{"a", "b"}, 1, ""},
        {{"--keyring", "k", "--homedir", "h", "plain"}, 1, ""},
        {{"--keyring"}, 1, ""},
        {{"--verbose", "plain"}, 1, ""},
        {{"plain"}, 1, "quillmar-verify: no X-PGP-Sig header\n"},
        {{"absent"}, 1, "quillmar-verify: cannot open file absent.\n"},
        {{"--keyring", "absent.pub", "plain"}, 1, "quillmar-verify: no X-PGP-Sig header\n"},
    };
    for (const row& r : rows) {
        run_result run = verify(box, r.args);
        EXPECT_EQ(run.status, r.status) << testing::PrintToString(r.args);
        EXPECT_EQ(run.out, r.out) << testing::PrintToString(r.args);
    }
    run_result help = verify(box, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: quillmar-verify [--homedir DIR | --keyring FILE] ARTICLE\n"));

    // A folded signed header is refused before gpg is run: here there is none to run.
    std::string folded = headers + "X-PGP-Sig: 2.6.3ia " + names + "\n\tiQCVAwUBMadeByHand\n\t=AbCd\n\n" + body;
    folded.replace(folded.find("Subject: cmsg "), 14, "Subject: cmsg\n ");
    box.write("folded", folded);
    run_options without_gpg = program(QUILLMAR_VERIFY);
    without_gpg.env = {{"PATH", "/nonexistent"}};
    run_result refused = box.run({"folded"}, without_gpg);
    EXPECT_EQ(refused.out, "quillmar-verify: signed header Subject is folded; the signature covers its first line only\n");
    EXPECT_EQ(refused.status, 1);

    sign(box, admin);
    run_result missing_keyring = verify(box, {"--keyring", "absent.pub", "signed"});
    EXPECT_EQ(missing_keyring.out, "quillmar-verify: cannot open keyring absent.pub.\n");
    EXPECT_EQ(missing_keyring.status, 1);
}

}  // namespace
}  // namespace e2e
