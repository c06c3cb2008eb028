// The run up to the signer: arguments, the article, the signed headers, the
// settings and the signing input.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "sandbox.h"

namespace e2e {
namespace {

using files = std::map<std::string, std::string>;

TEST(Run, FewerThanTwoArgumentsPrintsUsageAndTouchesNothing) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"article"}}) {
        sandbox box;
        box.write("article", article);
        run_result r = box.run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: usage: quillmar article output\n"));
        EXPECT_EQ(box.files(), (files{{"article", article}}));
    }
}

TEST(Run, MissingArticleIsReportedEvenWithoutSettings) {
    sandbox box;
    run_result r = box.run({"no-such-article", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: cannot open file no-such-article for input.\n"));
    EXPECT_EQ(box.files(), files{});
}

TEST(Run, ArticleThatIsADirectoryCannotBeOpened) {
    sandbox box;
    box.write_settings();
    std::filesystem::create_directory(box.path("dir"));
    run_result r = box.run({"dir", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: cannot open file dir for input.\n"));
    EXPECT_FALSE(box.exists("out"));
}

TEST(Run, MissingSignedHeadersAreCountedAndStopTheRun) {
    struct row {
        const char* what;
        std::string article;
        const char* out;
    };
    auto without = [](const std::string& line) {
        std::string text = article;
        text.erase(text.find(line), line.size());
        return text;
    };
    const row rows[] = {
        {"no Sender", without("Sender: admin@example.org\n"),
         "quillmar.exe: 1 header(s) not found.\n"},
        {"Message-Id spelled with a lowercase d",
         std::string(article).replace(article.find("Message-ID"), 10, "Message-Id"),
         "quillmar.exe: 1 header(s) not found.\n"},
        {"space before the colon", std::string(article).replace(article.find("Date:"), 5, "Date :"),
         "quillmar.exe: 1 header(s) not found.\n"},
        {"no header lines at all", "\n" + body, "quillmar.exe: 6 header(s) not found.\n"},
        {"Sender only in the body",
         without("Sender: admin@example.org\n") + "Sender: admin@example.org\n",
         "quillmar.exe: 1 header(s) not found.\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        box.write("article", c.article);
        run_result r = box.run({"article", "out"}, signer_mode("record"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written(c.out));
        EXPECT_EQ(box.files().size(), 2u) << "no pgp.tmp, no signer, no output";
    }
}

TEST(Run, SettingWithoutValueIsReportedAfterTheHeadersBeforePgpTmp) {
    struct row {
        const char* what;
        std::optional<std::string> ini;
        const char* out;
    };
    const std::string signer = stand_in_signer();
    const row rows[] = {
        {"no settings file", std::nullopt, "quillmar.exe: no value for pgp_path in quillmar.ini.\n"},
        {"empty settings file", "", "quillmar.exe: no value for pgp_path in quillmar.ini.\n"},
        {"no sender key", "pgp_path " + signer + "\n",
         "quillmar.exe: no value for sender in quillmar.ini.\n"},
        {"sender without value", "pgp_path " + signer + "\nsender\n",
         "quillmar.exe: no value for sender in quillmar.ini.\n"},
        {"sender emptied by a later line", "pgp_path " + signer + "\nsender a@b\nsender   \n",
         "quillmar.exe: no value for sender in quillmar.ini.\n"},
        {"sender after a tab", "pgp_path " + signer + "\nsender\ta@b\n",
         "quillmar.exe: no value for sender in quillmar.ini.\n"},
        {"indented key", " pgp_path " + signer + "\nsender a@b\n",
         "quillmar.exe: no value for pgp_path in quillmar.ini.\n"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        if (c.ini) box.write("quillmar.ini", *c.ini);
        box.write("article", article);
        run_result r = box.run({"article", "out"}, signer_mode("record"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written(c.out));
        EXPECT_FALSE(box.exists("pgp.tmp"));
        EXPECT_FALSE(box.exists("signer-args.txt")) << "the signer must not run";
        EXPECT_FALSE(box.exists("out"));
    }
}

TEST(Run, MissingHeadersAreReportedBeforeMissingSettings) {
    sandbox box;
    box.write("article", "Subject: x\n\nbody\n");
    run_result r = box.run({"article", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: 5 header(s) not found.\n"));
}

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

TEST(Run, WorkingDirectoryThatCannotTakePgpTmpIsReported) {
    sandbox box;
    box.write_settings();
    box.write("article", article);
    std::filesystem::permissions(box.dir(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    run_options unprivileged;
    unprivileged.unprivileged = true; // root writes into read-only directories
    if (const char* why = not_under_wine(unprivileged)) GTEST_SKIP() << why;
    run_result r = box.run({"article", "out"}, unprivileged);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: could not open pgp.tmp for output.\n"));
}

TEST(Run, PgpTmpThatIsADirectoryCannotBeCreated) {
    sandbox box;
    box.write_settings();
    box.write("article", article);
    std::filesystem::create_directory(box.path("pgp.tmp"));
    run_result r = box.run({"article", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: could not open pgp.tmp for output.\n"));
    EXPECT_FALSE(box.exists("out"));
}

TEST(Run, WriteFailureOnPgpTmpIsReported) {
    sandbox box;
    box.write_settings();
    box.write("article", headers + "\n" + std::string(100000, 'x') + "\n");
    run_result r = box.run({"article", "out"}, signer_mode("pgp2", 50000));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, written("quillmar.exe: could not write pgp.tmp.\n"));
    EXPECT_FALSE(box.exists("pgp.asc"));
    EXPECT_FALSE(box.exists("out"));
}

TEST(Run, OutputThatIsAWorkingFileIsRefusedBeforeSigning) {
    struct row {
        std::string output;
        std::string working_file;
    };
    std::vector<row> rows = {
        {"pgp.tmp", "pgp.tmp"}, {"pgp.asc", "pgp.asc"}, {"./pgp.asc", "pgp.asc"},
        {"quillmar.lock", "quillmar.lock"}};
    // Windows compares file names without letter case.
    if (windows()) rows.insert(rows.end(), {{"PGP.TMP", "pgp.tmp"}, {"Pgp.Asc", "pgp.asc"}});
    for (const row& c : rows) {
        SCOPED_TRACE(c.output);
        sandbox box;
        box.write_settings();
        box.write("article", article);
        run_result r = box.run({"article", c.output}, signer_mode("record"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: cannot write output file " + c.output +
                                 ": it is the working file " + c.working_file + ".\n"));
        EXPECT_EQ(box.files().size(), 2u);
    }
}

}  // namespace
}  // namespace e2e
