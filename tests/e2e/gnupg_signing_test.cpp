// quillmar signing with the real GnuPG through quillmar-gpg, and what news
// servers say of the result: the detached signature and the signed text
// rebuilt from the signed article alone, checked by gpgv, by Sequoia's sqv
// (where it is installed) and by quillmar-verify.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gnupg_fixture.h"

namespace e2e {
namespace {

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

}  // namespace
}  // namespace e2e
