// The run up to the signer: arguments, the article, the signed headers, the
// settings and the signing input.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "sandbox.h"

namespace e2e {
namespace {

using files = std::map<std::string, std::string>;

// Both argument lists fall short of the two required names. The second one names an article that
// does exist, so the refusal rests on the argument count and not on a file that cannot be opened.
TEST(Run, FewerThanTwoArgumentsPrintsUsageAndTouchesNothing) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"article"}}) {
        sandbox box;
        box.write("article", article);
        run_result r = box.run(args);
        EXPECT_EQ(r.status, 1);
        // The message is expected on standard output. written() turns line feeds into CR LF when
        // the Windows program is under test, so one literal serves both builds; the "quillmar.exe"
        // prefix is the same on either platform.
        EXPECT_EQ(r.out, written("quillmar.exe: usage: quillmar article output\n"));
        // files() reads back each regular file under the sandbox, so comparing the whole map
        // catches a stray new file as well as a changed article. The captured output lies in a
        // separate directory and does not show up here.
        EXPECT_EQ(box.files(), (files{{"article", article}}));
    }
}

// The sandbox stays empty, without a quillmar.ini. The complaint about the article therefore also
// fixes the order: the article is opened before missing settings are reported.
TEST(Run, MissingArticleIsReportedEvenWithoutSettings) {
    sandbox box;
    run_result r = box.run({"no-such-article", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: cannot open file no-such-article for input.\n"));
    EXPECT_EQ(box.files(), files{});
}

TEST(Run, HelpAndVersionOnlyAsTheOnlyArgument) {
    sandbox box;
    box.write("article", article);
    run_result help = box.run({"--help"});
    EXPECT_EQ(help.status, 0);
    // The usage line must come first and is compared exactly. The rest of the help text may change
    // freely as long as it still mentions quillmar.ini, which the next check looks for.
    EXPECT_TRUE(help.out.starts_with(written("usage: quillmar article output\n"))) << help.out;
    EXPECT_NE(help.out.find("quillmar.ini"), std::string::npos) << help.out;
    run_result version = box.run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, written("quillmar 1.0.0\n"));
    // With two arguments they are an article's and an output's names.
    run_result as_article = box.run({"--help", "out"});
    // No file called --help exists here, so a message about opening it proves that the word was
    // taken as an article name. The file check below also shows that "out" was not created by the
    // failed run.
    EXPECT_EQ(as_article.status, 1);
    EXPECT_EQ(as_article.out, written("quillmar.exe: cannot open file --help for input.\n"));
    EXPECT_EQ(box.files(), (files{{"article", article}}));
}

// The report is split over two streams: standard output carries the count, and standard error
// names the missing headers in signing order, followed by any near misses found in the article.
// Each row checks both texts in full.
TEST(Run, MissingSignedHeadersAreCountedAndStopTheRun) {
    // The parenthesis is left open on purpose. A row closes it with ")\n" at once, or first adds
    // "; the article has ..." when the article holds a misspelt form of the header.
    const std::string why = " (names are matched exactly, letter case included, with the colon "
                            "right after the name";
    struct row {
        const char* what;
        std::string article;
        const char* out;
        std::string err;
    };
    // Callers pass the line with its line feed; without it an empty line would stay behind and end
    // the header block early. If the text is not in the article, find() gives npos and erase()
    // throws, so a changed fixture fails loudly instead of testing an unchanged article.
    auto without = [](const std::string& line) {
        std::string text = article;
        text.erase(text.find(line), line.size());
        return text;
    };
    const row rows[] = {
        {"no Sender", without("Sender: admin@example.org\n"),
         "quillmar.exe: 1 header(s) not found.\n", "quillmar.exe: not found: Sender" + why + ")\n"},
        {"Message-Id spelled with a lowercase d",
         std::string(article).replace(article.find("Message-ID"), 10, "Message-Id"),
         "quillmar.exe: 1 header(s) not found.\n",
         "quillmar.exe: not found: Message-ID" + why + "; the article has \"Message-Id:\")\n"},
        {"space before the colon", std::string(article).replace(article.find("Date:"), 5, "Date :"),
         "quillmar.exe: 1 header(s) not found.\n",
         "quillmar.exe: not found: Date" + why + "; the article has \"Date :\")\n"},
        {"two slips, one of them twice",
         [&] {
             // Sender is removed, Subject becomes SUBJECT, and a "subject: again" line goes in
             // before Approved. Two signed headers are now missing, so the count is 2, while both
             // spellings of the one header Subject are listed as near misses.
             std::string text = without("Sender: admin@example.org\n");
             text.replace(text.find("Subject:"), 8, "SUBJECT:");
             return text.replace(text.find("Approved:"), 9, "subject: again\nApproved:");
         }(),
         "quillmar.exe: 2 header(s) not found.\n",
         "quillmar.exe: not found: Subject, Sender" + why +
             "; the article has \"SUBJECT:\" and \"subject:\")\n"},
        {"no header lines at all", "\n" + body, "quillmar.exe: 6 header(s) not found.\n",
         "quillmar.exe: not found: Subject, Control, Message-ID, Date, From, Sender" + why + ")\n"},
        {"a tab before the colon, shown", std::string(article).replace(article.find("Date:"), 5, "Date\t:"),
         "quillmar.exe: 1 header(s) not found.\n",
         "quillmar.exe: not found: Date" + why + "; the article has \"Date^I:\")\n"},
        {"Sender only in the body",
         without("Sender: admin@example.org\n") + "Sender: admin@example.org\n",
         "quillmar.exe: 1 header(s) not found.\n", "quillmar.exe: not found: Sender" + why + ")\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        // A fresh sandbox for each row keeps files left by one run from influencing the next.
        sandbox box;
        // Valid settings are in place, so the headers are the one thing that can stop this run.
        box.write_settings();
        box.write("article", c.article);
        run_result r = box.run({"article", "out"}, signer_mode("record"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written(c.out));
        EXPECT_EQ(r.err, written(c.err));
        // The two files are quillmar.ini and the article. Any file the run left behind would raise
        // the count.
        EXPECT_EQ(box.files().size(), 2u) << "no pgp.tmp, no signer, no output";
    }
}

// The article is complete in all rows, so the run gets past the header check and stops at the
// settings. Standard output says which key has no value, and standard error explains why, with the
// line number where there is a line to point at.
TEST(Run, SettingWithoutValueIsReportedAfterTheHeadersBeforePgpTmp) {
    struct row {
        const char* what;
        // An absent value means that no quillmar.ini is written, while an empty string writes an
        // empty file. The two give the same message on standard output but different explanations
        // on standard error.
        std::optional<std::string> ini;
        const char* out;
        std::string err; // "{dir}" stands for the working directory
    };
    const std::string signer = stand_in_signer();
    const char* no_pgp_path = "quillmar.exe: no value for pgp_path in quillmar.ini.\n";
    const char* no_sender = "quillmar.exe: no value for sender in quillmar.ini.\n";
    const std::string space_only = "; only a space separates a key from its value.\n";
    const row rows[] = {
        {"no settings file", std::nullopt, no_pgp_path,
         "quillmar.exe: there is no quillmar.ini in the working directory {dir}; copy the sample "
         "examples/quillmar.ini of quillmar's sources there.\n"},
        {"empty settings file", "", no_pgp_path, "quillmar.exe: quillmar.ini has no line for pgp_path.\n"},
        {"no sender key", "pgp_path " + signer + "\n", no_sender,
         "quillmar.exe: quillmar.ini has no line for sender.\n"},
        {"sender without value", "pgp_path " + signer + "\nsender\n", no_sender,
         "quillmar.exe: quillmar.ini line 2 gives sender no value.\n"},
        {"sender emptied by a later line", "pgp_path " + signer + "\nsender a@b\nsender   \n", no_sender,
         "quillmar.exe: quillmar.ini line 3 gives sender no value.\n"},
        {"sender after a tab", "pgp_path " + signer + "\nsender\ta@b\n", no_sender,
         "quillmar.exe: quillmar.ini line 2 has a tab after sender" + space_only},
        {"pgp_path with an equals sign", "# the signer\npgp_path=" + signer + "\nsender a@b\n", no_pgp_path,
         "quillmar.exe: quillmar.ini line 2 has '=' after pgp_path" + space_only},
        {"indented key", " pgp_path " + signer + "\nsender a@b\n", no_pgp_path,
         "quillmar.exe: quillmar.ini line 1 begins with a space or a tab and is skipped; write "
         "pgp_path at the start of the line.\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        if (c.ini) box.write("quillmar.ini", *c.ini);
        box.write("article", article);
        run_result r = box.run({"article", "out"}, signer_mode("record"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written(c.out));
        std::string err = c.err;
        // The directory is known only once the sandbox exists, so it is filled in here and not in
        // the table. program_path() gives it as the program sees it, which under Wine means a Z:
        // drive and backslashes. The 5 is the length of "{dir}".
        if (std::size_t at = err.find("{dir}"); at != std::string::npos)
            err.replace(at, 5, program_path(box.dir()));
        EXPECT_EQ(r.err, written(err));
        EXPECT_FALSE(box.exists("pgp.tmp"));
        EXPECT_FALSE(box.exists("signer-args.txt")) << "the signer must not run";
        EXPECT_FALSE(box.exists("out"));
    }
}

// The article has one of the six signed headers and there is no quillmar.ini, so both checks would
// fail. The count of 5 on standard output shows that the header check runs first.
TEST(Run, MissingHeadersAreReportedBeforeMissingSettings) {
    sandbox box;
    box.write("article", "Subject: x\n\nbody\n");
    run_result r = box.run({"article", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: 5 header(s) not found.\n"));
}

// An article that would be signed wrongly is refused before pgp.tmp: one
// that is signed already, and one with a folded signed header, whose
// continuation the signature would leave out. These checks come after the
// older ones (headers, settings, output), whose messages stay as they were.
TEST(Run, ArticlesThatWouldBeSignedWronglyAreRefusedBeforePgpTmp) {
    // The text is taken by value, so the shared article stays unchanged, and just the first match
    // is replaced. A missing match makes replace() throw, which guards against rows that quietly
    // test the plain article.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string already = "quillmar.exe: the article is already signed: it has an X-PGP-Sig header.\n";
    auto folded = [](const char* name) {
        return "quillmar.exe: signed header " + std::string(name) + " is folded; write it on one line.\n";
    };
    struct row {
        const char* what;
        std::string article;
        // A marker is needed because an empty string would mean a settings file that exists but is
        // empty.
        std::string ini; // quillmar.ini; "-" for none
        std::string out;
        // The rows with status 0 are counterexamples: a folded header that is not signed, and
        // X-PGP-Sig text in the body, must not stop the run.
        int status;
    };
    const std::string ini = settings_text();
    const row rows[] = {
        {"Control folded onto a tab line",
         replaced(article, "Control: newgroup example.test\n", "Control: newgroup\n\texample.test\n"), ini,
         folded("Control"), 1},
        {"Subject folded onto a space line, two continuations",
         replaced(article, "Subject: cmsg newgroup example.test\n", "Subject: cmsg\n newgroup\n example.test\n"),
         ini, folded("Subject"), 1},
        {"the last header line folded", headers + "\tmore\n\n" + body, ini, folded("Sender"), 1},
        {"a short continuation that ends the header block", headers + " x\n" + body, ini, folded("Sender"), 1},
        {"two folded: the first in signing order",
         replaced(replaced(article, "Sender: admin@example.org\n", "Sender:\n admin@example.org\n"),
                  "Date: ", "Date:\n\t"),
         ini, folded("Date"), 1},
        {"an unsigned header folded", replaced(article, "Path: ", "Path:\n\t"), ini, "", 0},
        {"an earlier Date folded, the later one picked: Date twice",
         replaced(article, "Path: ", "Date: Tue,\n 15 Dec 2026 10:00:00 +0000\nPath: "), ini,
         "quillmar.exe: signed header Date appears more than once, at lines 1 and 10.\n", 1},
        {"X-PGP-Sig", signed_by_fixed, ini, already, 1},
        {"x-pgp-sig in other letter case",
         replaced(article, "Approved: ", "x-pgp-SIG: 2.6.3ia Subject\n\tAAAA\nApproved: "), ini, already, 1},
        {"X-PGP-Sig only in the body", article + "X-PGP-Sig: in the body\n", ini, "", 0},
        {"signed and folded: signed comes first",
         replaced(signed_by_fixed, "Control: newgroup example.test\n", "Control: newgroup\n\texample.test\n"),
         ini, already, 1},
        {"signed, with a header missing: the missing header comes first",
         replaced(signed_by_fixed, "Sender: admin@example.org\n", ""), ini,
         "quillmar.exe: 1 header(s) not found.\n", 1},
        {"folded, without settings: the settings come first",
         replaced(article, "Control: newgroup example.test\n", "Control: newgroup\n\texample.test\n"), "-",
         "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        if (c.ini != "-") box.write("quillmar.ini", c.ini);
        box.write("article", c.article);
        run_result r = box.run({"article", "out"}, signer_mode("record"));
        EXPECT_EQ(r.out, written(c.out));
        EXPECT_EQ(r.status, c.status);
        // The signer's record and the output must exist exactly when the run succeeds, so one
        // expression covers refused and signed articles alike.
        EXPECT_EQ(box.exists("signer-args.txt"), c.status == 0) << "the signer runs only when signing";
        EXPECT_EQ(box.exists("out"), c.status == 0);
        // This holds for the successful rows too: a finished run must have removed its pgp.tmp.
        EXPECT_FALSE(box.exists("pgp.tmp"));
    }
}

// An article that news servers would read otherwise than quillmar signs it
// is refused before pgp.tmp, with the fix on standard error: a signed header
// twice in any letter case, a second Newsgroups or Approved, one not written
// as "Name: value", a carriage return that does not end a line or a NUL in
// any header, a header block that ends at a line that is not empty. These come after the folded-header check.
TEST(Run, ArticlesNewsServersReadOtherwiseAreRefusedBeforePgpTmp) {
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string twice = "keep one NAME header: news servers compare header names without letter "
                              "case, blanks before the colon ignored, and may act on a copy the "
                              "signature does not cover.";
    // NAME is a placeholder inside the sentence, replaced by the header as quillmar spells it,
    // even where the article's copy is written in another letter case.
    auto twice_fix = [&](const std::string& name) { return replaced(twice, "NAME", name); };
    auto form_fix = [](const std::string& name) {
        return "write it as \"" + name + ": \" and a value that neither begins nor ends with a space "
               "or a tab: news servers rebuild the signed header so.";
    };
    // This text is expected for a carriage return inside signed text, that is, in a signed header
    // or in the body. The next one is for headers the signature does not cover, where the danger
    // is a hidden extra header and not a failing signature.
    const std::string lone_cr_fix =
        "gpg and Sequoia read a carriage return that is not followed by a line feed differently in a "
        "text signature, so the signature would fail on some news servers; remove it, or end the line "
        "there with a line feed.";
    const std::string split_cr_fix =
        "some news software ends a line at a carriage return alone, and would read what follows it as "
        "another header, one the signature does not cover; remove it, or end the line there with a line feed.";
    const std::string nul_fix =
        "software that reads header lines as C strings ends a name or a value at a NUL, and would read "
        "the line otherwise than it is signed; remove the NUL byte.";
    // The line number can be fixed because the rows that use this text put the offending line
    // straight after the nine header lines.
    const std::string end_fix = "news servers end the headers at the first empty line only and would "
                                "read line 10 and what follows as headers; make it empty.";
    struct row {
        const char* what;
        std::string article;
        // An empty err means that standard error must stay empty, as with the folded header, whose
        // message already says what to do.
        std::string out, err; // without the prefix and the line feed
    };
    const row rows[] = {
        {"Control added after the signed one", headers + "Control: rmgroup example.test\n\n" + body,
         "signed header Control appears more than once, at lines 5 and 10.", twice_fix("Control")},
        {"Control added before the signed one",
         replaced(article, "Control: ", "Control: rmgroup example.everything\nControl: "),
         "signed header Control appears more than once, at lines 5 and 6.", twice_fix("Control")},
        {"a letter-case twin", "CONTROL: rmgroup example.test\n" + article,
         "signed header Control appears more than once, at lines 1 and 6.", twice_fix("Control")},
        {"a twin with a blank before its colon", headers + "Subject : x\n\n" + body,
         "signed header Subject appears more than once, at lines 4 and 10.", twice_fix("Subject")},
        {"the same Date line twice", headers + "Date: Wed, 16 Dec 2026 14:00:00 +0000\n\n" + body,
         "signed header Date appears more than once, at lines 8 and 10.", twice_fix("Date")},
        {"two spaces", replaced(article, "Subject: ", "Subject:  "),
         "signed header Subject at line 4 has more than one blank after its colon.", form_fix("Subject")},
        {"no space", replaced(article, "Subject: ", "Subject:"),
         "signed header Subject at line 4 has no space after its colon.", form_fix("Subject")},
        {"a tab", replaced(article, "Subject: ", "Subject:\t"),
         "signed header Subject at line 4 has a tab after its colon.", form_fix("Subject")},
        {"an empty value", replaced(article, "Sender: admin@example.org", "Sender: "),
         "signed header Sender at line 9 has an empty value.", form_fix("Sender")},
        {"a trailing blank", replaced(article, "Sender: admin@example.org", "Sender: admin@example.org "),
         "signed header Sender at line 9 has a blank at the end of its value.", form_fix("Sender")},
        {"a lone CR in a signed header", replaced(article, "cmsg newgroup", "cmsg\rnewgroup"),
         "signed header Subject at line 4 has a carriage return that does not end the line.", lone_cr_fix},
        {"a second Newsgroups", headers + "Newsgroups: example.everything\n\n" + body,
         "header Newsgroups appears more than once, at lines 3 and 10.",
         "keep one Newsgroups header: news servers act on it, and one may take the first copy, another the second."},
        {"a second Approved, in another letter case", "approved: other@example.org\n" + article,
         "header Approved appears more than once, at lines 1 and 7.",
         "keep one Approved header: news servers act on it, and one may take the first copy, another the second."},
        {"a lone CR in an unsigned header hides a Control",
         replaced(article, "Path: news.example.org!not-for-mail", "Path: x\rControl: rmgroup example.admin"),
         "header Path at line 1 has a carriage return that does not end the line.", split_cr_fix},
        {"a NUL cuts a Control header's name",
         replaced(article, "Approved: ", "Control" + std::string(1, '\0') + ": rmgroup example.admin\nApproved: "),
         "header Control at line 6 has a NUL byte.", nul_fix},
        {"a lone CR in the body", replaced(article, "For your newsgroups", "For your\rnewsgroups"),
         "line 13, in the body, has a carriage return that does not end the line.", lone_cr_fix},
        {"a body with CR-only line ends", headers + "\nline one\rline two\r",
         "line 11, in the body, has a carriage return that does not end the line.", lone_cr_fix},
        {"a line of two characters ends the headers", headers + "--\n" + body,
         "line 10 ends the headers but is not empty.", end_fix},
        {"a line of one blank ends the headers", headers + " \n" + body,
         "line 10 ends the headers but is not empty.", end_fix},
        {"a line of a tab and a CR ends the headers", headers + "\t\r\n" + body,
         "line 10 ends the headers but is not empty.", end_fix},
        {"folded and twice: the fold comes first",
         replaced(article, "Control: newgroup example.test\n",
                  "Control: rmgroup x\nControl: newgroup\n\texample.test\n"),
         "signed header Control is folded; write it on one line.", ""},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        box.write("article", c.article);
        run_result r = box.run({"article", "out"}, signer_mode("record"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: " + c.out + "\n"));
        EXPECT_EQ(r.err, c.err.empty() ? "" : written("quillmar.exe: " + c.err + "\n"));
        // The settings are read back from the sandbox, so for them this checks no more than that
        // the file is there. The article is compared byte for byte with what was written.
        EXPECT_EQ(box.files(), (files{{"quillmar.ini", box.read("quillmar.ini")}, {"article", c.article}}))
            << "no pgp.tmp, no signer run, no output";
    }
}

// The run has to succeed although the keys are in mixed letter case, a line "x" holds no known
// key, and two spaces precede the sender.
TEST(Run, SettingsKeysIgnoreLetterCaseAndTakeTheFirstWord) {
    sandbox box;
    box.write("quillmar.ini", "# comment\nPGP_PATH " + stand_in_signer() +
                                  "\nx\nSender  news@example.org trailing words\n");
    box.write("article", article);
    run_result r = box.run({"article", "out"}, signer_mode("record"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(box.read("signer-args.txt"),
              "-u\nnews@example.org\n+verbose=0\n-sa\npgp.tmp\n" + program_path(box.dir()) + "\n");
}

// A name for each working file, and the working file it names.
struct working_file_name {
    // The name as given on the command line, which the message repeats unchanged.
    std::string name;
    // The plain name that the message gives for the working file, whatever spelling was used.
    std::string working_file;
};

// The same names serve the article test and the output test below, so a working file added here is
// checked in both roles.
std::vector<working_file_name> working_file_names() {
    // "./pgp.asc" is there to show that another path to the same file is recognised, which a
    // comparison of the bare argument text would miss.
    std::vector<working_file_name> rows = {
        {"pgp.tmp", "pgp.tmp"}, {"pgp.asc", "pgp.asc"}, {"./pgp.asc", "pgp.asc"},
        {"quillmar.lock", "quillmar.lock"}};
    // Windows compares file names without letter case.
    if (windows()) rows.insert(rows.end(), {{"PGP.TMP", "pgp.tmp"}, {"Pgp.Asc", "pgp.asc"}});
    return rows;
}

TEST(Run, ArticleThatIsAWorkingFileIsRefusedBeforeSigning) {
    // The run would write pgp.tmp over the article, or delete it.
    for (const working_file_name& c : working_file_names()) {
        SCOPED_TRACE(c.name);
        sandbox box;
        box.write_settings();
        // The article itself is stored under the working file's name, so the file exists and can
        // be opened; the refusal cannot be mistaken for a missing article.
        box.write(c.name, article);
        run_result r = box.run({c.name, "out"}, signer_mode("record"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: cannot sign input file " + c.name +
                                 ": it is the working file " + c.working_file + ".\n"));
        // files() lists paths relative to the sandbox, so "./pgp.asc" comes back as "pgp.asc".
        // Taking filename() gives the key in that form, and the letter case of names such as
        // PGP.TMP is kept.
        const std::map<std::string, std::string> left = {{"quillmar.ini", settings_text()},
                                                         {std::filesystem::path(c.name).filename().string(), article}};
        // The article must survive with its content intact, and no other file may be left, not
        // even a quillmar.lock in the rows where the article has another name.
        EXPECT_EQ(box.files(), left);
    }
}

TEST(Run, OutputThatIsAWorkingFileIsRefusedBeforeSigning) {
    for (const working_file_name& row : working_file_names()) {
        const struct {
            std::string output, working_file;
        } c{row.name, row.working_file};
        SCOPED_TRACE(c.output);
        sandbox box;
        box.write_settings();
        box.write("article", article);
        // No file of this name exists before the run, so the output is refused by its name and not
        // because something would be overwritten.
        run_result r = box.run({"article", c.output}, signer_mode("record"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: cannot write output file " + c.output +
                                 ": it is the working file " + c.working_file + ".\n"));
        // Just the settings and the article remain, so the refused output was not created, and
        // neither was any other working file.
        EXPECT_EQ(box.files().size(), 2u);
    }
}

}  // namespace
}  // namespace e2e
