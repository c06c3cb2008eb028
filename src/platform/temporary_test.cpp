/*
 * Checks temporary directories and files against the real file system. Inner blocks end the
 * objects' lives early, so the lines after them can look at what the destructors left. The ASSERT
 * lines stop a test where later steps need an entry that was not made.
 */
#include "platform/temporary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

// Counts direct entries only; a default-constructed directory_iterator is the end.
std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(TemporaryDirectory, IsNewPrivateAndGoesWithAllItHolds) {
    fs::path made;
    {
        const temporary_directory dir("quillmar-temporary-");
        ASSERT_TRUE(dir.made());
        made = dir.path();
        EXPECT_EQ(made.parent_path(), fs::temp_directory_path());
        EXPECT_TRUE(made.filename().string().starts_with("quillmar-temporary-"));
        EXPECT_EQ(fs::status(made).permissions() & (fs::perms::group_all | fs::perms::others_all),
                  fs::perms::none);
        // Declared after dir and so destroyed before it: its own removal comes first.
        const temporary_directory other("quillmar-temporary-", made);
        ASSERT_TRUE(other.made());
        EXPECT_EQ(other.path().parent_path(), made);
        EXPECT_EQ(dir / "file", (made / "file").string());
        std::ofstream(dir / "file") << "text\n";
        fs::create_directories(made / "sub" / "deeper");
    }
    EXPECT_FALSE(fs::exists(made));
    // The directory in made is gone by now, so the parent does not exist and creation fails
    // without another try.
    EXPECT_FALSE(temporary_directory("x-", made / "missing").made());
}

TEST(TemporaryFile, IsMadeBesideItsTargetAndRemovedUnlessKept) {
    const temporary_directory dir("quillmar-temporary-file-");
    ASSERT_TRUE(dir.made());
    const std::string target = dir / "target";
    std::ofstream(target) << "old\n";
    fs::permissions(target, fs::perms(0640));
    {
        temporary_file removed(target);
        temporary_file kept(target);
        ASSERT_TRUE(removed.is_open() && kept.is_open());
        EXPECT_NE(removed.path(), kept.path());
        EXPECT_EQ(fs::path(kept.path()).parent_path(), dir.path());
        EXPECT_EQ(fs::status(kept.path()).permissions(), fs::perms(0640)) << "the target's mode";
        std::FILE* stream = kept.take_stream();
        ASSERT_NE(stream, nullptr);
        // The first call left stream_ null, so the caller alone closes the file.
        EXPECT_EQ(kept.take_stream(), nullptr);
        EXPECT_GE(std::fputs("new\n", stream), 0);
        EXPECT_EQ(std::fclose(stream), 0);
        fs::rename(kept.path(), dir / "kept");
        kept.keep();
        EXPECT_FALSE(kept.is_open());
        // Three entries: the target, the renamed file, and the one that removed still holds.
        EXPECT_EQ(entries(dir.path()), 3u);
    }
    EXPECT_EQ(entries(dir.path()), 2u) << "the file not kept is left";
    EXPECT_TRUE(fs::exists(dir / "kept"));
    // The target's directory does not exist, so the file cannot be created and path_ stays empty.
    EXPECT_FALSE(temporary_file((dir.path() / "missing" / "target").string()).is_open());
}

}  // namespace
}  // namespace quillmar::platform
