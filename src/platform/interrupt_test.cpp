#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "common/replacement_file.h"
#include "platform/fresh_directory_for_tests.h"
#include "platform/platform.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

// Writes half a file beside `output`, as the writers do, and is interrupted.
// `committed`: the file was already renamed to `output`.
[[noreturn]] void interrupted_while_writing(const fs::path& output, int sig, bool committed) {
    prepare_process();
    replacement_file file(output.string());
    if (!file.is_open()) std::_Exit(2);
    file.writer().write("half of a signed artic").flush_to_disk();
    if (committed && !file.commit()) std::_Exit(3);
    std::raise(sig);
    std::_Exit(4);
}

TEST(Interrupt, RemovesTheFileBeingWrittenAndEndsTheProcessBySignal) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const fs::path dir = fresh_directory("interrupt", "half-" + std::to_string(sig));
        EXPECT_EXIT(interrupted_while_writing(dir / "signed", sig, false), ::testing::KilledBySignal(sig), "");
        EXPECT_TRUE(fs::is_empty(dir)) << "the temporary file is left";
        fs::remove_all(dir);
    }
}

TEST(Interrupt, KeepsTheFileOnceItIsRenamed) {
    const fs::path dir = fresh_directory("interrupt", "renamed");
    EXPECT_EXIT(interrupted_while_writing(dir / "signed", SIGTERM, true),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(fs::exists(dir / "signed"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
    fs::remove_all(dir);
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
