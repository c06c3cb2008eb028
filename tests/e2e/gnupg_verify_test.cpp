// quillmar-verify with the real GnuPG: its verdicts on signed articles and
// on changes to them, its command line, INN's verifier interface (--inn),
// --json, --export, the hierarchy file, the keyrings it reads and the user
// ids it shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gnupg_fixture.h"
#include "verify/gpg_run.h"
#include "verify/openpgp_packets.h"

namespace e2e {
namespace {

// A key made for one test, in the suite's home: its fingerprint.
std::string new_key(const std::string& user_id, const char* usage = "sign") {
    run_options gpg;
    gpg.program = "gpg";
    EXPECT_EQ(sandbox()
                  .run({"--batch", "--passphrase", "", "--allow-freeform-uid", "--quick-gen-key", user_id, "ed25519",
                        usage, "never"},
                       gpg)
                  .status,
              0);
    const std::string listing = sandbox().run({"--with-colons", "--list-keys", "=" + user_id}, gpg).out;
    const std::size_t start = listing.find_first_not_of(':', listing.find("\nfpr:") + 4);
    return listing.substr(start, listing.find(':', start) - start);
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
         1, bad_from_admin()},
        {"a later line of a signed header", replaced("Sender: ", "Date: Thu, 17 Dec 2026 09:00:00 +0000\nSender: "),
         1, "quillmar-verify: signed header Date appears more than once, at lines 8 and 9\n"},
        {"an earlier line of a signed header", replaced("Control: ", "Control: rmgroup example.test\nControl: "),
         1, "quillmar-verify: signed header Control appears more than once, at lines 5 and 6\n"},
        {"a letter-case twin of a signed header", replaced("Path: ", "CONTROL: rmgroup example.test\nPath: "),
         1, "quillmar-verify: signed header Control appears more than once, at lines 1 and 6\n"},
        {"a twin with a blank before its colon", replaced("Path: ", "Subject : cmsg rmgroup example.test\nPath: "),
         1, "quillmar-verify: signed header Subject appears more than once, at lines 1 and 5\n"},
        {"a second Newsgroups", replaced("Approved: ", "Newsgroups: example.everything\nApproved: "),
         1, "quillmar-verify: header Newsgroups appears more than once, at lines 3 and 6\n"},
        {"a lone CR in an unsigned header hides a Control",
         replaced("Path: news.example.org!not-for-mail", "Path: x\rControl: rmgroup example.admin"),
         1, "quillmar-verify: header Path at line 1 has a carriage return that does not end the line\n"},
        {"a NUL cuts a Control header's name",
         replaced("Approved: ", "Control" + std::string(1, '\0') + ": rmgroup example.admin\nApproved: "),
         1, "quillmar-verify: header Control at line 6 has a NUL byte\n"},
        {"a continuation line added to a signed header",
         replaced("Control: newgroup example.test\n", "Control: newgroup example.test\n\tlarkspur.evil.group\n"),
         1, "quillmar-verify: signed header Control is folded; write it on one line\n"},
        {"the body changed", replaced("new unmoderated", "new moderated"), 1, bad_from_admin()},
        {"a line added to the body", signed_article + "\n", 1, bad_from_admin()},
        {"a signed header removed", replaced("Control: newgroup example.test\n", ""), 1,
         "quillmar-verify: signed header Control is missing from the article\n"},
        {"the signed names changed", replaced(names, "Subject,Control,Message-ID,Date,From,Sender,Path"), 1,
         bad_from_admin()},
        {"a signature line removed: gpg checks no signature", replaced(second_line, ""), 1,
         "quillmar-verify: gpg failed: it checked no signature\n"},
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
        expect_servers_agree(box, r.text, run);
    }
}

// The key is named by the issuer's fingerprint, which GnuPG's signatures
// carry: on the verdict line, in INN's message and as JSON's issuer.
TEST_F(GnuPG, VerifierRejectsAKeyThatIsNotInTheKeyring) {
    sandbox box;
    sign(box, other);
    std::string key = fingerprint(other);
    run_result run = verify_with_keyring(box, "signed");
    EXPECT_EQ(run.out, "quillmar-verify: unknown key " + key + "\n");
    EXPECT_EQ(run.status, 1);
    run_result inn = verify(box, {"--inn", "--keyring", keyring_, "signed"});
    EXPECT_EQ(inn.err, "quillmar-verify: unknown key " + key + "\n");
    EXPECT_EQ(inn.status, 2);
    run_result json = verify(box, {"--json", "--keyring", keyring_, "signed"});
    const nlohmann::json object = nlohmann::json::parse(json.out);
    EXPECT_EQ(object["verdict"], "unknown-key");
    EXPECT_EQ(object["issuer"], key);
    EXPECT_TRUE(object["fingerprint"].is_null());
    EXPECT_EQ(object["reason"], "unknown key " + key);
    // The same article passes where the key is known.
    EXPECT_EQ(verify(box, {"--homedir", (top_ / "home").string(), "signed"}).status, 0);
}

// A good signature whose From is none of the key's user ids is good, with a
// warning on standard error that names From's address; INN's interface
// says nothing of it.
TEST_F(GnuPG, VerifierWarnsOfAFromThatIsNotTheSigningKeys) {
    sandbox box;
    const std::string from = "From: Hierarchy Admin <" + admin + ">\n";
    ASSERT_NE(article.find(from), std::string::npos);
    const auto with_from = [&](const std::string& line) {
        std::string text = article;
        return text.replace(text.find(from), from.size(), "From: " + line + "\n");
    };
    const std::string elsewhere = with_from("Someone <someone@elsewhere.test>");
    const std::string warning =
        "quillmar-verify: warning: From's address someone@elsewhere.test is none of the signing key's user ids\n";
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> args;
        int status;
        std::string err;
    } rows[] = {
        {"From is the key's", article, {"--keyring", keyring_, "signed"}, 0, ""},
        {"the address in another case", with_from("Admin <ADMIN@Example.Org>"),
         {"--keyring", keyring_, "signed"}, 0, ""},
        {"From elsewhere", elsewhere, {"--keyring", keyring_, "signed"}, 0, warning},
        {"From elsewhere, --json", elsewhere, {"--json", "--keyring", keyring_, "signed"}, 0, warning},
        {"From elsewhere, the home's keys", elsewhere, {"--homedir", (top_ / "home").string(), "signed"}, 0, warning},
        {"From elsewhere, --inn", elsewhere, {"--inn", "--keyring", keyring_, "signed"}, 0, good_from_admin()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        sign(box, admin, r.text);
        const run_result run = verify(box, r.args);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.err, r.err);
        if (r.args.front() == "--keyring") {
            EXPECT_EQ(run.out, good_from_admin());
        }
    }
}

TEST_F(GnuPG, VerifierCommandLine) {
    sandbox box;
    box.write("plain", article);
    // Standard output carries the verdict on the article alone; usage, file
    // and gpg failures go to standard error.
    const std::string usage =
        "usage: quillmar-verify [--inn [--findid TEXT] [--test] | --json] [--homedir DIR | --keyring FILE]\n"
        "                       [--hierarchies FILE] [--export DIR] [ARTICLE...]\n";
    const auto misuse = [&](const std::string& why) { return "quillmar-verify: " + why + "\n" + usage; };
    struct row {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    const row rows[] = {
        // No article: standard input, here empty.
        {{}, 1, "quillmar-verify: no X-PGP-Sig header\n", ""},
        {{"a", "b"}, 1, "",
         "quillmar-verify: cannot read a: No such file or directory.\n"
         "quillmar-verify: cannot read b: No such file or directory.\n"},
        {{"--keyring", "k", "--homedir", "h", "plain"}, 2, "", misuse("--homedir and --keyring exclude each other")},
        {{"--keyring"}, 2, "", misuse("--keyring needs a value")},
        {{"--keyring=", "plain"}, 2, "", misuse("--keyring needs a value that is not empty")},
        {{"--verbose", "plain"}, 2, "", misuse("unknown option --verbose")},
        {{"-V"}, 2, "", misuse("unknown option -V")},
        {{"plain", "--version"}, 2, "", misuse("unknown option --version")},
        {{"--inn", "-x", "plain"}, 255, "", misuse("unknown option -x")},
        {{"--inn", "plain", "plain"}, 255, "", misuse("--inn takes one article")},
        {{"plain"}, 1, "quillmar-verify: no X-PGP-Sig header\n", ""},
        {{"absent"}, 1, "", "quillmar-verify: cannot read absent: No such file or directory.\n"},
        {{"."}, 1, "", "quillmar-verify: cannot read .: it is a directory.\n"},
        {{"--keyring", "absent.pub", "plain"}, 1, "quillmar-verify: no X-PGP-Sig header\n", ""},
    };
    for (const row& r : rows) {
        run_result run = verify(box, r.args);
        EXPECT_EQ(run.status, r.status) << testing::PrintToString(r.args);
        EXPECT_EQ(run.out, r.out) << testing::PrintToString(r.args);
        EXPECT_EQ(run.err, r.err) << testing::PrintToString(r.args);
    }

    // A folded signed header is refused before gpg is run: here there is none to run.
    std::string folded = headers + "X-PGP-Sig: 2.6.3ia " + names + "\n\tiQCVAwUBMadeByHand\n\t=AbCd\n\n" + body;
    folded.replace(folded.find("Subject: cmsg "), 14, "Subject: cmsg\n ");
    box.write("folded", folded);
    run_options without_gpg = program(QUILLMAR_VERIFY);
    without_gpg.env = {{"PATH", "/nonexistent"}};
    run_result refused = box.run({"folded"}, without_gpg);
    EXPECT_EQ(refused.out, "quillmar-verify: signed header Subject is folded; write it on one line\n");
    EXPECT_EQ(refused.status, 1);

    sign(box, admin);
    run_result missing_keyring = verify(box, {"--keyring", "absent.pub", "signed"});
    EXPECT_EQ(missing_keyring.out, "");
    EXPECT_EQ(missing_keyring.err, "quillmar-verify: cannot read the keyring absent.pub: No such file or directory.\n");
    EXPECT_EQ(missing_keyring.status, 1);
    run_result home_not_directory = verify(box, {"--homedir", "plain", "signed"});
    EXPECT_EQ(home_not_directory.err, "quillmar-verify: the GnuPG home directory plain is not a directory.\n");
    EXPECT_EQ(home_not_directory.status, 1);
    // A keyring with no key in it says so, instead of naming the key it lacks.
    box.write("empty.pub", "");
    run_result empty_keyring = verify(box, {"--keyring", "empty.pub", "signed"});
    EXPECT_EQ(empty_keyring.out, "");
    EXPECT_EQ(empty_keyring.err, "quillmar-verify: the keyring empty.pub holds no public key.\n");
    EXPECT_EQ(empty_keyring.status, 1);
}

TEST_F(GnuPG, VerifierRefusesASignedMessageThatServersReject) {
    const std::string message = gpg_signature(admin, signing_input, "--sign");
    ASSERT_TRUE(message.starts_with("-----BEGIN PGP MESSAGE-----\n")) << message;
    sandbox box;
    box.write("signed", article_signed_by(headers, names, message, body));
    run_result run = verify_with_keyring(box, "signed");
    EXPECT_EQ(run.out, "quillmar-verify: X-PGP-Sig holds a signed message, not a detached signature: "
                       "news servers reject it\n");
    EXPECT_EQ(run.status, 1);
    // As gpgv does.
    server_copy copy = rebuilt_by_server(box.read("signed"));
    box.write("sig.asc", copy.signature);
    box.write("text", copy.text);
    EXPECT_NE(servers_check(box, "sig.asc", "text").gpgv, 0);
}

TEST_F(GnuPG, VerifierRefusesAValidSignatureThatLeavesTheControlHeaderUnsigned) {
    // Signed: Subject and the body. Then the Control header is changed.
    const std::string subject = "Subject: cmsg newgroup example.test\n";
    const std::string detached =
        gpg_signature(admin, "X-Signed-Headers: Subject\n" + subject + "\n" + body, "--detach-sign");
    std::string changed_headers = headers;
    changed_headers.replace(changed_headers.find("Control: newgroup"), 17, "Control: rmgroup");
    sandbox box;
    box.write("signed", article_signed_by(changed_headers, "Subject", detached, body));

    // The signature itself holds: a check of the signature alone passes it.
    server_copy copy = rebuilt_by_server(box.read("signed"));
    box.write("sig.asc", copy.signature);
    box.write("text", copy.text);
    EXPECT_EQ(servers_check(box, "sig.asc", "text").gpgv, 0);

    run_result run = verify_with_keyring(box, "signed");
    EXPECT_EQ(run.out, "quillmar-verify: X-PGP-Sig leaves Control, Message-ID, Date, From, Sender unsigned\n");
    EXPECT_EQ(run.status, 1);

    // Signed with more names than the six, it passes.
    const std::string more = names + ",Newsgroups";
    const std::size_t six_lines = signing_input.find('\n') + 1;
    const std::string all = gpg_signature(admin,
                                          "X-Signed-Headers: " + more + "\n" +
                                              signing_input.substr(six_lines, signing_input.find("\n\n") + 1 - six_lines) +
                                              "Newsgroups: example.admin.announce\n\n" + body,
                                          "--detach-sign");
    box.write("more", article_signed_by(headers, more, all, body));
    run = verify_with_keyring(box, "more");
    EXPECT_EQ(run.out, good_from_admin());
    EXPECT_EQ(run.status, 0);
}

TEST_F(GnuPG, VerifierTakesAKeyringArmoredBinaryOrAsAKeybox) {
    sandbox box;
    sign(box, admin);
    box.write("not-a-key.asc", "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nnot base64 at all!\n"
                               "-----END PGP PUBLIC KEY BLOCK-----\n");
    // Two armored keys one after the other, as a server may gather them.
    run_result other_key = gpg({"--armor", "--export", other});
    ASSERT_EQ(other_key.status, 0);
    box.write("two.asc", other_key.out + read_file(armored_keyring_));
    struct row {
        const char* what;
        std::string keyring, out, err;
    };
    const row rows[] = {
        {"binary", keyring_, good_from_admin(), ""},
        {"armored", armored_keyring_, good_from_admin(), ""},
        {"keybox", keybox_, good_from_admin(), ""},
        {"two armored keys, the signer's second", box.path("two.asc").string(), good_from_admin(), ""},
        // No verdict: the keyring, not the article, is at fault; gpg says why.
        {"armored, not a key", box.path("not-a-key.asc").string(), "",
         "quillmar-verify: cannot read the armored keyring " + box.path("not-a-key.asc").string() +
             ": gpg ended with exit status 2.\n"},
    };
    for (const row& r : rows) {
        run_result run = verify(box, {"--keyring", r.keyring, "signed"});
        EXPECT_EQ(run.out, r.out) << r.what;
        // After gpg's own messages, where it ran.
        EXPECT_TRUE(r.err.empty() ? run.err.empty() : run.err.ends_with(r.err)) << r.what << run.err;
        EXPECT_EQ(run.status, r.out == good_from_admin() ? 0 : 1) << r.what;
    }
}

// A user id cannot forge the verdict line: its control bytes are escaped.
TEST_F(GnuPG, AUserIdWithANewlineOrAnEscapeByteCannotForgeTheVerdict) {
    const std::string evil = "Evil\nquillmar-verify: good signature from Hierarchy Admin <" + admin + ">\x1b[2J <evil@x.test>";
    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--allow-freeform-uid", "--quick-gen-key", evil, "ed25519",
                   "sign", "never"})
                  .status,
              0);
    const std::string key = fingerprint("evil@x.test");
    sandbox box;
    sign(box, key);
    run_result run = verify(box, {"--homedir", (top_ / "home").string(), "signed"});
    EXPECT_EQ(run.out, "quillmar-verify: good signature by key " + key +
                           ", \"Evil\\x0Aquillmar-verify: good signature from Hierarchy Admin <" + admin +
                           ">\\x1B[2J <evil@x.test>\"\n");
    EXPECT_EQ(run.status, 0);
    // gpg takes this user id for <admin@example.org> too, so that admin's
    // address would select two secret keys (refused) for the tests after.
    EXPECT_EQ(gpg({"--batch", "--yes", "--delete-secret-and-public-key", key}).status, 0);
}

// gpg's failure is gpg's, not the article's: a missing home directory is
// named, and a gpg that checks nothing is reported with its own words.
TEST_F(GnuPG, GpgFailingIsNotBlamedOnTheArticle) {
    sandbox box;
    sign(box, admin);
    run_result missing = verify(box, {"--homedir", (top_ / "no-such-home").string(), "signed"});
    EXPECT_EQ(missing.out, "");
    const std::string no_home = (top_ / "no-such-home").string();
    EXPECT_EQ(missing.err, "quillmar-verify: the GnuPG home " + no_home +
                               " does not exist; it must be there, and checked, before gpg starts: whoever made it "
                               "later would choose the programs gpg runs as you and the keys it trusts; to mend it: "
                               "mkdir -m 700 " + no_home + ".\n");
    EXPECT_EQ(missing.status, 1);

    std::filesystem::create_directory(box.path("bin"));
    box.write("bin/gpg", "#!/bin/sh\necho 'gpg: out of order' >&2\nexit 2\n");
    std::filesystem::permissions(box.path("bin/gpg"), std::filesystem::perms::owner_all);
    run_options broken = program(QUILLMAR_VERIFY);
    broken.env = {{"PATH", box.path("bin").string()}};
    run_result run = box.run({"--keyring", keyring_, "signed"}, broken);
    EXPECT_EQ(run.out, "quillmar-verify: gpg failed: it checked no signature\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("gpg: out of order"), std::string::npos) << run.err;
}

// A signature made while the key was valid passes once the key has expired,
// as with gpgv and sqv; a revoked key's does not, as with sqv.
TEST_F(GnuPG, AKeyExpiredSinceSigningPassesARevokedOneDoesNot) {
    const std::string past = std::to_string(std::time(nullptr) - 10 * 86400) + "!";
    const std::string later = std::to_string(std::time(nullptr) - 10 * 86400 + 3600) + "!";
    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--faked-system-time", past, "--quick-gen-key",
                   "Old Admin <old@example.org>", "ed25519", "sign", "2d"})
                  .status,
              0);
    const std::filesystem::path conf = top_ / "home" / "gpg.conf";
    sandbox box;
    sandbox().write(conf.string(), "faked-system-time " + later + "\n");
    box.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender old@example.org\n");
    box.write("article", article);
    run_result signing = box.run({"article", "signed"});
    std::filesystem::remove(conf);
    ASSERT_EQ(signing.status, 0) << signing.out << signing.err;
    box.write("old.pub", gpg({"--export", "old@example.org"}).out);
    run_result run = verify(box, {"--keyring", box.path("old.pub").string(), "signed"});
    EXPECT_EQ(run.out, "quillmar-verify: good signature by key " + fingerprint("old@example.org") +
                           " (expired since), \"Old Admin <old@example.org>\"\n");
    EXPECT_EQ(run.status, 0);
    expect_servers_agree(box, box.read("signed"), run, box.path("old.pub").string());

    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-gen-key", "Gone Admin <gone@example.org>", "ed25519",
                   "sign", "never"})
                  .status,
              0);
    sandbox revoked;
    sign(revoked, "gone@example.org");
    const std::string fpr = fingerprint("gone@example.org");
    std::string certificate = read_file(top_ / "home" / "openpgp-revocs.d" / (fpr + ".rev"));
    certificate.replace(certificate.find(":-----BEGIN"), 1, "");
    revoked.write("rev.asc", certificate);
    ASSERT_EQ(gpg({"--batch", "--import", revoked.path("rev.asc").string()}).status, 0);
    revoked.write("gone.pub", gpg({"--export", "gone@example.org"}).out);
    run_result refused = verify(revoked, {"--keyring", revoked.path("gone.pub").string(), "signed"});
    EXPECT_EQ(refused.out, "quillmar-verify: signature by the revoked key " + fpr +
                               ", \"Gone Admin <gone@example.org>\"\n");
    EXPECT_EQ(refused.status, 1);
    expect_servers_agree(revoked, revoked.read("signed"), refused, revoked.path("gone.pub").string());
}

// INN's verifier interface: the user id on standard output for a good
// signature, nothing else there, and INN's exit status for each outcome.
TEST_F(GnuPG, InnInterfaceGivesEachExitStatus) {
    const std::string board = new_key("Larkspur Board <board@larkspur.test>");
    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-add-uid", board, "Larkspur Control <control@larkspur.test>"})
                  .status,
              0);
    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-set-primary-uid", board,
                   "Larkspur Board <board@larkspur.test>"})
                  .status,
              0);
    sandbox box;
    sign(box, board);
    const std::string signed_board = box.read("signed");
    box.write("board.pub", gpg({"--export", board}).out);
    box.write("both.pub", read_file(keyring_) + box.read("board.pub"));
    sign(box, other);
    box.write("by-other", box.read("signed"));
    box.write("good", signed_board);
    std::string changed = signed_board;
    changed.replace(changed.find("new unmoderated"), 15, "new moderated");
    box.write("changed", changed);
    std::string twice = signed_board;
    twice.insert(twice.find("Sender: "), "Control: rmgroup example.test\n");
    box.write("twice", twice);
    box.write("plain", article);
    const std::string keys = box.path("both.pub").string();
    struct row {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out;
    };
    const row rows[] = {
        {"good", {"--inn", "--keyring", keys}, "good", 0, "Larkspur Board <board@larkspur.test>\n"},
        {"good, the article named -", {"--inn", "--keyring", keys, "-"}, "good", 0, "Larkspur Board <board@larkspur.test>\n"},
        {"no X-PGP-Sig", {"--inn", "--keyring", keys}, "plain", 1, ""},
        {"unknown key", {"--inn", "--keyring", keys}, "by-other", 2, ""},
        {"bad", {"--inn", "--keyring", keys}, "changed", 3, ""},
        {"refused: a signed header twice", {"--inn", "--keyring", keys}, "twice", 3, ""},
        {"--findid found in the second user id", {"--inn", "--keyring", keys, "-findid=control@larkspur"}, "good", 0,
         "Larkspur Control <control@larkspur.test>\n"},
        {"--findid found, spelled apart", {"--inn", "--findid", "Board", "--keyring", keys}, "good", 0,
         "Larkspur Board <board@larkspur.test>\n"},
        {"--findid is case-sensitive", {"--inn", "--keyring", keys, "-findid=board <"}, "good", 4, ""},
        {"--findid not found", {"--inn", "--keyring", keys, "--findid=admin@example.org"}, "good", 4, ""},
        {"an unreadable keyring", {"--inn", "--keyring", "absent.pub"}, "good", 255, ""},
        {"a usage error", {"--inn", "--keyring", keys, "--verbose"}, "good", 255, ""},
    };
    for (const row& r : rows) {
        run_result run = verify_input(box, r.args, r.input);
        EXPECT_EQ(run.status, r.status) << r.what << ": " << run.err;
        EXPECT_EQ(run.out, r.out) << r.what;
        if (r.status != 0) {
            EXPECT_NE(run.err, "") << r.what << ": people's messages go to standard error";
        }
    }
    // --test shows gpg's own words.
    run_result test = verify_input(box, {"--inn", "-test", "--keyring", keys}, "good");
    EXPECT_EQ(test.status, 0);
    EXPECT_NE(test.err.find("Good signature from \"Larkspur Board <board@larkspur.test>\""), std::string::npos)
        << test.err;
    run_result without = verify_input(box, {"--inn", "--keyring", keys}, "good");
    EXPECT_EQ(without.err.find("Good signature"), std::string::npos) << without.err;

    // A news account with no GnuPG home, nor a home directory at all,
    // verifies with --keyring as well: gpg and gpgv are given a home of
    // the run's own.
    run_options homeless;
    homeless.env = {{"HOME", box.path("no-such-home").string()}};
    homeless.unset = {"GNUPGHOME"};
    run_result inn = verify_input(box, {"--inn", "--keyring", keys}, "good", homeless);
    EXPECT_EQ(inn.out, "Larkspur Board <board@larkspur.test>\n") << inn.err;
    EXPECT_EQ(inn.status, 0);
    run_result line = verify_input(box, {"--keyring", keys}, "good", homeless);
    EXPECT_EQ(line.out, "quillmar-verify: good signature by key " + board + ", \"Larkspur Board <board@larkspur.test>\"\n")
        << line.err;
    EXPECT_EQ(line.status, 0);
    EXPECT_FALSE(box.exists("no-such-home"));
}

// The user id comes last and quoted: one that imitates another key's
// fingerprint cannot put it first on the line.
TEST_F(GnuPG, TheVerdictLineNamesTheSigningKeyFirst) {
    const std::string admin_fpr = fingerprint(admin);
    const std::string mallory = new_key("Mallory\", key " + admin_fpr + " <mallory@elsewhere.test>");
    sandbox box;
    sign(box, mallory);
    run_result run = verify(box, {"--homedir", (top_ / "home").string(), "signed"});
    EXPECT_EQ(run.out, "quillmar-verify: good signature by key " + mallory + ", \"Mallory\\\", key " + admin_fpr +
                           " <mallory@elsewhere.test>\"\n");
    EXPECT_EQ(run.status, 0);
}

// Several articles: a line each, by its name, and the worst verdict's exit
// status; standard input is "-".
TEST_F(GnuPG, SeveralArticlesEachGetALineByName) {
    sandbox box;
    sign(box, admin);
    std::string changed = box.read("signed");
    changed.replace(changed.find("new unmoderated"), 15, "new moderated");
    box.write("changed", changed);
    run_result run = verify_input(box, {"--keyring", keyring_, "signed", "-", "changed", "absent"}, "signed");
    const std::string good = "good signature by key " + fingerprint(admin) + ", \"Hierarchy Admin <" + admin + ">\"";
    EXPECT_EQ(run.out, "signed: " + good + "\n-: " + good + "\nchanged: bad" + good.substr(4) + "\n");
    EXPECT_EQ(run.err, "quillmar-verify: cannot read absent: No such file or directory.\n");
    EXPECT_EQ(run.status, 1);
    run_result good_ones = verify_input(box, {"--keyring", keyring_, "-", "signed"}, "signed");
    EXPECT_EQ(good_ones.status, 0);
}

// Keys pinned per hierarchy: with two hierarchies' keys in one keyring, each
// key signs for its own hierarchy alone.
TEST_F(GnuPG, HierarchyFilePinsKeysPerHierarchy) {
    const std::string a = fingerprint(admin), b = fingerprint(rsa_admin);
    // A primary key that only certifies, and a subkey that signs.
    const std::string with_subkey = new_key("Sub Admin <sub@larkspur.test>", "cert");
    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-add-key", with_subkey, "ed25519", "sign", "never"}).status, 0);
    sandbox box;
    box.write("keys.pub", read_file(servers_keyring_) + gpg({"--export", with_subkey}).out);
    std::string grouped_b;
    for (std::size_t i = 0; i < b.size(); i += 4) grouped_b += b.substr(i, 4) + " ";
    box.write("pins", "# larkspur is the board's\nlarkspur.* " + a + " " + with_subkey + "\n"
                      "comp.*   " + grouped_b + "\n");
    struct row {
        const char* what;
        std::string signer, control, article_body;
        int status, inn_status;
        std::string out; // after "quillmar-verify: " and before the user id
    };
    const std::string checkgroups_body = "larkspur.gardens\tGardens.\ncomp.lang.c\tC.\n";
    const row rows[] = {
        {"the hierarchy's key", admin, "newgroup larkspur.gardens", body, 0, 0, "good signature by key " + a},
        {"the other hierarchy's key", rsa_admin, "rmgroup larkspur.gardens", body, 1, 4,
         "key " + b + " may not sign for larkspur.gardens"},
        {"a subkey of the right key", with_subkey, "rmgroup larkspur.old", body, 0, 0,
         "good signature by key " + with_subkey},
        {"its own hierarchy, in groups of four", rsa_admin, "newgroup comp.lang.rust", body, 0, 0,
         "good signature by key " + b},
        {"checkgroups across two hierarchies", admin, "checkgroups larkspur comp #1", checkgroups_body, 1, 4,
         "key " + a + " may not sign for comp.*"},
        {"a group no pattern matches", admin, "newgroup misc.test", body, 1, 4, "key " + a + " may not sign for misc.test"},
    };
    // Each row signed and judged with the hierarchy file `pins`, plainly,
    // through --inn and as JSON.
    const auto judged = [&](const auto& table, const std::string& pins) {
        for (const row& r : table) {
            SCOPED_TRACE(r.what);
            sign(box, r.signer, control_article(r.control, r.article_body));
            run_result run = verify(box, {"--keyring", "keys.pub", "--hierarchies", pins, "signed"});
            EXPECT_TRUE(run.out.starts_with("quillmar-verify: " + r.out + ", \"")) << run.out;
            EXPECT_EQ(run.status, r.status);
            run_result inn = verify(box, {"--inn", "--keyring", "keys.pub", "--hierarchies=" + pins, "signed"});
            EXPECT_EQ(inn.status, r.inn_status);
            run_result json = verify(box, {"--json", "--keyring", "keys.pub", "--hierarchies", pins, "signed"});
            EXPECT_EQ(nlohmann::json::parse(json.out)["allowed"], r.status == 0);
        }
    };
    judged(rows, "pins");
    // A pattern inside the scope with another key: the refusal names it, and
    // a checkgroups that leaves its hierarchy out is good.
    box.write("inner", "larkspur.* " + a + "\nlarkspur.private.* " + b + "\n");
    const row inner[] = {
        {"the inner pattern blocks the whole scope", admin, "checkgroups larkspur #2", checkgroups_body, 1, 4,
         "key " + a + " may not sign for larkspur.private.*"},
        {"the inner hierarchy left out", admin, "checkgroups larkspur !larkspur.private #3",
         "larkspur.gardens\tGardens.\n", 0, 0, "good signature by key " + a},
        {"the inner hierarchy by its own key", rsa_admin, "checkgroups larkspur.private #4",
         "larkspur.private.club\tThe club.\n", 0, 0, "good signature by key " + b},
        {"the outer hierarchy by the inner key", rsa_admin, "checkgroups larkspur !larkspur.private #5",
         "larkspur.gardens\tGardens.\n", 1, 4, "key " + b + " may not sign for larkspur.*"},
    };
    judged(inner, "inner");

    // Without the file, any key in the keyring is good.
    sign(box, rsa_admin, control_article("rmgroup larkspur.gardens"));
    EXPECT_EQ(verify(box, {"--keyring", "keys.pub", "signed"}).status, 0);

    // A malformed line stops the run before gpg.
    box.write("broken", "larkspur.* " + a + "\ncomp.* " + b.substr(0, 16) + "\n");
    run_options without_gpg = program(QUILLMAR_VERIFY);
    without_gpg.env = {{"PATH", "/nonexistent"}};
    run_result broken = box.run({"--keyring", "keys.pub", "--hierarchies", "broken", "signed"}, without_gpg);
    EXPECT_EQ(broken.out, "");
    EXPECT_EQ(broken.err, "quillmar-verify: broken:2: \"" + b.substr(0, 16) +
                              "\" is not a whole fingerprint of 40 or 64 digits.\n");
    EXPECT_EQ(broken.status, 1);
    run_result absent = box.run({"--inn", "--keyring", "keys.pub", "--hierarchies", "absent", "signed"}, without_gpg);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err, "");
    EXPECT_EQ(absent.status, 255);
    // The path check: no other user may change which keys may sign.
    std::filesystem::permissions(box.path("pins"), std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    run_result shared = box.run({"--keyring", "keys.pub", "--hierarchies", "pins", "signed"}, without_gpg);
    EXPECT_TRUE(shared.err.starts_with("quillmar-verify: the hierarchy file pins may be written by others"))
        << shared.err;
    EXPECT_EQ(shared.status, 1);
}

// JSON verdicts, read as JSON: every field, a Latin-1 user id as \xNN
// text, a failure among several articles.
TEST_F(GnuPG, JsonVerdictsParseAndStayUtf8) {
    const std::string latin = new_key("Ren\xE9 Latin <latin@larkspur.test>");
    sandbox box;
    sign(box, latin);
    box.write("latin.pub", gpg({"--export", latin}).out);
    box.write("pins", "example.* " + latin + "\n");
    box.write("plain", article);
    run_result run = verify(box, {"--json", "--keyring", "latin.pub", "--hierarchies", "pins", "signed", "plain",
                                  "absent"});
    EXPECT_EQ(run.status, 1);
    // The article's From is not the Latin key's.
    EXPECT_EQ(run.err, "quillmar-verify: warning: signed: From's address admin@example.org is none of the signing "
                       "key's user ids\nquillmar-verify: cannot read absent: No such file or directory.\n");
    std::vector<nlohmann::json> objects;
    for (std::size_t pos = 0, end; (end = run.out.find('\n', pos)) != std::string::npos; pos = end + 1)
        objects.push_back(nlohmann::json::parse(run.out.substr(pos, end - pos)));
    ASSERT_EQ(objects.size(), 3u) << run.out;
    const nlohmann::json& good = objects[0];
    EXPECT_EQ(good["article"], "signed");
    EXPECT_EQ(good["verdict"], "good");
    EXPECT_EQ(good["key_expired"], false);
    EXPECT_EQ(good["fingerprint"], latin);
    EXPECT_EQ(good["user_ids"], nlohmann::json({"Ren\\xE9 Latin <latin@larkspur.test>"}));
    EXPECT_EQ(good["signed_headers"], nlohmann::json({"Subject", "Control", "Message-ID", "Date", "From", "Sender"}));
    EXPECT_EQ(good["control"], "newgroup example.test");
    EXPECT_EQ(good["groups"], nlohmann::json({"example.test"}));
    EXPECT_EQ(good["allowed"], true);
    EXPECT_EQ(good["reason"], "good signature by key " + latin + ", \"Ren\\xE9 Latin <latin@larkspur.test>\"");
    EXPECT_EQ(objects[1]["verdict"], "no-signature");
    EXPECT_TRUE(objects[1]["fingerprint"].is_null());
    EXPECT_EQ(objects[1]["allowed"], false);
    EXPECT_EQ(objects[2]["article"], "absent");
    EXPECT_EQ(objects[2]["verdict"], "failed");
    EXPECT_TRUE(objects[2]["control"].is_null());

    run_result alone = verify(box, {"--json", "--keyring", "latin.pub", "signed"});
    EXPECT_TRUE(nlohmann::json::parse(alone.out)["allowed"].is_null());
    EXPECT_EQ(alone.status, 0);
}

// The files quillmar-verify gives gpg, exported: gpgv and sqv accept them
// for an unchanged article with LF or CR LF line ends, and refuse them for
// a changed one.
TEST_F(GnuPG, ExportedFilesAreWhatGpgvAndSqvCheck) {
    sandbox box;
    sign(box, admin, read_example("checkgroups.article"));
    const std::string lf = box.read("signed");
    std::string changed = lf;
    changed[changed.rfind('\t') + 1] ^= 0x20;
    box.write("crlf", crlf(lf));
    box.write("changed", changed);
    std::filesystem::create_directories(box.path("out/1"));
    box.write("out/1/signature.asc", "stale\n");
    run_result run = verify(box, {"--keyring", keyring_, "--export", "out", "signed", "crlf", "changed"});
    EXPECT_EQ(run.status, 1);
    // The example's From is not the admin key's.
    const std::string unlisted = ": From's address control@larkspur.test is none of the signing key's user ids\n";
    EXPECT_EQ(run.err, "quillmar-verify: warning: signed" + unlisted + "quillmar-verify: warning: crlf" + unlisted);
    const bool have_sqv = on_path("sqv");
    for (const char* dir : {"out/1/", "out/2/", "out/3/"}) {
        SCOPED_TRACE(dir);
        const bool good = std::string(dir) != "out/3/";
        server_verdicts v = servers_check(box, std::string(dir) + "signature.asc", std::string(dir) + "signed-text");
        EXPECT_EQ(v.gpgv == 0, good);
        if (have_sqv) {
            EXPECT_EQ(v.sqv == 0, good);
        }
    }
    EXPECT_EQ(box.read("out/1/signed-text"), rebuilt_by_server(lf).text);
    EXPECT_EQ(box.read("out/1/signature.asc"), rebuilt_by_server(lf).signature);
    EXPECT_EQ(box.read("out/2/signed-text"), rebuilt_by_server(lf).text);

    // One article: the files in the directory itself, replaced.
    run_result one = verify(box, {"--keyring", keyring_, "--export=out", "signed"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(box.read("out/signed-text"), rebuilt_by_server(lf).text);
    box.write("plain", article);
    EXPECT_EQ(verify(box, {"--keyring", keyring_, "--export", "out", "plain"}).status, 1);
    EXPECT_FALSE(box.exists("out/signed-text")) << "no file of an earlier article is left";
    if (!have_sqv) GTEST_SKIP() << "sqv is not installed: only gpgv checked the files";
}

// A key pinned for evil.* acts on evil.* alone. Each article below carries a
// good signature by that key over what it signs, and a Control that a
// control handler splitting at any white space, or ending a name there,
// reads as an rmgroup of larkspur.gardens: refused, never good or allowed.
TEST_F(GnuPG, AKeyPinnedForOneHierarchyCannotActOnAnotherThroughWhiteSpace) {
    sandbox box;
    box.write("pins", "evil.* " + fingerprint(admin) + "\n");
    // `control` as the signed Control value, `extra` as header lines after
    // the others, Newsgroups evil.config.
    const auto signed_with = [&](const std::string& control, const std::string& extra) {
        std::string article_headers = headers, input = signing_input;
        for (std::string* text : {&article_headers, &input})
            text->replace(text->find("Control: newgroup example.test"), 30, "Control: " + control);
        article_headers.replace(article_headers.find("example.admin.announce"), 22, "evil.config");
        return article_signed_by(article_headers + extra, names, gpg_signature(admin, input, "--detach-sign"), body);
    };
    struct row {
        const char* what;
        std::string control, extra;
        int inn_status;
        std::string out; // after "quillmar-verify: "
    };
    const row rows[] = {
        {"its own hierarchy", "rmgroup evil.old", "", 0, "good signature by key " + fingerprint(admin)},
        {"a form feed in the value", "rmgroup\flarkspur.gardens", "", 3,
         "header Control at line 5 holds \\x0C, which is neither printable ASCII nor a tab\n"},
        {"a vertical tab in the value", "rmgroup\vlarkspur.gardens", "", 3,
         "header Control at line 5 holds \\x0B, which is neither printable ASCII nor a tab\n"},
        {"a second Control<FF>", "rmgroup evil.old", "Control\f: rmgroup larkspur.gardens\n", 3,
         "header Control\\x0C at line 10 has a name that is not printable ASCII\n"},
        {"a second Control<VT>", "rmgroup evil.old", "Control\v: rmgroup larkspur.gardens\n", 3,
         "header Control\\x0B at line 10 has a name that is not printable ASCII\n"},
        {"a second <FF>Control", "rmgroup evil.old", "\fControl: rmgroup larkspur.gardens\n", 3,
         "header \\x0CControl at line 10 has a name that is not printable ASCII\n"},
        {"a no-break space before the colon", "rmgroup evil.old", "Control\xC2\xA0: rmgroup larkspur.gardens\n", 3,
         "header Control\\xC2\\xA0 at line 10 has a name that is not printable ASCII\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        box.write("signed", signed_with(r.control, r.extra));
        // The signature itself holds: a server's gpgv alone would pass it.
        const server_copy copy = rebuilt_by_server(box.read("signed"));
        box.write("sig.asc", copy.signature);
        box.write("text", copy.text);
        EXPECT_EQ(servers_check(box, "sig.asc", "text").gpgv, 0);
        run_result inn = verify_input(box, {"--inn", "--keyring", servers_keyring_, "--hierarchies", "pins"}, "signed");
        EXPECT_EQ(inn.status, r.inn_status) << inn.err;
        run_result plain = verify(box, {"--keyring", servers_keyring_, "--hierarchies", "pins", "signed"});
        EXPECT_TRUE(plain.out.starts_with("quillmar-verify: " + r.out)) << plain.out;
        EXPECT_EQ(plain.status, r.inn_status == 0 ? 0 : 1);
    }
}

// A user id with a C1 control (U+009B, a terminal's CSI) and a bidirectional
// override (U+202E): escaped on the verdict line and after --inn, as C0
// controls are; --json keeps the true string, with JSON escapes.
TEST_F(GnuPG, AUserIdWithC1OrBidirectionalControlsIsEscaped) {
    const std::string user_id = "Eve \xC2\x9B" "2J \xE2\x80\xAE" "gro.elpmaxe <c1@x.test>";
    const std::string key = new_key(user_id);
    sandbox box;
    sign(box, key);
    box.write("eve.pub", gpg({"--export", key}).out);
    const std::string shown = "Eve \\xC2\\x9B2J \\xE2\\x80\\xAEgro.elpmaxe <c1@x.test>";
    run_result line = verify(box, {"--keyring", "eve.pub", "signed"});
    EXPECT_EQ(line.out, "quillmar-verify: good signature by key " + key + ", \"" + shown + "\"\n");
    EXPECT_EQ(line.status, 0);
    run_result inn = verify_input(box, {"--inn", "--keyring", box.path("eve.pub").string()}, "signed");
    EXPECT_EQ(inn.out, shown + "\n");
    EXPECT_EQ(inn.status, 0);
    run_result json = verify(box, {"--json", "--keyring", "eve.pub", "signed"});
    EXPECT_NE(json.out.find("Eve \\u009b2J \\u202egro.elpmaxe <c1@x.test>"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("\xC2\x9B"), std::string::npos);
    EXPECT_EQ(json.out.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(json.out)["user_ids"], nlohmann::json({user_id}));
    EXPECT_EQ(gpg({"--batch", "--yes", "--delete-secret-and-public-key", key}).status, 0);
}

// --export writes only in a directory of the user's own: a link that
// another user left where anyone may make one, or a directory others may
// write, is refused before any article is judged, and nothing is written or
// deleted where it leads.
TEST_F(GnuPG, ExportOnlyIntoADirectoryOfYourOwn) {
    const std::string risk = "another user could change the files given to gpgv, or have them written elsewhere";
    struct row {
        const char* name;
        std::function<bool(const sandbox&)> inject; // false: this user cannot make the case
        const char* dir;
        std::string err; // {dir} stands for the sandbox's physical path
    };
    // "open", a directory that others may write.
    const auto open_to_others = [](const sandbox& box) {
        std::filesystem::create_directory(box.path("open"));
        std::filesystem::permissions(box.path("open"), std::filesystem::perms(0777));
        return true;
    };
    const std::vector<row> rows = {
        {"a link of another user's in a sticky directory",
         [](const sandbox& box) {
             std::filesystem::create_directory(box.path("shared"));
             std::filesystem::permissions(box.path("shared"), std::filesystem::perms(01777));
             std::filesystem::create_directory_symlink("../victim", box.path("shared/out"));
             return geteuid() == 0 && lchown(box.path("shared/out").c_str(), unprivileged_id, -1) == 0;
         },
         "shared/out",
         "quillmar-verify: the directory for --export shared/out leads through the link {dir}/shared/out, which is "
         "owned by nobody, not by root, in a directory where anyone may make links; " + risk +
             "; to mend it: name what it leads to instead.\n"},
        {"a directory that others may write", open_to_others,
         "open",
         "quillmar-verify: the directory for --export open may be written by others; " + risk +
             "; to mend it: chmod o-w open.\n"},
        {"a directory to be made in a directory that others may write", open_to_others,
         "open/out",
         "quillmar-verify: the directory for --export open/out lies in {dir}/open, which may be written by "
         "others and has no sticky bit; " + risk + "; to mend it: chmod o-w {dir}/open (or chmod +t {dir}/open).\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sandbox box;
        sign(box, admin);
        std::filesystem::create_directory(box.path("victim"));
        box.write("victim/signed-text", "the administrator's own file\n");
        if (!r.inject(box)) {
            std::cout << "skipped: " << r.name << " (needs root)\n";
            continue;
        }
        const std::map<std::string, std::string> before = box.files();
        run_result run = verify(box, {"--keyring", keyring_, "--export", r.dir, "signed"});
        std::string err = r.err;
        for (std::size_t at; (at = err.find("{dir}")) != std::string::npos;)
            err.replace(at, 5, std::filesystem::canonical(box.dir()).string());
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(box.files(), before);
    }
}

// quillmar-verify reads a keyring's user ids from its packets: they are
// gpg's listing of the same keys, for every key these tests made (expired
// and revoked ones among them) and for one whose user ids were added,
// revoked and made primary, from an exported keyring and from a keybox.
TEST_F(GnuPG, KeyringUserIdsAreGpgsListing) {
    const std::string many = "many@example.org";
    ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-gen-key", "Many Names <" + many + ">", "ed25519", "sign",
                   "never"}).status, 0);
    for (const char* added : {"Second <second@example.org>", "Third <third@example.org>"})
        ASSERT_EQ(gpg({"--batch", "--quick-add-uid", many, added}).status, 0);
    ASSERT_EQ(gpg({"--batch", "--quick-set-primary-uid", many, "Third <third@example.org>"}).status, 0);
    ASSERT_EQ(gpg({"--batch", "--quick-revoke-uid", many, "Second <second@example.org>"}).status, 0);
    sleep(1); // a newer self-signature that does not mark its user id primary
    ASSERT_EQ(gpg({"--batch", "--quick-add-uid", many, "Fourth \x1b[2J <fourth@example.org>"}).status, 0);

    const auto listing = [](const std::string& home) {
        return quillmar::verify::read_key_listing(
            gpg({"--homedir", home, "--batch", "--trust-model", "always", "--with-colons", "--fixed-list-mode",
                 "--list-keys"}).out);
    };
    const quillmar::verify::user_id_listing listed = listing((top_ / "home").string());
    ASSERT_GE(listed.size(), 4u);
    const std::string fpr = fingerprint(many);
    ASSERT_EQ(listed.at(fpr), (std::vector<std::string>{"Third <third@example.org>", "Many Names <" + many + ">",
                                                         "Fourth \x1b[2J <fourth@example.org>"}));
    const std::string exported = gpg({"--export"}).out;
    EXPECT_EQ(quillmar::verify::keyring_user_ids(exported), listed);

    const std::filesystem::path kbx = top_ / "kbx-all";
    std::filesystem::create_directory(kbx);
    std::filesystem::permissions(kbx, std::filesystem::perms::owner_all);
    sandbox box;
    box.write("all.pub", exported);
    ASSERT_EQ(gpg({"--batch", "--no-autostart", "--homedir", kbx.string(), "--import", box.path("all.pub").string()})
                  .status, 0);
    EXPECT_EQ(quillmar::verify::keyring_user_ids(box.read((kbx / "pubring.kbx").string())), listing(kbx.string()));

    // What the verifier reports of a signature by that key.
    sign(box, many);
    run_result json = verify(box, {"--json", "--keyring", box.path("all.pub").string(), "signed"});
    EXPECT_EQ(nlohmann::json::parse(json.out)["user_ids"],
              nlohmann::json({"Third <third@example.org>", "Many Names <" + many + ">",
                              "Fourth \x1b[2J <fourth@example.org>"}));
}

}  // namespace
}  // namespace e2e
