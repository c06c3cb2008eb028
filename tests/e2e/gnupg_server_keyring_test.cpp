// The news server's keyring recipe, examples/server-keyring.sh, run as the
// documents show it, and the keyring it makes read by quillmar-verify, gpgv
// and sqv.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gnupg_fixture.h"

namespace e2e {
namespace {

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

}  // namespace
}  // namespace e2e
