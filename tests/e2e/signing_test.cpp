// Complete runs with the stand-in signer: the signed article, the signing
// input as the signer saw it, the working files, and every way the signer
// or the output can fail.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "sandbox.h"
#include "support/test_files.h"

namespace e2e {
namespace {

using files = std::map<std::string, std::string>;
using namespace std::string_literals;

// A run that signs leaves the signed article at OUTPUT and, of its
// working files, only the lock; the article stays as it was unless it is
// OUTPUT itself.
TEST(Signing, SignsTheArticleAndRemovesTheWorkingFiles) {
    struct row {
        const char* what;
        const char* mode;
        std::string article_name, output;
        std::string signed_text; // at OUTPUT, as the program writes it
    };
    const row rows[] = {
        {"plain", "fixed", "article", "signed", written(signed_by_fixed)},
        {"OUTPUT is the article itself", "fixed", "article", "article", written(signed_by_fixed)},
        // Windows hands such paths to the program in its ANSI code page;
        // every file the run opens, the temporary output file included,
        // must use them in that form.
        {"paths with letters beyond ASCII", "fixed", "\u00e1rt\u00edcle", "\u00e9/s\u00edgned",
         written(signed_by_fixed)},
        // An armor with a second header leaves no empty continuation line.
        {"armor with two headers", "two-headers", "article", "signed",
         signed_by_pgp2(headers, signing_input, body)},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        box.write(c.article_name, article);
        const auto output_directory = std::filesystem::path(c.output).parent_path();
        if (!output_directory.empty()) std::filesystem::create_directory(box.path(output_directory.string()));
        run_result r = box.run({c.article_name, c.output}, signer_mode(c.mode));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        files after = {{"quillmar.ini", box.read("quillmar.ini")}, {"quillmar.lock", ""}};
        after[c.article_name] = article;
        after[c.output] = c.signed_text;
        EXPECT_EQ(box.files(), after);
    }
}

// A third argument on the command line neither fails the run nor reaches the signer, whose
// recorded arguments are compared in full.
TEST(Signing, SignerGetsItsArgumentsAndTheSigningInputInTheWorkingDirectory) {
    sandbox box;
    box.write_settings("0x1234ABCD");
    box.write("article", article);
    run_result r = box.run({"article", "signed", "a third argument"}, signer_mode("record"));
    EXPECT_EQ(r.status, 0);
    // The record holds one argument per line and then the directory the signer ran in. That
    // directory matters because pgp.tmp is passed as a bare name. It is compared in the form the
    // program sees, a drive Z: path under Wine.
    EXPECT_EQ(box.read("signer-args.txt"),
              "-u\n0x1234ABCD\n+verbose=0\n-sa\npgp.tmp\n" + program_path(box.dir()) + "\n");
    EXPECT_EQ(box.read("signer-saw.tmp"), written(signing_input));
    EXPECT_EQ(box.read("signed"), signed_by_pgp2(headers, signing_input, body));
}

TEST(Signing, UserIdWithShellCharactersReachesTheSignerUnchangedAndRunsNothing) {
    // In a POSIX shell the separators, backquotes and $( ) of the first value would each start a
    // touch, with ${IFS} standing for the space. The second value ends in a backslash, which would
    // escape a closing quote placed after it unless it is doubled.
    for (const std::string user_id :
         {"a@b;touch${IFS}pwned;`touch${IFS}pwned2`|$(touch${IFS}pwned3)&",
          // for cmd.exe, and for the quoting of a Windows command line
          R"(a"b\"c\\"&echo>pwned4&"%COMSPEC%^|echo>pwned5\)"}) {
        SCOPED_TRACE(user_id);
        sandbox box;
        box.write_settings(user_id);
        box.write("article", article);
        run_result r = box.run({"article", "signed"}, signer_mode("record"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(box.read("signer-args.txt"),
                  "-u\n" + user_id + "\n+verbose=0\n-sa\npgp.tmp\n" + program_path(box.dir()) + "\n");
        // The embedded commands use relative names, so if one ran in the signer's working
        // directory its file would show up in this sandbox.
        for (const char* name : {"pwned", "pwned2", "pwned3", "pwned4", "pwned5"})
            EXPECT_FALSE(box.exists(name)) << name;
    }
}

TEST(Signing, ArticleShapesAreSignedExactly) {
    struct row {
        const char* what;
        std::string article;
        std::string headers; // as they stand in the signed article
        std::string input;   // the signing input
        std::string body;
    };
    const std::string signed_lines = signing_input.substr(0, signing_input.find("\n\n") + 1);
    const std::string long_subject = "Subject: " + std::string(5000, 's') + "\n";
    std::string long_headers = headers;
    long_headers.replace(long_headers.find("Subject:"),
                         std::string("Subject: cmsg newgroup example.test\n").size(), long_subject);
    std::string long_input = signed_lines;
    long_input.replace(long_input.find("Subject:"),
                       std::string("Subject: cmsg newgroup example.test\n").size(), long_subject);
    std::string many_headers = headers;
    for (int i = 0; i < 40; ++i) many_headers += "X-Extra-" + std::to_string(i) + ": value\n";
    const std::string binary_body = "nul\0byte and \xff\xfe 8-bit\n"s + "no final line feed";
    const std::string big_body = [] {
        std::string text;
        for (int i = 0; text.size() < 5 * 1024 * 1024; ++i)
            text += "example.big." + std::to_string(i) + "\tA group of a large checkgroups.\n";
        return text;
    }();

    const row rows[] = {
        {"plain", article, headers, signing_input, body},
        {"body starts with an empty line", headers + "\n\n" + body, headers,
         signed_lines + "\n\n" + body, "\n" + body},
        {"empty body", headers + "\n", headers, signed_lines + "\n", ""},
        {"no line ends the headers", headers, headers, signed_lines + "\n", ""},
        {"last header without line feed", headers.substr(0, headers.size() - 1), headers,
         signed_lines + "\n", ""},
        {"an empty line with CR LF ends the headers", headers + "\r\n" + body, headers,
         signed_lines + "\n" + body, body},
        {"a header longer than any buffer", long_headers + "\n" + body, long_headers,
         long_input + "\n" + body, body},
        {"more header lines than a table of twenty", many_headers + "\n" + body, many_headers,
         signed_lines + "\n" + body, body},
        // NNTP ends the last line: it is signed and written with its line end.
        {"NUL and 8-bit bytes, the last line without a line end", headers + "\n" + binary_body, headers,
         signed_lines + "\n" + binary_body + "\n", binary_body + "\n"},
        {"a body of several megabytes", headers + "\n" + big_body, headers,
         signed_lines + "\n" + big_body, big_body},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        box.write("article", c.article);
        run_result r = box.run({"article", "signed"}, signer_mode("record"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(box.read("signer-saw.tmp") == written(c.input)) << "signing input differs";
        EXPECT_TRUE(box.read("signed") == signed_by_pgp2(c.headers, c.input, c.body))
            << "signed article differs";
    }
}

// An article whose header lines all end in CR LF keeps that convention in
// every line quillmar adds: X-Info, X-PGP-Sig, the signature's lines and
// the empty line before the body. One header line with a line feed alone
// and the added lines end in a line feed, as before.
TEST(Signing, AddedLinesEndAsTheHeaderLinesDo) {
    using test_support::crlf;
    // Lines that end in a line feed with no carriage return before it.
    auto bare_line_feeds = [](const std::string& text) {
        std::size_t count = 0;
        // The test for position 0 comes first so that text[at - 1] never reads before the start.
        // "a\r\nb\n" counts 1: the line feed at 2 follows a carriage return, the one at 4 does
        // not.
        for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at)
            count += at == 0 || text[at - 1] != '\r';
        return count;
    };
    // As written back: under Wine the text-mode reader and writer make every
    // line end, CR LF or not, one CR LF.
    auto as_written = [](std::string text) {
        if (!windows()) return text;
        // CR LF is first reduced to LF because written() puts a carriage return before every line
        // feed, and would turn CR LF into CR CR LF. After an erase, at stands on the line feed, so
        // the search goes on from there.
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
        return written(text);
    };
    // Swaps the first CR LF line for its original with a line feed alone. With "A: 1\nB: 2\n" the
    // find gives 4, six characters are replaced by "A: 1\n", and the result is "A: 1\nB: 2\r\n".
    const std::string mixed = crlf(headers).replace(0, crlf(headers).find("\r\n") + 2,
                                                    headers.substr(0, headers.find('\n') + 1));
    struct row {
        const char* what;
        std::string header_lines, body; // the article is these with an empty line between
        bool added_in_crlf;
    };
    const row rows[] = {
        {"CR LF throughout", crlf(headers), crlf(body), true},
        {"CR LF headers, LF body", crlf(headers), body, true},
        // Under Wine the text-mode writer ends every line in CR LF.
        {"one header line with LF alone", mixed, crlf(body), windows()},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        const std::string empty_line = c.added_in_crlf || windows() ? "\r\n" : "\n";
        box.write("article", c.header_lines + empty_line + c.body);
        run_result r = box.run({"article", "signed"}, signer_mode("record"));
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string out = box.read("signed");
        const std::string head = as_written(c.header_lines), tail = as_written(c.body);
        // This has to be an ASSERT: the substr below takes what lies between head and tail, and
        // its length means nothing unless both are really there.
        ASSERT_TRUE(out.starts_with(head) && out.ends_with(tail)) << out;
        const std::string added = out.substr(head.size(), out.size() - head.size() - tail.size());
        // The added part ends with two line ends, that of the last added line and the empty line
        // before the body.
        EXPECT_TRUE(added.starts_with("X-Info:\t") && added.ends_with(c.added_in_crlf ? "\r\n\r\n" : "\n\n"))
            << added;
        if (c.added_in_crlf)
            EXPECT_EQ(bare_line_feeds(added), 0u) << added;
        else
            EXPECT_EQ(added.find('\r'), std::string::npos) << added;
    }
}

// A signed line over 998 octets (RFC 5322's limit) is signed with a warning;
// one of exactly 998, or a long unsigned header, without.
TEST(Signing, LongSignedLinesAreSignedWithAWarning) {
    // "Subject: " takes 9 octets, so 999 gives 990 letters and a line of exactly 999 without its
    // line end. The length must be at least 9, or the unsigned subtraction wraps around.
    auto with_subject = [](std::size_t length) {
        std::string text = article;
        const std::string subject = "Subject: cmsg newgroup example.test";
        return text.replace(text.find(subject), subject.size(), "Subject: " + std::string(length - 9, 's'));
    };
    const std::string warning = "quillmar.exe: warning: line LINE of the article is longer than 998 octets, "
                                "the limit of RFC 5322; news servers may reject the article. It is signed "
                                "all the same.\n";
    auto warned = [&](const char* line) {
        std::string text = warning;
        return text.replace(text.find("LINE"), 4, line);
    };
    const std::pair<std::string, std::string> rows[] = {
        {with_subject(999), warned("4")},
        {with_subject(998), ""},
        {headers + "X-Long: " + std::string(2000, 'x') + "\n\n" + body, ""},
        {article + std::string(998, 'b') + "\r\n" + std::string(999, 'b') + "\n", warned("16")},
    };
    for (const auto& [text, err] : rows) {
        sandbox box;
        box.write_settings();
        box.write("article", text);
        run_result r = box.run({"article", "signed"}, signer_mode("fixed"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, written(err));
        EXPECT_TRUE(box.exists("signed"));
    }
}

TEST(Signing, SignerFailuresKeepTheWorkingFilesAndWriteNoArticle) {
    struct row {
        const char* mode;
        const char* out;
        bool asc_remains;
    };
    const row rows[] = {
        {"none", "quillmar.exe: could not open pgp.asc for input.\n", false},
        {"half", "quillmar.exe: pgp.asc ends before its END PGP MESSAGE line.\n", true},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.mode);
        sandbox box;
        box.write_settings();
        box.write("article", article);
        // An older output file is there beforehand, to show that a failed run neither truncates
        // nor removes it.
        box.write("signed", "an older signed article\n");
        run_result r = box.run({"article", "signed"}, signer_mode(c.mode));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written(c.out));
        EXPECT_EQ(box.read("pgp.tmp"), written(signing_input));
        EXPECT_EQ(box.exists("pgp.asc"), c.asc_remains);
        EXPECT_EQ(box.read("signed"), "an older signed article\n");
    }
}

TEST(Signing, SignerThatCannotBeStartedShowsAsMissingArmor) {
    sandbox box;
    // With no program at that path nothing writes pgp.asc, so standard output carries the same
    // message as for a signer that ran and wrote nothing.
    box.write("quillmar.ini", "pgp_path ./no-such-signer\nsender a@b\n");
    box.write("article", article);
    run_result r = box.run({"article", "signed"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: could not open pgp.asc for input.\n"));
    EXPECT_EQ(box.read("pgp.tmp"), written(signing_input));
}

// Why the signer left no pgp.asc goes to standard error, one line after the
// message; its own messages, if any, come before.
TEST(Signing, WhyTheSignerLeftNoArmorIsOnStandardError) {
    struct row {
        const char* what;
        std::string pgp_path;
        std::string program; // a copy of the stand-in under this name, or a script
        std::string script;  // the script's text, "" for a copy of the stand-in
        const char* mode;
        std::string err;
    };
    const std::string exe = windows() ? ".exe" : "";
    const std::string gpg_hint = "pgp_path names gpg itself, which does not take PGP 2's command line (it "
                                 "ended with exit status 1); name quillmar-gpg, which runs gpg, instead.\n";
    const row rows[] = {
        {"exit status", "./signer", "signer" + exe, "", "none",
         "the signer ./signer ended with exit status 1.\n"},
        {"gpg", "./gpg", "gpg" + exe, "", "none", gpg_hint},
        {"gpg2 with an extension, letter case ignored", "./GPG2" + exe, "GPG2" + exe, "", "none", gpg_hint},
        {"ended by a signal", "./signer", "signer", "#!/bin/sh\nkill -9 $$\n", "", "the signer ./signer was ended by signal 9.\n"},
        {"ended well without armor", "./signer", "signer", "#!/bin/sh\nexit 0\n", "",
         "the signer ./signer ended with exit status 0 but left no pgp.asc that could be opened.\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        if (!c.script.empty() && windows()) continue; // scripts are POSIX
        sandbox box;
        if (c.script.empty()) {
            std::filesystem::copy_file(stand_in_signer_file(), box.path(c.program));
        } else {
            box.write(c.program, c.script);
            // A script can be started by its path only with execute permission, which is set here
            // explicitly.
            std::filesystem::permissions(box.path(c.program), std::filesystem::perms(0755));
        }
        box.write("quillmar.ini", "pgp_path " + c.pgp_path + "\nsender a@b\n");
        box.write("article", article);
        run_result r = box.run({"article", "signed"}, signer_mode(c.mode));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: could not open pgp.asc for input.\n"));
        EXPECT_EQ(r.err, written("quillmar.exe: " + c.err));
    }
}

TEST(Signing, StaleArmorFromAnEarlierRunIsNeverUsed) {
    sandbox box;
    box.write_settings();
    box.write("article", article);
    // This armor is complete, so if it were taken the run would succeed with a signature that the
    // current signer never made. The message expected below shows that it is gone by the time the
    // run looks for pgp.asc.
    box.write("pgp.asc", std::string(stand_in::fixed_armor));
    run_result r = box.run({"article", "signed"}, signer_mode("none"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: could not open pgp.asc for input.\n"));
    EXPECT_FALSE(box.exists("signed"));
}

TEST(Signing, FailureToDeletePgpTmpIsExitStatusMinusOne) {
    sandbox box;
    box.write_settings();
    box.write("article", article);
    run_result r = box.run({"article", "signed"}, signer_mode("remove-input"));
    // An exit status keeps only the low eight bits, so -1 is seen as 255. By then the signed
    // article is complete, and pgp.asc is removed even though deleting pgp.tmp failed.
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(box.read("signed"), signed_by_pgp2(headers, signing_input, body));
    EXPECT_FALSE(box.exists("pgp.asc"));
}

}  // namespace
}  // namespace e2e
