// Signing with the real GnuPG through quillmar-gpg, and checking the result
// as news servers do: the detached signature and the signed text rebuilt from
// the signed article alone, checked by gpgv and by Sequoia's sqv (where it is
// installed), and by quillmar-verify. The keys live in a GnuPG home made for
// this test program, whose agent is stopped at the end.
//
// This header holds what the tests of each program share: the keys' users,
// the fixture that makes the keys once for the test program, and the news
// server's rebuild of a signed article; gnupg_fixture.cpp defines the
// helpers, and each gnupg_*_test.cpp holds the tests of one program.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/temporary.h"
#include "sandbox.h"
#include "support/test_files.h"

namespace e2e {

inline const std::string admin = "admin@example.org";         // signs, and is in every keyring
inline const std::string rsa_admin = "rsa-admin@example.org"; // signs with RSA, in the servers' keyring
inline const std::string other = "other@elsewhere.test";      // signs, but is not in any keyring
inline const std::string names = "Subject,Control,Message-ID,Date,From,Sender";

using test_support::read_file;

// Whether `program` is an executable file in a directory of PATH.
bool on_path(const std::string& program);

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

server_copy rebuilt_by_server(const std::string& signed_article);

// The data lines of an armor that gpg wrote, each after a tab: X-PGP-Sig's
// continuation lines.
std::string continuation_lines(const std::string& armor);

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

// The text of the example `name` (examples/).
std::string read_example(const std::string& name);

// quillmar-verify run on the file `input` of `box` given on standard input,
// as INN's control handler gives it the article.
run_result verify_input(const sandbox& box, const std::vector<std::string>& args, const std::string& input,
                        const run_options& options = {});

// e2e::article acting by `control`, with `article_body` instead of its body.
std::string control_article(const std::string& control, const std::string& article_body = body);

}  // namespace e2e
