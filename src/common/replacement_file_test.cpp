#include "common/replacement_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/temporary.h"
#include "support/test_files.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

class ReplacementFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.made());
        target_ = (dir_ / "target").string();
    }

    static std::string read(const fs::path& path) { return test_support::read_file(path); }
    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Counts the top level only, without descending: the target alone gives 1, and a leftover new
    // file beside it would give 2.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    // Must stay declared before dir_, which is initialized from its path.
    const platform::temporary_directory scratch_{"quillmar-replacement-"};
    const fs::path dir_ = scratch_.path();
    std::string target_;
};

// Until a commit the target keeps its old text; a commit, flushed to the
// disk or left in the cache, puts the new file in its place with the old
// mode; without one nothing changes. No new file is left beside it.
TEST_F(ReplacementFile, CommitPutsTheNewFileInPlaceWithTheOldMode) {
    using durability = replacement_file::durability;
    const std::string old_text = "the old text, longer than the new\n";
    struct row {
        const char* what;
        std::optional<durability> commit; // none: destroyed without a commit
        std::string after;
    };
    const row rows[] = {
        {"committed to the disk", durability::on_disk, "new text\n"},
        {"committed without waiting for the disk", durability::in_cache, "new text\n"},
        {"never committed", std::nullopt, old_text},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        write(target_, old_text);
        fs::permissions(target_, fs::perms(0640));
        {
            replacement_file file(target_);
            ASSERT_TRUE(file.is_open());
            EXPECT_EQ(fs::path(file.path()).parent_path(), dir_);
            file.writer().write("new ").write("text\n");
            EXPECT_EQ(read(target_), old_text) << "replaced before commit";
            if (c.commit) {
                EXPECT_TRUE(file.commit(*c.commit));
            }
        }
        EXPECT_EQ(read(target_), c.after);
        EXPECT_EQ(fs::status(target_).permissions(), fs::perms(0640));
        EXPECT_EQ(entries(), 1u);
    }
}

TEST_F(ReplacementFile, FailuresLeaveTheTargetAndNoNewFile) {
    // The parent directory is never created, so no new file can be made and commit() returns false
    // at its first check.
    replacement_file nowhere((dir_ / "missing" / "target").string());
    EXPECT_FALSE(nowhere.is_open());
    EXPECT_FALSE(nowhere.commit());

    // A rename over a directory that holds a file fails.
    fs::create_directories(dir_ / "target" / "inside");
    {
        replacement_file file(target_);
        ASSERT_TRUE(file.is_open());
        file.writer().write("text\n");
        EXPECT_FALSE(file.commit());
        // The first failure went through discard(), so the second call finds no open file and does
        // not try the rename again.
        EXPECT_FALSE(file.commit()) << "a failed commit is final";
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "target" / "inside"));
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace quillmar
