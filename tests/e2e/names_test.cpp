// Names in any script: the working directory, the article, the output, the
// signer's directory and the user id in Cyrillic, Greek and CJK letters, in
// the arguments and in quillmar.ini, and in the messages that name them.
// Under Wine these show that quillmar.exe takes its arguments as UTF-16 and
// names files with the wide functions of Windows; the ANSI code page holds
// none of these letters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "sandbox.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A copy of the stand-in signer in the directory `dir` of the sandbox, by
// its path as quillmar.ini names it.
std::string signer_in(const sandbox& box, const std::string& dir) {
    fs::create_directories(box.path(dir));
    const fs::path copy = box.path(dir) / fs::path(stand_in_signer_file()).filename();
    fs::copy_file(stand_in_signer_file(), copy);
    return program_path(copy);
}

// `text` in UTF-16, little or big endian, after its byte order mark, as
// Notepad saves "Unicode" and "Unicode big endian".
std::string utf16(const std::string& text, bool big_endian) {
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : fs::path(std::u8string(text.begin(), text.end())).u16string()) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += big_endian ? high : low;
        bytes += big_endian ? low : high;
    }
    return bytes;
}

TEST(Names, SignsWithNamesInAnyScript) {
    for (const names_in_a_script& n : scripts) {
        SCOPED_TRACE(n.script);
        sandbox box;
        fs::create_directory(box.path(n.directory));
        const std::string signer = signer_in(box, n.signer_directory);
        box.write(n.directory + "/quillmar.ini", "pgp_path " + signer + "\nsender " + n.user_id + "\n");
        box.write(n.directory + "/" + n.article, article);
        run_options options = signer_mode("record");
        options.directory = n.directory;
        run_result r = box.run({n.article, n.output}, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        ASSERT_TRUE(box.exists(n.directory + "/" + n.output));
        EXPECT_EQ(box.read(n.directory + "/" + n.output), signed_by_pgp2(headers, signing_input, body));
        // The signer got the user id and ran in the working directory.
        EXPECT_EQ(box.read(n.directory + "/signer-args.txt"),
                  "-u\n" + n.user_id + "\n+verbose=0\n-sa\npgp.tmp\n" +
                      program_path(box.path(n.directory)) + "\n");
        EXPECT_FALSE(box.exists(n.directory + "/pgp.tmp"));
        EXPECT_FALSE(box.exists(n.directory + "/pgp.asc"));
    }
}

TEST(Names, MessagesNameFilesInUtf8OnAPipeAndInAFile) {
    for (const names_in_a_script& n : scripts) {
        SCOPED_TRACE(n.script);
        sandbox box;
        box.write_settings();
        const std::string message = written("quillmar.exe: cannot open file " + n.article + " for input.\n");
        const std::string cause =
            written("quillmar.exe: cannot read " + n.article + ": No such file or directory.\n");

        // Standard output a file.
        run_result r = box.run({n.article, n.output});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.err, cause);

        // Standard output a pipe; the exit status goes to standard error.
        std::vector<std::string> command = {"/bin/sh", "-c", "{ \"$@\"; echo \"status $?\" >&2; } | cat", "sh"};
        if (const char* runner = std::getenv("QUILLMAR_E2E_RUNNER"); runner && *runner)
            command.push_back(runner);
        command.insert(command.end(), {quillmar_binary(), n.article, n.output});
        r = box.run_command(command);
        EXPECT_EQ(r.out, message);
        EXPECT_EQ(r.err, cause + "status 1\n");
        EXPECT_FALSE(box.exists(n.output));
    }
}

TEST(Names, MessagesOnAConsoleShowTheNamesAsTyped) {
    // Wine gives a program whose standard output is a terminal a console;
    // what the program writes there with the console's wide functions comes
    // out on the terminal as UTF-8. Bytes written to the console the
    // ordinary way would be read in the console's code page instead.
    if (!windows()) GTEST_SKIP() << "the Windows console: quillmar.exe under Wine";
    for (const names_in_a_script& n : scripts) {
        SCOPED_TRACE(n.script);
        sandbox box;
        box.write_settings();
        std::string command;
        for (const std::string& word : {from_env("QUILLMAR_E2E_RUNNER", "wine"), quillmar_binary(), n.article, n.output})
            command += "'" + word + "' ";
        // script(1) runs the command on a terminal of its own and copies
        // what appears there to its standard output.
        run_result r = box.run_command({"script", "-qec", command, "/dev/null"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("quillmar.exe: cannot open file " + n.article + " for input.\r"), std::string::npos)
            << r.out;
    }
}

TEST(Names, SignerThatCannotStartIsNamedAsGiven) {
    // A file named like a program that is none, in a folder named in each
    // script: the reason on standard error names it as quillmar.ini does.
    if (!windows()) GTEST_SKIP() << "the system's reason, with the name in it: quillmar.exe under Wine";
    for (const names_in_a_script& n : scripts) {
        SCOPED_TRACE(n.script);
        sandbox box;
        fs::create_directory(box.path(n.signer_directory));
        box.write(n.signer_directory + "/signer.exe", "not a program\n");
        const std::string signer = program_path(box.path(n.signer_directory) / "signer.exe");
        box.write("quillmar.ini", "pgp_path " + signer + "\nsender a@b\n");
        box.write("article", article);
        run_result r = box.run({"article", "signed"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, written("quillmar.exe: could not open pgp.asc for input.\n"));
        // The system's words (Wine's differ from Windows'), with the name
        // put in them, in UTF-8 too.
        const std::string start = "quillmar.exe: the signer " + signer + " could not be started: ";
        EXPECT_TRUE(r.err.starts_with(start)) << r.err;
        EXPECT_NE(r.err, written(start + "no such program (" + signer + ").\n")) << "it was found";
        EXPECT_NE(r.err.find(signer, start.size()), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.ends_with(".\r\n")) << r.err;
    }
}

TEST(Names, SettingsFileEncodings) {
    // A signer in a folder named in Cyrillic, and one in a folder whose name
    // the ANSI code page of Wine's English locale (1252) holds.
    const std::string cyrillic_dir = scripts[0].signer_directory, latin_dir = "Prüfer";
    const std::string no_value = written("quillmar.exe: no value for pgp_path in quillmar.ini.\n");
    const std::string utf16_cause =
        written("quillmar.exe: quillmar.ini is saved in UTF-16 (Notepad's \"Unicode\"), which is not "
                "read; save it as UTF-8 (in Notepad: Save As, Encoding UTF-8).\n");
    enum class encoding { utf8, utf8_bom, ansi, utf16_le, utf16_be };
    struct row {
        const char* what;
        encoding how;
        const std::string& dir;
        bool signs;
    };
    const row rows[] = {
        {"UTF-8", encoding::utf8, cyrillic_dir, true},
        {"UTF-8 with a byte order mark", encoding::utf8_bom, cyrillic_dir, true},
        {"ANSI code page", encoding::ansi, latin_dir, true},
        {"UTF-16, little endian", encoding::utf16_le, cyrillic_dir, false},
        {"UTF-16, big endian", encoding::utf16_be, cyrillic_dir, false},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        // On POSIX a name is its bytes: no code page stands behind them.
        if (c.how == encoding::ansi && !windows()) continue;
        sandbox box;
        const std::string settings = "pgp_path " + signer_in(box, c.dir) + "\r\nsender a@b\r\n";
        std::string bytes = settings;
        switch (c.how) {
        case encoding::utf8: break;
        case encoding::utf8_bom: bytes = "\xEF\xBB\xBF" + settings; break;
        case encoding::ansi: bytes.replace(bytes.find("\xC3\xBC"), 2, "\xFC"); break; // ü
        case encoding::utf16_le: bytes = utf16(settings, false); break;
        case encoding::utf16_be: bytes = utf16(settings, true); break;
        }
        box.write("quillmar.ini", bytes);
        box.write("article", article);
        run_result r = box.run({"article", "signed"}, signer_mode("fixed"));
        if (c.signs) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(box.read("signed"), written(signed_by_fixed));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, no_value);
            EXPECT_EQ(r.err, utf16_cause);
            EXPECT_FALSE(box.exists("signed"));
            EXPECT_FALSE(box.exists("pgp.tmp"));
        }
    }
}

}  // namespace
}  // namespace e2e
