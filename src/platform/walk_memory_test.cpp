#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/path_check.h"
#include "platform/temporary.h"
#include "trust/path_refusal.h"

namespace quillmar::platform {
namespace {

using quillmar::fault_words;

namespace fs = std::filesystem;

// Walks that take up the directories of earlier ones judge them as a first
// walk does: a directory opened to others since is found at fault, a link
// is still followed, a file is still read through what was checked, and
// the answers are those of walks without the memory.
TEST(WalkMemory, LaterWalksJudgeTheDirectoriesTheyTakeUpAgain) {
    temporary_directory made{"quillmar-walk-memory-"};
    const fs::path d = fs::canonical(made.path());
    fs::create_directories(d / "plain" / "inner");
    fs::permissions(d / "plain", fs::perms(0755));
    fs::permissions(d / "plain" / "inner", fs::perms(0755));
    std::ofstream(d / "plain" / "inner" / "file") << "text\n";
    fs::create_directory_symlink("plain/inner", d / "link");

    walk_memory memory;
    struct step {
        const char* path;
        fs::perms plain_mode; // set on "plain" before the walk
        const char* fault;    // the entry at fault, relative to d; "" when none
    };
    const step steps[] = {
        {"plain/inner/file", fs::perms(0755), ""},
        {"link/file", fs::perms(0755), ""},
        {"plain/inner/file", fs::perms(0757), "plain"},
        {"link/file", fs::perms(0757), "plain"},
        {"plain/inner", fs::perms(0757), "plain"},
        {"plain/inner/file", fs::perms(0755), ""},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(std::string(s.path) + (*s.fault ? " at fault" : ""));
        fs::permissions(d / "plain", s.plain_mode);
        const bool directory = fs::path(s.path).filename() == "inner";
        const checked_path checked =
            check_path((d / s.path).string(), directory ? entry_rule::own_directory : entry_rule::own_file);
        EXPECT_EQ(checked.physical, (d / (directory ? "plain/inner" : "plain/inner/file")).string());
        if (*s.fault == '\0') {
            EXPECT_FALSE(checked.fault) << checked.fault->entry << " " << fault_words(*checked.fault);
        } else {
            ASSERT_TRUE(checked.fault);
            EXPECT_EQ(checked.fault->entry, (d / s.fault).string());
            EXPECT_EQ(checked.fault->where, path_fault::place::directory);
        }
        if (directory) continue;
        const checked_file opened = open_checked((d / s.path).string(), entry_rule::own_file);
        ASSERT_NE(opened.opened.file, nullptr);
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text - 1, opened.opened.file), 5u);
        EXPECT_STREQ(text, "text\n");
        std::fclose(opened.opened.file);
        EXPECT_EQ(opened.check.fault.has_value(), *s.fault != '\0');
    }
    fs::permissions(d / "plain", fs::perms(0755));
}

// A walk memory made while another exists leaves the first one's
// directories to it: after it ends, walks still take them up.
TEST(WalkMemory, ASecondMemoryChangesNothing) {
    temporary_directory made{"quillmar-walk-memory-"};
    const fs::path d = fs::canonical(made.path());
    fs::create_directory(d / "dir");
    std::ofstream(d / "dir" / "file") << "text\n";
    walk_memory first;
    EXPECT_FALSE(check_path((d / "dir" / "file").string(), entry_rule::own_file).fault);
    { walk_memory second; }
    const checked_path again = check_path((d / "dir" / "file").string(), entry_rule::own_file);
    EXPECT_FALSE(again.fault);
    EXPECT_EQ(again.physical, (d / "dir" / "file").string());
}

}  // namespace
}  // namespace quillmar::platform
