// Signing with the real GnuPG through quillmar-gpg, and checking the result
// as news servers do: the detached signature and the signed text rebuilt from
// the signed article alone, checked by gpgv and by Sequoia's sqv (where it is
// installed), and by quillmar-verify. The keys live in a GnuPG home made for
// this test program, whose agent is stopped at the end.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures.h"
#include "platform/temporary.h"
#include "sandbox.h"
#include "support/test_files.h"
#include "verify/gpg_run.h"
#include "verify/openpgp_packets.h"

namespace e2e {
namespace {

const std::string admin = "admin@example.org";         // signs, and is in every keyring
const std::string rsa_admin = "rsa-admin@example.org"; // signs with RSA, in the servers' keyring
const std::string other = "other@elsewhere.test";      // signs, but is not in any keyring
const std::string names = "Subject,Control,Message-ID,Date,From,Sender";

using test_support::read_file;

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    for (std::string_view dirs = path ? path : ""; !dirs.empty();) {
        std::string_view dir = dirs.substr(0, dirs.find(':'));
        dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
        if (access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

using test_support::crlf;

// The detached signature and the signed text, rebuilt from a signed article
// as a news server rebuilds them, written here on their own and not with any
// of quillmar's code. The header block ends at the first empty line; a line
// that begins with a blank continues the field before it; a field's name is
// the text before its first colon, compared without letter case and blanks
// before the colon; its value is what follows the colon and one space. The
// X-PGP-Sig field gives the version, the names and (its continuation lines,
// without their blanks) the armor lines; the text is "X-Signed-Headers: "
// and the names, "Name: value" for the first field of each name, an empty
// line and the body.
struct server_copy {
    std::string signature, text;
    std::size_t sig_header_lines = 0; // X-PGP-Sig and its continuation lines
};

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

server_copy rebuilt_by_server(const std::string& signed_article) {
    const std::size_t end = signed_article.find("\n\n");
    struct field {
        std::string name;                // lower case, blanks before the colon dropped
        std::vector<std::string> lines;  // without line feeds
    };
    std::vector<field> fields;
    for (std::size_t pos = 0; pos <= end;) {
        const std::size_t next = signed_article.find('\n', pos);
        const std::string line = signed_article.substr(pos, next - pos);
        pos = next + 1;
        if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
            fields.back().lines.push_back(line);
            continue;
        }
        std::string name = line.substr(0, line.find(':'));
        name = name.substr(0, name.find_last_not_of(" \t") + 1);
        fields.push_back({line.find(':') == std::string::npos ? "" : lower(name), {line}});
    }
    auto value_of = [](const field& f) {
        std::string value = f.lines[0].substr(f.lines[0].find(':') + 1);
        if (value.starts_with(' ')) value.erase(0, 1);
        for (std::size_t i = 1; i < f.lines.size(); ++i) value += "\n" + f.lines[i];
        return value;
    };
    const field* sig = nullptr;
    for (const field& f : fields)
        if (f.name == "x-pgp-sig" && !sig) sig = &f;
    if (!sig) return {};
    const std::string first = sig->lines[0].substr(sig->lines[0].find(':') + 1);
    const std::size_t version_at = first.find_first_not_of(" \t");
    const std::size_t names_at = first.find_first_not_of(" \t", first.find_first_of(" \t", version_at));
    const std::string version = first.substr(version_at, first.find_first_of(" \t", version_at) - version_at);
    const std::string signed_names = first.substr(names_at, first.find_last_not_of(" \t") + 1 - names_at);

    server_copy copy;
    copy.signature = "-----BEGIN PGP SIGNATURE-----\nVersion: " + version + "\n\n";
    copy.sig_header_lines = sig->lines.size();
    for (std::size_t i = 1; i < sig->lines.size(); ++i) {
        const std::string& line = sig->lines[i];
        const std::size_t from = line.find_first_not_of(" \t");
        if (from != std::string::npos) copy.signature += line.substr(from, line.find_last_not_of(" \t") + 1 - from) + "\n";
    }
    copy.signature += "-----END PGP SIGNATURE-----\n";

    copy.text = "X-Signed-Headers: " + signed_names + "\n";
    for (std::size_t pos = 0; pos <= signed_names.size();) {
        const std::size_t comma = std::min(signed_names.find(',', pos), signed_names.size());
        const std::string name = signed_names.substr(pos, comma - pos);
        for (const field& f : fields)
            if (f.name == lower(name)) {
                copy.text += name + ": " + value_of(f) + "\n";
                break;
            }
        pos = comma + 1;
    }
    copy.text += "\n" + signed_article.substr(end + 2);
    return copy;
}

// The data lines of an armor that gpg wrote, each after a tab: X-PGP-Sig's
// continuation lines.
std::string continuation_lines(const std::string& armor) {
    std::string lines;
    std::size_t pos = armor.find("\n\n") + 2;
    for (std::size_t next; !armor.substr(pos).starts_with("-----END"); pos = next) {
        next = armor.find('\n', pos) + 1;
        lines += "\t" + armor.substr(pos, next - pos);
    }
    return lines;
}

// A control message whose body has what text signatures must keep exactly:
// lines that begin with "-", "From " and ".", trailing blanks and tabs, and
// 8-bit bytes.
const std::string awkward_body = "-- \n"
                                 "-dash first\n"
                                 "From the start of a line\n"
                                 ".\n"
                                 "..two dots\n"
                                 "trailing blanks   \n"
                                 "trailing tab\t\n"
                                 " \t\n"
                                 "8-bit: \xE9t\xE9 \xFF\x80 \xC3\xA9\n";

class GnuPG : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The agent's socket lives in the home, whose path must stay short.
        top_dir_ = std::make_unique<quillmar::platform::temporary_directory>("qmg.", "/tmp");
        ASSERT_TRUE(top_dir_->made());
        top_ = top_dir_->path();
        std::filesystem::create_directory(top_ / "home");
        std::filesystem::permissions(top_ / "home", std::filesystem::perms::owner_all);
        setenv("GNUPGHOME", (top_ / "home").c_str(), 1);

        for (const std::string& user : {"Hierarchy Admin <" + admin + ">", "Someone Else <" + other + ">"})
            ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-gen-key", user, "ed25519", "sign", "never"})
                          .status, 0);
        ASSERT_EQ(gpg({"--batch", "--passphrase", "", "--quick-gen-key", "RSA Admin <" + rsa_admin + ">",
                       "rsa3072", "sign", "never"})
                      .status, 0);
        run_result exported = gpg({"--export", admin});
        ASSERT_EQ(exported.status, 0);
        keyring_ = (top_ / "admin.pub").string();
        sandbox().write(keyring_, exported.out);
        run_result armored = gpg({"--armor", "--export", admin});
        ASSERT_EQ(armored.status, 0);
        armored_keyring_ = (top_ / "admin.asc").string();
        sandbox().write(armored_keyring_, armored.out);
        run_result both = gpg({"--export", admin, rsa_admin});
        ASSERT_EQ(both.status, 0);
        servers_keyring_ = (top_ / "servers.pub").string();
        sandbox().write(servers_keyring_, both.out);
        // A keybox, as gpg keeps its public keys in a home of its own.
        std::filesystem::create_directory(top_ / "kbx");
        std::filesystem::permissions(top_ / "kbx", std::filesystem::perms::owner_all);
        ASSERT_EQ(gpg({"--batch", "--no-autostart", "--homedir", (top_ / "kbx").string(), "--import",
                       keyring_}).status, 0);
        keybox_ = (top_ / "kbx" / "pubring.kbx").string();
        ASSERT_TRUE(std::filesystem::exists(keybox_));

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

    // quillmar run in `box` on `text` with quillmar-gpg as the signer and
    // `user` as the sender, writing "signed".
    static run_result run_signing(const sandbox& box, const std::string& user, const std::string& text = article) {
        box.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + user + "\n");
        box.write("article", text);
        return box.run({"article", "signed"});
    }

    // Signs e2e::article in `box` as `user`; "signed" holds the result.
    static void sign(const sandbox& box, const std::string& user, const std::string& text = article) {
        run_result run = run_signing(box, user, text);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        ASSERT_EQ(run.out, "");
    }

    static run_result verify(const sandbox& box, std::vector<std::string> args) {
        return box.run(args, program(QUILLMAR_VERIFY));
    }

    static run_result verify_with_keyring(const sandbox& box, const std::string& name) {
        return verify(box, {"--keyring", keyring_, name});
    }

    static std::string good_from(const std::string& name, const std::string& user) {
        return "quillmar-verify: good signature by key " + fingerprint(user) + ", \"" + name + " <" + user + ">\"\n";
    }
    static std::string good_from_admin() { return good_from("Hierarchy Admin", admin); }

    static std::string bad_from_admin() {
        return "quillmar-verify: bad signature by key " + fingerprint(admin) + ", \"Hierarchy Admin <" + admin +
               ">\"\n";
    }

    // The exit statuses of gpgv and sqv checking the detached signature
    // `sig` against the text `text`, files in `box`, with the servers'
    // keyring; sqv's is -1 where it is not installed.
    struct server_verdicts {
        int gpgv = -1, sqv = -1;
    };
    static server_verdicts servers_check(const sandbox& box, const std::string& sig, const std::string& text) {
        server_verdicts v;
        v.gpgv = box.run({"--keyring", servers_keyring_, sig, text}, program("gpgv")).status;
        if (on_path("sqv")) v.sqv = box.run({"--keyring", servers_keyring_, sig, text}, program("sqv")).status;
        return v;
    }

    // The rule between quillmar-verify's verdict `run` on `article` and the
    // servers' on the files the test rebuilds from it: when quillmar-verify
    // says good, gpgv and sqv accept them; when gpgv rejects them,
    // quillmar-verify does not say good.
    static void expect_servers_agree(const sandbox& box, const std::string& article, const run_result& run,
                                     const std::string& keyring = "") {
        const server_copy copy = rebuilt_by_server(article);
        if (copy.signature.empty()) return; // no X-PGP-Sig: nothing for a server to check
        box.write("server-sig.asc", copy.signature);
        box.write("server-text", copy.text);
        server_verdicts v;
        const std::string keys = keyring.empty() ? servers_keyring_ : keyring;
        v.gpgv = box.run({"--keyring", keys, "server-sig.asc", "server-text"}, program("gpgv")).status;
        if (on_path("sqv"))
            v.sqv = box.run({"--keyring", keys, "server-sig.asc", "server-text"}, program("sqv")).status;
        if (run.status == 0) {
            EXPECT_EQ(v.gpgv, 0) << "quillmar-verify says good, gpgv rejects: " << run.out;
            if (on_path("sqv")) {
                EXPECT_EQ(v.sqv, 0) << "quillmar-verify says good, sqv rejects: " << run.out;
            }
        }
        if (v.gpgv != 0) {
            EXPECT_NE(run.status, 0) << "gpgv rejects, quillmar-verify says good";
        }
    }

    // gpg's armor of `text` signed by `user`, detached or as a signed message.
    static std::string gpg_signature(const std::string& user, const std::string& text, const char* how) {
        sandbox box;
        box.write("text", text);
        EXPECT_EQ(gpg({"--batch", "--yes", "--armor", "--textmode", "--local-user", "<" + user + ">",
                       "--output", box.path("text.asc").string(), how, box.path("text").string()})
                      .status,
                  0);
        return box.read("text.asc");
    }

    // `text`'s header lines with X-PGP-Sig (the version, `signed_names` and
    // the lines of `armor`) after them, then the empty line and `body`.
    static std::string article_signed_by(const std::string& article_headers, const std::string& signed_names,
                                         const std::string& armor, const std::string& article_body) {
        return article_headers + "X-PGP-Sig: " + version_ + " " + signed_names + "\n" +
               continuation_lines(armor) + "\n" + article_body;
    }

    static inline std::unique_ptr<quillmar::platform::temporary_directory> top_dir_;
    static inline std::filesystem::path top_;
    static inline std::string keyring_, armored_keyring_, servers_keyring_, keybox_, version_;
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
         "quillmar-verify: cannot open file a: No such file or directory.\n"
         "quillmar-verify: cannot open file b: No such file or directory.\n"},
        {{"--keyring", "k", "--homedir", "h", "plain"}, 2, "", misuse("--homedir and --keyring exclude each other")},
        {{"--keyring"}, 2, "", misuse("--keyring needs a value")},
        {{"--keyring=", "plain"}, 2, "", misuse("--keyring needs a value that is not empty")},
        {{"--verbose", "plain"}, 2, "", misuse("unknown option --verbose")},
        {{"-V"}, 2, "", misuse("unknown option -V")},
        {{"plain", "--version"}, 2, "", misuse("unknown option --version")},
        {{"--inn", "-x", "plain"}, 255, "", misuse("unknown option -x")},
        {{"--inn", "plain", "plain"}, 255, "", misuse("--inn takes one article")},
        {{"plain"}, 1, "quillmar-verify: no X-PGP-Sig header\n", ""},
        {{"absent"}, 1, "", "quillmar-verify: cannot open file absent: No such file or directory.\n"},
        {{"."}, 1, "", "quillmar-verify: cannot open file .: it is a directory.\n"},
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
    EXPECT_EQ(missing_keyring.err, "quillmar-verify: cannot open keyring absent.pub: No such file or directory.\n");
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

std::string read_example(const std::string& name) {
    return read_file(std::filesystem::path(EXAMPLES_DIR) / name);
}

TEST_F(GnuPG, ServersAcceptWhatIsSignedWithEd25519AndRsaKeys) {
    struct key {
        std::string user, name;
    };
    const key keys[] = {{admin, "Hierarchy Admin"}, {rsa_admin, "RSA Admin"}};
    struct control_message {
        const char* what;
        std::string text;
    };
    const control_message messages[] = {
        {"newgroup example", read_example("newgroup.article")},
        {"rmgroup example", read_example("rmgroup.article")},
        {"checkgroups example", read_example("checkgroups.article")},
        {"awkward body", headers + "\n" + awkward_body},
    };
    const bool have_sqv = on_path("sqv");
    for (const key& k : keys)
        for (const control_message& m : messages) {
            SCOPED_TRACE(k.user + ", " + m.what);
            sandbox box;
            sign(box, k.user, m.text);
            const std::string signed_article = box.read("signed");
            const server_copy copy = rebuilt_by_server(signed_article);
            // A detached signature: a few lines, whatever the size of the article.
            EXPECT_GE(copy.sig_header_lines, 3u);
            EXPECT_LE(copy.sig_header_lines, 12u);
            EXPECT_TRUE(copy.text.ends_with(m.text.substr(m.text.find("\n\n") + 2)));

            box.write("sig.asc", copy.signature);
            box.write("text", copy.text);
            box.write("text-crlf", crlf(copy.text));
            std::string changed = copy.text;
            changed[changed.find("Control: ") + 9] ^= 0x20;
            box.write("changed", changed);
            for (const char* text : {"text", "text-crlf"}) {
                server_verdicts v = servers_check(box, "sig.asc", text);
                EXPECT_EQ(v.gpgv, 0) << text;
                if (have_sqv) {
                    EXPECT_EQ(v.sqv, 0) << text;
                }
            }
            server_verdicts tampered = servers_check(box, "sig.asc", "changed");
            EXPECT_NE(tampered.gpgv, 0);
            if (have_sqv) {
                EXPECT_NE(tampered.sqv, 0);
            }

            run_result verdict = verify(box, {"--keyring", servers_keyring_, "signed"});
            EXPECT_EQ(verdict.out, good_from(k.name, k.user));
            EXPECT_EQ(verdict.status, 0);
        }
    if (!have_sqv) GTEST_SKIP() << "sqv is not installed: only gpgv checked the signatures";
}

// What quillmar-control composes passes its own check, signs, and verifies
// from the signed article alone with gpgv, sqv and quillmar-verify.
TEST_F(GnuPG, ComposedArticlesSignAndVerify) {
    const std::vector<std::vector<std::string>> commands = {
        {"newgroup", "larkspur.gardens.alpine", "moderated", "--description", "Alpine plants."},
        {"rmgroup", "larkspur.old"},
        {"checkgroups", "list", "--scope", "larkspur", "--newsgroups", "larkspur.config", "--serial", "7"},
    };
    const bool have_sqv = on_path("sqv");
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        sandbox box;
        box.write("list", "larkspur.gardens\tGardens.\nlarkspur.config\tThe hierarchy. (Moderated)\n");
        std::vector<std::string> args = command;
        args.insert(args.end(), {"--from", admin, "-o", "article"});
        run_result composed = box.run(args, program(QUILLMAR_CONTROL));
        ASSERT_EQ(composed.status, 0) << composed.err;
        run_result checked = box.run({"check", "article"}, program(QUILLMAR_CONTROL));
        EXPECT_EQ(checked.out, "");
        EXPECT_EQ(checked.status, 0);

        sign(box, admin, box.read("article"));
        // check passes what quillmar signed, with a note that it is signed.
        run_result signed_check = box.run({"check", "signed"}, program(QUILLMAR_CONTROL));
        EXPECT_EQ(signed_check.status, 0) << signed_check.out;
        EXPECT_EQ(signed_check.out.find(": error:"), std::string::npos) << signed_check.out;
        EXPECT_NE(signed_check.out.find("signed:12: note: the article is signed (X-PGP-Sig)"), std::string::npos)
            << signed_check.out;
        const server_copy copy = rebuilt_by_server(box.read("signed"));
        box.write("sig.asc", copy.signature);
        box.write("text", copy.text);
        server_verdicts v = servers_check(box, "sig.asc", "text");
        EXPECT_EQ(v.gpgv, 0);
        if (have_sqv) {
            EXPECT_EQ(v.sqv, 0);
        }
        run_result verdict = verify_with_keyring(box, "signed");
        EXPECT_EQ(verdict.out, good_from_admin());
        EXPECT_EQ(verdict.status, 0);
    }
    if (!have_sqv) GTEST_SKIP() << "sqv is not installed: only gpgv checked the signatures";
}

TEST_F(GnuPG, ASigningInputWrittenOnWindowsVerifiesAgainstItsLFRebuild) {
    sandbox box;
    box.write("pgp.tmp", crlf(signing_input));
    run_result run = box.run({"-u", admin, "+verbose=0", "-sa", "pgp.tmp"}, program(QUILLMAR_GPG));
    ASSERT_EQ(run.status, 0);
    std::string armor = box.read("pgp.asc");
    ASSERT_TRUE(armor.starts_with("-----BEGIN PGP MESSAGE-----\n"));
    ASSERT_TRUE(armor.ends_with("\n-----END PGP MESSAGE-----\n"));
    armor = "-----BEGIN PGP SIGNATURE-----\n" + armor.substr(28, armor.size() - 28 - 26) +
            "-----END PGP SIGNATURE-----\n";
    box.write("sig.asc", armor);
    box.write("text", signing_input);
    server_verdicts v = servers_check(box, "sig.asc", "text");
    EXPECT_EQ(v.gpgv, 0);
    if (!on_path("sqv")) GTEST_SKIP() << "sqv is not installed";
    EXPECT_EQ(v.sqv, 0);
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

// quillmar-gpg signs with SHA-256 whatever gpg.conf prefers: sqv, which
// rejects SHA-1, accepts the result.
TEST_F(GnuPG, Sha1InGpgConfStillGivesASha256SignatureThatSqvAccepts) {
    const std::filesystem::path conf = top_ / "home" / "gpg.conf";
    sandbox().write(conf.string(), "digest-algo SHA1\npersonal-digest-preferences SHA1\n");
    sandbox box;
    box.write("quillmar.ini", "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender " + admin + "\n");
    box.write("article", article);
    run_result run = box.run({"article", "signed"});
    std::filesystem::remove(conf);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const server_copy copy = rebuilt_by_server(box.read("signed"));
    box.write("sig.asc", copy.signature);
    box.write("text", copy.text);
    // Digest algorithm 8 is SHA-256.
    EXPECT_NE(gpg({"--list-packets", box.path("sig.asc").string()}).out.find("digest algo 8,"), std::string::npos);
    const server_verdicts v = servers_check(box, "sig.asc", "text");
    EXPECT_EQ(v.gpgv, 0);
    run_result verdict = verify_with_keyring(box, "signed");
    EXPECT_EQ(verdict.out, good_from_admin());
    expect_servers_agree(box, box.read("signed"), verdict);
    if (!on_path("sqv")) GTEST_SKIP() << "sqv is not installed";
    EXPECT_EQ(v.sqv, 0);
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

// A signer other than quillmar-gpg may write a version of several words, or
// another header, on the armor's second line: X-PGP-Sig gets one word and
// the article verifies.
TEST_F(GnuPG, AVersionOfSeveralWordsOrACommentLineGivesOneWord) {
    const std::pair<std::string, std::string> rows[] = {
        {"Version: GnuPG v2 (GNU/Linux)", "GnuPG-v2-(GNU/Linux)"},
        {"Comment: made by hand", "made-by-hand"},
    };
    for (const auto& [line, word] : rows) {
        SCOPED_TRACE(line);
        sandbox box;
        box.write("signer", "#!/bin/sh\n" + std::string(QUILLMAR_GPG) + " \"$@\" || exit $?\n"
                            "sed -i '2s|.*|" + line + "|' pgp.asc\n");
        std::filesystem::permissions(box.path("signer"), std::filesystem::perms::owner_all);
        box.write("quillmar.ini", "pgp_path " + box.path("signer").string() + "\nsender " + admin + "\n");
        box.write("article", article);
        run_result run = box.run({"article", "signed"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const std::string signed_article = box.read("signed");
        EXPECT_NE(signed_article.find("\nX-PGP-Sig: " + word + " " + names + "\n"), std::string::npos)
            << signed_article;
        run_result verdict = verify_with_keyring(box, "signed");
        EXPECT_EQ(verdict.out, good_from_admin());
        EXPECT_EQ(verdict.status, 0);
        expect_servers_agree(box, signed_article, verdict);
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

// quillmar-verify run on the file `input` of `box` given on standard input,
// as INN's control handler gives it the article.
run_result verify_input(const sandbox& box, const std::vector<std::string>& args, const std::string& input,
                        const run_options& options = {}) {
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"" + input + "\"", QUILLMAR_VERIFY};
    command.insert(command.end(), args.begin(), args.end());
    return box.run_command(command, options);
}

// e2e::article acting by `control`, with `article_body` instead of its body.
std::string control_article(const std::string& control, const std::string& article_body = body) {
    std::string text = headers;
    for (const char* name : {"Subject: cmsg ", "Control: "}) {
        const std::size_t at = text.find(name) + std::string(name).size();
        text.replace(at, text.find('\n', at) - at, control);
    }
    return text + "\n" + article_body;
}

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
    EXPECT_EQ(run.err, "quillmar-verify: cannot open file absent: No such file or directory.\n");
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
                       "key's user ids\nquillmar-verify: cannot open file absent: No such file or directory.\n");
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

// NNTP ends the last line of every article: a body whose last line has no
// line end is signed with the one servers receive it with, and the article
// written with it; quillmar-verify, gpgv and sqv judge it good as a server
// receives it, with or without that line end in the file.
TEST_F(GnuPG, ABodyWithoutItsLastLineEndIsSignedAsServersReceiveIt) {
    sandbox box;
    const std::string unended = article.substr(0, article.size() - 1);
    ASSERT_NE(unended.back(), '\n');
    sign(box, admin, unended);
    run_result check = box.run({"check", "article"}, program(QUILLMAR_CONTROL));
    EXPECT_NE(check.out.find("article:14: warning: the body does not end with a line end; quillmar adds it\n"),
              std::string::npos) << check.out;
    const std::string signed_article = box.read("signed");
    EXPECT_TRUE(signed_article.ends_with(body)) << "the body is written with its last line end";
    EXPECT_EQ(signed_article.substr(0, headers.size()), headers);

    run_result verdict = verify(box, {"--keyring", keyring_, "--export", "out", "signed"});
    EXPECT_EQ(verdict.out, good_from_admin());
    EXPECT_EQ(verdict.status, 0);
    EXPECT_EQ(box.read("out/signed-text"), signing_input);
    const server_verdicts exported = servers_check(box, "out/signature.asc", "out/signed-text");
    EXPECT_EQ(exported.gpgv, 0);
    if (on_path("sqv")) {
        EXPECT_EQ(exported.sqv, 0);
    }
    expect_servers_agree(box, signed_article, verdict);

    // The same article without its last line end in the file: received the same.
    box.write("unended", signed_article.substr(0, signed_article.size() - 1));
    run_result same = verify_input(box, {"--inn", "--keyring", keyring_}, "unended");
    EXPECT_EQ(same.out, "Hierarchy Admin <" + admin + ">\n");
    EXPECT_EQ(same.status, 0);
    // An article whose signature covers the last line without its line end
    // fails on every server, and so here.
    std::string unended_input = signing_input;
    unended_input.pop_back();
    box.write("signed-unended", article_signed_by(headers, names, gpg_signature(admin, unended_input, "--detach-sign"),
                                                  body.substr(0, body.size() - 1)));
    EXPECT_EQ(verify(box, {"--keyring", keyring_, "signed-unended"}).out, bad_from_admin());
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

// The keyring recipe for news servers (examples/server-keyring.sh, which
// doc/news-servers.md runs as written): a plain keyring, the keys as gpg
// --export writes them, that quillmar-verify, gpgv and sqv all read; no GnuPG
// home of the news account made and nothing left in the temporary
// directory; a hierarchy's key replaced or removed by its file; and a file
// that is no public key refused with the keyring left as it was.
TEST_F(GnuPG, TheServerKeyringRecipeMakesAKeyringEveryVerifierReads) {
    namespace fs = std::filesystem;
    sandbox box;
    for (const char* dir : {"keys", "news-home", "tmp"}) fs::create_directory(box.path(dir));
    const auto armored = [](const std::string& user) { return gpg({"--armor", "--export", user}).out; };
    const auto binary = [](const std::string& user) { return gpg({"--export", user}).out; };
    box.write("keys/larkspur.asc", armored(admin));
    box.write("keys/comp.asc", armored(rsa_admin));
    run_options as_news;
    as_news.program = "sh";
    as_news.unset = {"GNUPGHOME"};
    as_news.env = {{"HOME", box.path("news-home").string()}, {"TMPDIR", box.path("tmp").string()}};
    const std::vector<std::string> recipe = {SERVER_KEYRING, "keys", "control.gpg"};
    const auto grouped = [](const std::string& fpr) {
        std::string words;
        for (std::size_t i = 0; i < fpr.size(); i += 4) words += (i == 20 ? "  " : i ? " " : "") + fpr.substr(i, 4);
        return words;
    };
    const auto make = [&](const std::string& expected_keyring) {
        const run_result made = box.run(recipe, as_news);
        EXPECT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err, "");
        EXPECT_EQ(box.read("control.gpg"), expected_keyring);
        EXPECT_TRUE(fs::is_empty(box.path("news-home"))) << "a GnuPG home was made for the news account";
        EXPECT_TRUE(fs::is_empty(box.path("tmp"))) << "the throwaway home was left";
        EXPECT_FALSE(fs::exists(box.path("control.gpg.new")));
        return made.out;
    };
    // A newgroup signed by the larkspur key, judged with the keyring made,
    // which does or does not hold that key.
    const auto servers_judge = [&](bool holds_the_signer) {
        sign(box, admin, control_article("newgroup larkspur.gardens"));
        const run_result verdict = verify(box, {"--keyring", "control.gpg", "--export", "rebuilt", "signed"});
        EXPECT_EQ(verdict.status, holds_the_signer ? 0 : 1) << verdict.out << verdict.err;
        if (holds_the_signer) {
            EXPECT_EQ(verdict.out, good_from_admin());
        }
        const std::vector<std::string> check = {"--keyring", "./control.gpg", "rebuilt/signature.asc",
                                                "rebuilt/signed-text"};
        EXPECT_EQ(box.run(check, program("gpgv")).status == 0, holds_the_signer);
        if (on_path("sqv")) {
            EXPECT_EQ(box.run(check, program("sqv")).status == 0, holds_the_signer);
        }
    };

    // Files in name order: comp.asc, then larkspur.asc.
    const std::string listing = make(binary(rsa_admin) + binary(admin));
    for (const std::string& user : {admin, rsa_admin})
        EXPECT_NE(listing.find(grouped(fingerprint(user))), std::string::npos) << listing;
    servers_judge(true);

    // The comp hierarchy's key replaced by another.
    box.write("keys/comp.asc", armored(other));
    make(binary(other) + binary(admin));
    servers_judge(true);
    // The larkspur hierarchy's key removed.
    fs::remove(box.path("keys/larkspur.asc"));
    make(binary(other));
    servers_judge(false);

    const std::string kept = box.read("control.gpg");
    const run_result secret =
        gpg({"--batch", "--pinentry-mode", "loopback", "--passphrase", "", "--armor", "--export-secret-keys", admin});
    ASSERT_EQ(secret.status, 0);
    struct refusal {
        const char* what;
        std::string file, err; // the end of standard error, after gpg's own messages
    };
    const refusal refusals[] = {
        {"not an armored key", "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nnot base64!\n-----END PGP PUBLIC KEY BLOCK-----\n",
         "server-keyring.sh: keys/bad.asc is not an armored key file\n"},
        {"a secret key", secret.out, "server-keyring.sh: keys/bad.asc holds no public key, or a secret one\n"},
        {"a signature", gpg_signature(admin, "text\n", "--detach-sign"),
         "server-keyring.sh: keys/bad.asc holds no public key, or a secret one\n"},
    };
    for (const refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        box.write("keys/bad.asc", r.file);
        const run_result refused = box.run(recipe, as_news);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_TRUE(refused.err.ends_with(r.err)) << refused.err;
        EXPECT_EQ(box.read("control.gpg"), kept);
        EXPECT_FALSE(fs::exists(box.path("control.gpg.new")));
        EXPECT_TRUE(fs::is_empty(box.path("tmp")));
        EXPECT_TRUE(fs::is_empty(box.path("news-home")));
    }
    fs::remove(box.path("keys/bad.asc"));
    fs::remove(box.path("keys/comp.asc"));
    const run_result none = box.run(recipe, as_news);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "server-keyring.sh: no .asc file in keys\n");
    EXPECT_EQ(box.read("control.gpg"), kept);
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
