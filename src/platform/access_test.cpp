#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/access.h"
#include "platform/files.h"
#include "platform/path_check.h"
#include "platform/temporary.h"
#include "support/test_files.h"
#include "trust/path_refusal.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

using test_support::make_file;

// Entries made by this user, with modes and types that no group makes
// shared: what each rule accepts and what it refuses, with the problem named.
TEST(EntryRule, EachRuleAcceptsAndRefusesByTypeAndMode) {
    const temporary_directory scratch("quillmar-access-rules-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    make_file(dir / "file", fs::perms(0644));
    make_file(dir / "open-file", fs::perms(0646));
    fs::create_directory(dir / "open-dir");
    fs::permissions(dir / "open-dir", fs::perms(0757));
    fs::create_directory(dir / "sticky-dir");
    fs::permissions(dir / "sticky-dir", fs::perms(0757) | fs::perms::sticky_bit);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "file", dir / "link");

    struct row {
        const char* entry;
        entry_rule rule;
        const char* problem; // "" when accepted
    };
    const row rows[] = {
        {"file", entry_rule::own_file, ""},
        {"link", entry_rule::own_file, ""}, // a link to a regular file counts as one
        {"fifo", entry_rule::own_file, "is not a regular file"},
        {"open-dir", entry_rule::own_file, "is not a regular file"},
        {"open-file", entry_rule::own_file, "may be written by others"},
        {"open-file", entry_rule::unshared_file, "may be written by others"},
        {"file", entry_rule::own_directory, "is not a directory"},
        {"open-dir", entry_rule::own_directory, "may be written by others"},
        // Others could still plant files in a sticky working directory.
        {"sticky-dir", entry_rule::own_directory, "may be written by others"},
        {"open-dir", entry_rule::shared_directory, "may be written by others and has no sticky bit"},
        {"sticky-dir", entry_rule::shared_directory, ""},
        {"missing", entry_rule::own_file, "cannot be examined: No such file or directory"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.entry);
        const std::optional<path_fault> fault = check_path((dir / c.entry).string(), c.rule).fault;
        EXPECT_EQ(fault ? fault_words(*fault) : "", c.problem);
    }
    EXPECT_TRUE(check_path((dir / "missing").string(), entry_rule::own_file).fault->missing);
    EXPECT_FALSE(check_path((dir / "fifo").string(), entry_rule::own_file).fault->missing);

    // A fault above the entry is worded as every refusal of a path words it.
    make_file(dir / "open-dir" / "file", fs::perms(0644));
    const std::optional<path_fault> above = check_path((dir / "open-dir" / "file").string(), entry_rule::own_file).fault;
    ASSERT_TRUE(above);
    EXPECT_EQ(fault_words(*above), "lies in " + fs::canonical(dir / "open-dir").string() +
                                  ", which may be written by others and has no sticky bit");
}

TEST(EntryRule, FixNamesTheEntryAsOneShellWord) {
    const temporary_directory scratch("quillmar-access-it's here-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    fs::permissions(dir, fs::perms(0757));
    const std::optional<path_fault> fault = check_path(dir.string(), entry_rule::own_directory).fault;
    ASSERT_TRUE(fault);
    std::string quoted = dir.string();
    quoted.replace(quoted.find('\''), 1, "'\\''");
    EXPECT_EQ(fix_words(fault->fix), "chmod o-w '" + quoted + "'");
}

}  // namespace
}  // namespace quillmar::platform
