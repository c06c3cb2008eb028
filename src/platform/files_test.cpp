// What opening a file for reading and creating a new one make of the
// entries left under its name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/files.h"
#include "support/left_entries.h"
#include "support/test_files.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

using test_support::left_entries;
using test_support::read_file;

TEST(OpenForReading, OpensOnlyWhatTheRuleAllowsAndNeverWaitsForAFifo) {
    left_entries e("read");
    struct row {
        const char* name;
        bool regular;          // opened under file_rule::regular
        bool regular_not_link; // opened under file_rule::regular_not_link
    };
    const row rows[] = {
        {"regular", true, true},  {"link", true, false},     {"hard-link", true, true},
        {"fifo", false, false},   {"directory", false, false}, {"dangling-link", false, false},
        {"missing", false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        for (auto [rule, expected] : {std::pair{file_rule::regular, r.regular},
                                      std::pair{file_rule::regular_not_link, r.regular_not_link}}) {
            std::FILE* file = open_for_reading((e.dir / r.name).string(), rule).file;
            EXPECT_EQ(file != nullptr, expected) << static_cast<int>(rule);
            if (file) std::fclose(file);
        }
    }
}

TEST(CreateNewFile, RemovesWhatIsLeftWithoutFollowingIt) {
    left_entries e("create");
    for (const char* name : {"regular", "link", "dangling-link", "hard-link", "fifo", "absent"}) {
        SCOPED_TRACE(name);
        std::FILE* file = create_new_file((e.dir / name).string());
        ASSERT_NE(file, nullptr);
        EXPECT_GE(std::fputs("new\n", file), 0);
        EXPECT_EQ(std::fclose(file), 0);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.dir / name)));
        EXPECT_EQ(read_file(e.dir / name), "new\n");
    }
    EXPECT_EQ(read_file(e.dir / "target"), "the target's text\n") << "written through a link";
    EXPECT_FALSE(fs::exists(e.dir / "missing")) << "made where a dangling link leads";
    // A directory stays, and nothing is made.
    EXPECT_EQ(create_new_file((e.dir / "directory").string()), nullptr);
    EXPECT_TRUE(fs::is_directory(e.dir / "directory"));
}

}  // namespace
}  // namespace quillmar::platform
