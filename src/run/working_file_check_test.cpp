#include "run/working_file_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/in_temporary_directory.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

TEST(WorkingFileCheck, NamesTheWorkingFileAPathReaches) {
    in_temporary_directory dir("quillmar-working-files.");
    ASSERT_TRUE(dir.made());
    fs::create_directory("sub");
    fs::create_directory("sub/deeper");
    struct row {
        std::string path;
        std::optional<std::string_view> working_file;
    };
    const row rows[] = {
        {"pgp.tmp", "pgp.tmp"},
        {"pgp.asc", "pgp.asc"},
        {"quillmar.lock", "quillmar.lock"},
        {"./pgp.asc", "pgp.asc"},
        {"sub/../pgp.tmp", "pgp.tmp"},
        {"sub/deeper/../../quillmar.lock", "quillmar.lock"},
        {"pgp.tmp/", "pgp.tmp"},
        {(dir.path() / "pgp.asc").string(), "pgp.asc"},
        // The same name in another directory is another file.
        {"sub/pgp.tmp", std::nullopt},
        {"sub/../sub/pgp.asc", std::nullopt},
        {"pgp.tmpx", std::nullopt},
        {"pgp", std::nullopt},
        {"signed", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        // POSIX compares names byte for byte.
        {"PGP.TMP", std::nullopt},
        // A directory that is not there leads nowhere.
        {"missing/../pgp.tmp", std::nullopt},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(working_file_named(c.path), c.working_file);
    }
}

TEST(WorkingFileCheck, FollowsLinksAsFarAsTheyLeadButNeverAWorkingFilesOwn) {
    in_temporary_directory dir("quillmar-working-files.");
    ASSERT_TRUE(dir.made());
    fs::create_directory("sub");
    fs::create_directory_symlink("..", "sub/up");
    fs::create_symlink("pgp.asc", "to-armor");             // dangling: pgp.asc is not there yet
    fs::create_symlink("to-armor", "to-link");             // a chain of links
    fs::create_symlink("../quillmar.lock", "sub/to-lock"); // relative to the link's directory
    fs::create_symlink("sub/elsewhere", "pgp.tmp");        // a link left under a working file's name
    fs::create_symlink("loop", "loop");
    struct row {
        const char* path;
        std::optional<std::string_view> working_file;
    } rows[] = {
        {"to-armor", "pgp.asc"},
        {"to-link", "pgp.asc"},
        {"sub/to-lock", "quillmar.lock"},
        {"sub/up/pgp.tmp", "pgp.tmp"},
        // The name itself is the working file, wherever its link leads.
        {"pgp.tmp", "pgp.tmp"},
        // What a link under a working file's name leads to is not that
        // working file: the run removes the link, never follows it.
        {"sub/elsewhere", std::nullopt},
        {"loop", std::nullopt},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(working_file_named(c.path), c.working_file);
    }
}

TEST(WorkingFileCheck, ReportsTheOutputOrTheArticleThatNamesTheEarlierWorkingFile) {
    in_temporary_directory dir("quillmar-working-files.");
    ASSERT_TRUE(dir.made());
    const struct {
        const char* input;
        const char* output;
        const char* line; // empty: accepted
    } rows[] = {
        {"article", "signed", ""},
        {"article", "pgp.asc", "cannot write output file pgp.asc: it is the working file pgp.asc."},
        {"pgp.asc", "signed", "cannot sign input file pgp.asc: it is the working file pgp.asc."},
        {"pgp.tmp", "pgp.asc", "cannot sign input file pgp.tmp: it is the working file pgp.tmp."},
        {"quillmar.lock", "pgp.asc", "cannot write output file pgp.asc: it is the working file pgp.asc."},
        {"./pgp.tmp", "pgp.tmp", "cannot write output file pgp.tmp: it is the working file pgp.tmp."},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(std::string(c.input) + " " + c.output);
        const result<void> apart = check_apart_from_working_files(c.input, c.output);
        EXPECT_EQ(apart ? "" : apart.error().line, c.line);
        if (!apart) {
            EXPECT_EQ(apart.error().cause, "");
        }
    }
}

}  // namespace
}  // namespace quillmar
