// What only quillmar.exe does: text files with CR LF line ends and Ctrl-Z,
// CR LF in what it writes, the 32-bit exit status, and how it finds and
// starts the signer. These run when the suite runs against quillmar.exe
// under Wine (QUILLMAR_E2E_PLATFORM=windows).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "fixtures.h"
#include "sandbox.h"

namespace e2e {
namespace {

#define SKIP_UNLESS_WINDOWS()                                                                \
    if (!windows()) GTEST_SKIP() << "Windows text files and programs: run against quillmar.exe " \
                                    "under Wine with QUILLMAR_E2E_PLATFORM=windows"

const std::string could_not_open_asc = "quillmar.exe: could not open pgp.asc for input.\r\n";

// True when every line feed in `text` is preceded by a carriage return.
bool all_crlf(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
    return text.find('\n') != std::string::npos;
}

TEST(Windows, CrLfTextFilesReadLikeTheirLfTwins) {
    SKIP_UNLESS_WINDOWS();
    struct row {
        const char* what;
        bool article_crlf, settings_crlf, armor_crlf;
    };
    const row rows[] = {
        {"article", true, false, false},
        {"quillmar.ini", false, true, false},
        {"pgp.asc", false, false, true},
        {"all three", true, true, true},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        if (c.settings_crlf) box.write("quillmar.ini", written(box.read("quillmar.ini")));
        box.write("article", c.article_crlf ? written(article) : article);
        run_result r = box.run({"article", "signed"}, signer_mode(c.armor_crlf ? "crlf" : "pgp2"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(box.read("signed"), signed_by_pgp2(headers, signing_input, body));
        EXPECT_FALSE(box.exists("pgp.tmp"));
    }
}

TEST(Windows, CtrlZEndsTheFileItIsIn) {
    SKIP_UNLESS_WINDOWS();
    const std::string ctrl_z = "\x1a";
    const std::string last_header = "Sender: admin@example.org\n";
    const std::string first_headers = headers.substr(0, headers.size() - last_header.size());
    struct row {
        const char* what;
        std::string article;
        std::string settings_tail; // appended to quillmar.ini
        int status;
        std::string out;
        std::string body; // of the signed article, when signed
    };
    const row rows[] = {
        {"after the body", article + ctrl_z + "Junk: after the end\n", "", 0, "", body},
        {"in the body", headers + "\nfirst line\n" + ctrl_z + "second line\n", "", 0, "",
         "first line\n"},
        {"before the last header", first_headers + ctrl_z + last_header + "\n" + body, "", 1,
         "quillmar.exe: 1 header(s) not found.\r\n", ""},
        {"in quillmar.ini, before a later sender line", article, ctrl_z + "sender\n", 0, "", body},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        box.write("quillmar.ini", box.read("quillmar.ini") + c.settings_tail);
        box.write("article", c.article);
        run_result r = box.run({"article", "signed"}, signer_mode("pgp2"));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.status == 0) {
            const std::string input = signing_input.substr(0, signing_input.find("\n\n") + 2) + c.body;
            EXPECT_EQ(box.read("signed"), signed_by_pgp2(headers, input, c.body));
        } else {
            EXPECT_FALSE(box.exists("signed"));
        }
    }
}

TEST(Windows, EveryFileWrittenAndStandardOutputUseCrLf) {
    SKIP_UNLESS_WINDOWS();
    sandbox box;
    box.write_settings();
    box.write("article", article);
    run_result r = box.run({"article", "signed"}, signer_mode("record"));
    ASSERT_EQ(r.status, 0);
    const std::string input = box.read("signer-saw.tmp"); // pgp.tmp as the signer read it
    EXPECT_TRUE(all_crlf(input)) << input;
    EXPECT_EQ(std::count(input.begin(), input.end(), '\n'),
              std::count(signing_input.begin(), signing_input.end(), '\n'));
    const std::string signed_article = box.read("signed");
    EXPECT_TRUE(all_crlf(signed_article)) << signed_article;
    EXPECT_NE(signed_article.find("\r\nX-PGP-Sig: 2.6.3ia Subject,Control,Message-ID,Date,From,"
                                  "Sender\r\n\t"),
              std::string::npos);

    box.write("article", "Subject: x\n\nbody\n");
    r = box.run({"article", "signed"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "quillmar.exe: 5 header(s) not found.\r\n");
}

TEST(Windows, FailedDeletionOfPgpTmpEndsWithAllBitsSet) {
    SKIP_UNLESS_WINDOWS();
    const char* runner = std::getenv("QUILLMAR_E2E_RUNNER");
    ASSERT_TRUE(runner && *runner) << "the Windows suite runs quillmar.exe through Wine";
    sandbox box;
    box.write_settings();
    box.write("article", article);
    // Wine hands a POSIX parent only the low 8 bits of the status, 255 (see
    // Signing.FailureToDeletePgpTmpIsExitStatusMinusOne); cmd.exe shows all
    // 32 as a signed number.
    run_result r = box.run_command({runner, "cmd", "/v:on", "/c",
                         program_path(std::filesystem::absolute(quillmar_binary())) +
                             " article signed & echo exit status !ERRORLEVEL!"},
                        signer_mode("remove-input"));
    EXPECT_EQ(r.out, "exit status -1\r\n");
    EXPECT_EQ(box.read("signed"), signed_by_pgp2(headers, signing_input, body));
}

TEST(Windows, SignerIsFoundAsWindowsFindsPrograms) {
    SKIP_UNLESS_WINDOWS();
    struct row {
        const char* what;
        const char* pgp_path;
        std::vector<const char*> signers;     // copies of the stand-in
        std::vector<const char*> not_signers; // files named like programs that are none
        bool signs;
    };
    const row rows[] = {
        // Unlike Windows' own search, never in the working directory: a
        // program planted there would run as the user.
        {"bare name in the working directory is not looked for", "signer", {"signer.exe"}, {}, false},
        {"bare name on PATH", "signer.exe", {"bin/signer.exe"}, {}, true},
        {"bare name on PATH, .exe implied", "signer", {"bin/signer.exe"}, {}, true},
        {"PATH, not the working directory", "signer", {"bin/signer.exe"}, {"signer.exe"}, true},
        {"relative path, .exe implied", "tools\\signer", {"tools/signer.exe"}, {}, true},
        {"a path is not looked up on PATH", "tools\\signer", {"bin/signer.exe"}, {}, false},
        {"an extension is never replaced", "signer", {"signer.com"}, {}, false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        for (const char* name : c.signers) {
            std::filesystem::create_directories(box.path(name).parent_path());
            std::filesystem::copy_file(stand_in_signer_file(), box.path(name));
        }
        for (const char* name : c.not_signers) {
            std::filesystem::create_directories(box.path(name).parent_path());
            box.write(name, "not a program\n");
        }
        box.write("quillmar.ini", std::string("pgp_path ") + c.pgp_path + "\nsender a@b\n");
        box.write("article", article);
        run_options options = signer_mode("fixed");
        options.env.push_back({"WINEPATH", program_path(box.path("bin"))});
        run_result r = box.run({"article", "signed"}, options);
        if (c.signs) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(box.read("signed"), written(signed_by_fixed));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, could_not_open_asc);
            EXPECT_FALSE(box.exists("signed"));
        }
    }
}

TEST(Windows, BatchFilesAreNeverStarted) {
    SKIP_UNLESS_WINDOWS();
    // cmd.exe would run a batch file, and with it whatever the user id says.
    // Standard error says why the signer did not start.
    const std::string only_exe = "could not be started: only .exe programs are started.";
    const std::string no_exe = "could not be started: No such file or directory.";
    // A bare name is never looked for in the working directory at all.
    const std::string not_on_path = "could not be started: there is none in PATH's directories (the working "
                                    "directory is never searched, nor a directory named relative to it).";
    struct row {
        const char* pgp_path;
        const char* batch_file;
        const std::string& why;
    };
    const row rows[] = {
        {".\\signer.bat", "signer.bat", only_exe},
        {".\\signer.cmd", "signer.cmd", only_exe},
        {".\\SIGNER.BAT", "signer.bat", only_exe},
        {".\\signer.bat.", "signer.bat", only_exe},
        {".\\signer", "signer.bat", no_exe},
        {".\\signer", "signer.cmd", no_exe},
        {"signer.bat", "signer.bat", not_on_path},
        {"signer", "signer.cmd", not_on_path},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.pgp_path) + " with " + c.batch_file);
        sandbox box;
        box.write(c.batch_file, "@echo ran> batch-ran.txt\r\n");
        box.write("quillmar.ini", std::string("pgp_path ") + c.pgp_path + "\nsender a@b&echo>pwned\n");
        box.write("article", article);
        run_result r = box.run({"article", "signed"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, could_not_open_asc);
        EXPECT_EQ(r.err, "quillmar.exe: the signer " + std::string(c.pgp_path) + " " + c.why + "\r\n");
        EXPECT_FALSE(box.exists("batch-ran.txt"));
        EXPECT_FALSE(box.exists("pwned"));
    }
}

// quillmar.exe reads each entry's owner and access list. Wine has no access
// lists of its own: it shows a file's POSIX permissions as one, with a
// right for Everyone where others may write, and another owner where the
// file's POSIX owner is not the user running Wine. Windows has no sticky
// bit, so a directory that Everyone may write is refused as the output's
// directory too.
TEST(Windows, WhatEveryoneMayWriteIsRefused) {
    SKIP_UNLESS_WINDOWS();
    namespace fs = std::filesystem;
    struct row {
        const char* what;
        std::vector<std::string> args;
        const char* entry;      // what the run examines, in the sandbox
        std::string message;    // after "quillmar.exe: ", with {dir} for the sandbox
        std::string cause;      // likewise
    };
    const std::string take_away = "; to mend it: use a folder of your own under %USERPROFILE%, or take the right "
                                  "away: icacls \"";
    const std::vector<row> rows = {
        {"working directory", {"article", "signed"}, ".",
         "the working directory {dir} may be written by Everyone.",
         "another user could choose the signer or what your key signs" + take_away +
             "{dir}\" /inheritance:d /remove:g *S-1-1-0"},
        // The fix names the entry by its full name.
        {"article", {"article", "signed"}, "article", "the article article may be written by Everyone.",
         "another user could change what your key signs" + take_away +
             "{dir}\\article\" /inheritance:d /remove:g *S-1-1-0"},
        {"output's directory", {"article", "open\\signed"}, "open",
         "the output's directory open may be written by Everyone.",
         "another user could replace the signed article" + take_away +
             "{dir}\\open\" /inheritance:d /remove:g *S-1-1-0"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sandbox box;
        box.write_settings();
        box.write("article", article);
        fs::create_directory(box.path("open"));
        fs::permissions(box.path(c.entry), fs::perms(0777) | fs::perms::sticky_bit);
        run_result r = box.run(c.args, signer_mode("record"));
        box.restore_permissions();
        auto with_dir = [&](std::string text) {
            const std::string dir = program_path(box.dir());
            for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
            return text;
        };
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: " + with_dir(c.message) + "\n"));
        EXPECT_EQ(r.err, written("quillmar.exe: " + with_dir(c.cause) + "\n"));
        // No working file, and no record of a signer run.
        const std::map<std::string, std::string> left = {{"quillmar.ini", settings_text()}, {"article", article}};
        EXPECT_EQ(box.files(), left);
    }
}

TEST(Windows, WorkingDirectoryOfAnotherOwnerIsRefused) {
    SKIP_UNLESS_WINDOWS();
    sandbox box;
    box.write_settings();
    box.write("article", article);
    if (geteuid() != 0 || chown(box.dir().c_str(), unprivileged_id, -1) != 0)
        GTEST_SKIP() << "only root can hand the sandbox to the user nobody";
    run_result r = box.run({"article", "signed"}, signer_mode("record"));
    EXPECT_EQ(r.status, 1);
    // The owner's name is the one Wine makes up for a POSIX user of its own.
    const std::string start = "quillmar.exe: the working directory " + program_path(box.dir()) + " is owned by ";
    const std::string end = ", not by this user or an administrator.\r\n";
    EXPECT_EQ(r.out.substr(0, start.size()), start);
    EXPECT_TRUE(r.out.size() > start.size() + end.size() && r.out.ends_with(end)) << r.out;
    EXPECT_EQ(r.err, "quillmar.exe: another user could choose the signer or what your key signs; to mend it: "
                     "use a folder of your own under %USERPROFILE%\r\n");
    EXPECT_FALSE(box.exists("quillmar.lock"));
    EXPECT_FALSE(box.exists("pgp.tmp"));
}

}  // namespace
}  // namespace e2e
