#include "run/output_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/temporary.h"
#include "support/test_files.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

using platform::others_entry_in_sticky_directory;
using platform::temporary_directory;
using test_support::make_file;

// In a sticky directory of root's, an output that a third account left
// there cannot be replaced by this user: that is found before signing, and
// said; the user's own entry and a new name pass. Three accounts: root makes
// the case, the run is made as nobody, the entry is daemon's.
TEST(OutputEntry, AnotherUsersInAStickyDirectoryIsSaidBeforeSigning) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make entries of two other accounts";
    const temporary_directory scratch("quillmar-sticky-output-");
    ASSERT_TRUE(scratch.made());
    fs::permissions(scratch.path(), fs::perms(01777));
    const std::string theirs = scratch / "theirs";
    const std::string mine = scratch / "mine";
    make_file(theirs, fs::perms(0666), "their text\n");
    make_file(mine, fs::perms(0644), "my text\n");
    ASSERT_EQ(chown(theirs.c_str(), 1, 1), 0);
    ASSERT_EQ(chown(mine.c_str(), 65534, 65534), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        const result<void> refused = check_output_directory(theirs);
        const bool said = !refused && refused.error().cause == theirs + " is another user's, in a directory where "
                                                                          "only its owner may replace it; name "
                                                                          "another output.";
        _exit(!said ? 11 : !check_output_directory(mine) ? 12 : !check_output_directory(scratch / "new") ? 13 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: cannot become nobody, 11: not said, 12, 13: refused wrongly";
    EXPECT_FALSE(others_entry_in_sticky_directory(theirs)) << "root may replace any entry";
}

}  // namespace
}  // namespace quillmar
