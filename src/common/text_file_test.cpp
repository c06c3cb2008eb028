#include "common/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/temporary.h"

namespace quillmar {
namespace {

// A file of the system's that says it is empty yet holds text, as a
// program's output or a pipe does: what it reads stops one byte past the
// limit, with no length to go by.
TEST(ReadInput, StopsPastTheLimitWithoutALengthToGoBy) {
    const input_text whole = read_input("/proc/self/status");
    ASSERT_TRUE(whole.ok()) << whole.reason;
    ASSERT_GT(whole.text.size(), 10u);
    const input_text cut = read_input("/proc/self/status", whole.text.size() / 2);
    EXPECT_EQ(cut.reason, "it holds more than 0 MiB, the most that is read");
    EXPECT_EQ(cut.text, "");
}

// A regular file is read to the byte up to the limit, and refused by its
// length past it, before it is read; what is no regular file is refused
// without being opened for reading.
TEST(ReadInput, TakesRegularFilesUpToTheLimitOnly) {
    const platform::temporary_directory dir("quillmar-input-test-");
    ASSERT_TRUE(dir.made());
    const std::string file = dir / "article";
    std::ofstream(file, std::ios::binary) << std::string(1 << 20, 'a');
    EXPECT_EQ(read_input(file, 1 << 20).text, std::string(1 << 20, 'a'));
    EXPECT_EQ(read_input(file, (1 << 20) - 1).reason, "it holds more than 0 MiB, the most that is read");
    EXPECT_EQ(read_input(file, 1 << 20 << 1).text.size(), 1u << 20);

    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_input(fifo).reason, "it is not a regular file");
    EXPECT_EQ(read_input("/dev/zero").reason, "it is not a regular file");
    EXPECT_EQ(read_input(dir / "absent").reason, "No such file or directory");
    EXPECT_EQ(read_input(dir.path().string()).reason, "it is a directory");
}

}  // namespace
}  // namespace quillmar
