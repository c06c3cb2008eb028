#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/processes.h"
#include "platform/temporary.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// Half of a file written to a new temporary file beside `target`, as the
// writers do; its stream stays open.
void write_half(temporary_file& file) {
    std::FILE* stream = file.take_stream();
    if (stream == nullptr || std::fputs("half of a signed artic", stream) < 0 || std::fflush(stream) != 0)
        std::_Exit(2);
}

// Writes half a file beside `output` and is interrupted. `committed`: the
// file was already renamed to `output`.
[[noreturn]] void interrupted_while_writing(const fs::path& output, int sig, bool committed) {
    prepare_process();
    temporary_file file(output.string());
    write_half(file);
    if (committed) {
        if (!replace_file(file.path(), output.string())) std::_Exit(3);
        file.keep();
    }
    std::raise(sig);
    std::_Exit(4);
}

TEST(Interrupt, RemovesTheFileBeingWrittenAndEndsTheProcessBySignal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const temporary_directory dir("quillmar-interrupt-half-" + std::to_string(sig) + "-");
        ASSERT_TRUE(dir.made());
        EXPECT_EXIT(interrupted_while_writing(dir.path() / "signed", sig, false),
                    ::testing::KilledBySignal(sig), "");
        EXPECT_TRUE(fs::is_empty(dir.path())) << "the temporary file is left";
    }
}

TEST(Interrupt, KeepsTheFileOnceItIsRenamed) {
    const temporary_directory dir("quillmar-interrupt-renamed-");
    ASSERT_TRUE(dir.made());
    EXPECT_EXIT(interrupted_while_writing(dir.path() / "signed", SIGTERM, true),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(fs::exists(dir.path() / "signed"));
    EXPECT_EQ(entries(dir.path()), 1u);
}

// Files open at once, some of them done with before the interrupt: the
// interrupt removes every file still open, and only those.
[[noreturn]] void interrupted_with_several_open(const fs::path& dir) {
    prepare_process();
    temporary_file first((dir / "first").string());
    temporary_file second((dir / "second").string());
    write_half(first);
    write_half(second);
    {
        // Removed before the interrupt: its place goes to the next file.
        temporary_file gone((dir / "gone").string());
        gone.remove();
    }
    temporary_file third((dir / "third").string());
    write_half(third);
    temporary_file kept((dir / "kept").string());
    write_half(kept);
    if (!replace_file(kept.path(), (dir / "kept").string())) std::_Exit(3);
    kept.keep();
    std::raise(SIGTERM);
    std::_Exit(4);
}

TEST(Interrupt, RemovesEveryFileOpenAtOnce) {
    const temporary_directory dir("quillmar-interrupt-several-");
    ASSERT_TRUE(dir.made());
    EXPECT_EXIT(interrupted_with_several_open(dir.path()), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(fs::exists(dir.path() / "kept"));
    EXPECT_EQ(entries(dir.path()), 1u) << "a temporary file is left";
}

TEST(Interrupt, ASignalIgnoredFromTheStartStaysIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            prepare_process();
            std::raise(SIGHUP);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmar::platform
