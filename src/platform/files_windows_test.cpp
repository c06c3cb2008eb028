// The files of Windows, under Wine on the test machine.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/platform_windows.h"
#include "platform/temporary.h"

namespace quillmar::platform {
namespace {

// Whether this user may add files to a directory is its access list's
// answer: another handle open on it that does not share writing (one was,
// for a moment, under Wine while other runs wrote in the directory) is no
// denial.
TEST(MayAddFiles, ADirectoryHeldOpenByAnotherHandleIsStillWritable) {
    const temporary_directory dir("quillmar-files-");
    ASSERT_TRUE(dir.made());
    const std::string name = dir.path().string();
    EXPECT_EQ(may_add_files(name), directory_access::writable);
    HANDLE held = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(may_add_files(name), directory_access::writable);
    CloseHandle(held);
    EXPECT_EQ(may_add_files(dir / "missing"), directory_access::missing);
}

}  // namespace
}  // namespace quillmar::platform
