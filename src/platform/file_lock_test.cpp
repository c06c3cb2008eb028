#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "platform/file_lock.h"
#include "platform/processes.h"
#include "platform/temporary.h"
#include "support/left_entries.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

// True when another process takes the lock on `path` within `seconds`.
bool another_process_locks(const fs::path& path, unsigned seconds) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        file_lock lock(path.string());
        _exit(lock.status() == file_lock::state::held ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLock, AnotherProcessWaitsUntilItIsReleased) {
    const temporary_directory scratch("quillmar-lock-wait-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    {
        file_lock lock((dir / "lock").string());
        ASSERT_EQ(lock.status(), file_lock::state::held);
        EXPECT_FALSE(another_process_locks(dir / "lock", 1)) << "the lock is shared";
        EXPECT_TRUE(another_process_locks(dir / "other-lock", 10)) << "another file waits for this one";
    }
    EXPECT_TRUE(another_process_locks(dir / "lock", 10)) << "the lock outlives its holder";
    EXPECT_TRUE(fs::exists(dir / "lock")) << "the lock file stays";
}

TEST(FileLock, EndsWithAKilledHolder) {
    const temporary_directory scratch("quillmar-lock-killed-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        file_lock lock((dir / "lock").string());
        if (write(ready[1], "x", 1) != 1) _exit(1);
        for (;;) pause();
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_FALSE(another_process_locks(dir / "lock", 1));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(another_process_locks(dir / "lock", 10));
    close(ready[0]);
    close(ready[1]);
}

TEST(FileLock, ProgramsTheHolderStartsDoNotKeepIt) {
    const temporary_directory scratch("quillmar-lock-inherit-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    {
        file_lock lock((dir / "lock").string());
        // The shell ends at once; the program it leaves running would keep
        // an inherited lock for two seconds more.
        ASSERT_EQ(run_program("/bin/sh", {"-c", "sleep 2 >/dev/null 2>&1 &"}).status(), 0);
    }
    EXPECT_TRUE(another_process_locks(dir / "lock", 1));
}

TEST(FileLock, AProgramGivenTheLockKeepsItAfterTheHolderHasEnded) {
    const temporary_directory scratch("quillmar-lock-passed-on-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    {
        file_lock lock((dir / "lock").string());
        program_options options;
        options.lock = &lock;
        // The shell ends at once; the program it leaves running holds the
        // lock for two seconds more.
        ASSERT_EQ(run_program("/bin/sh", {"-c", "sleep 2 >/dev/null 2>&1 &"}, options).status(), 0);
    }
    EXPECT_FALSE(another_process_locks(dir / "lock", 1)) << "the program did not keep the lock";
    EXPECT_TRUE(another_process_locks(dir / "lock", 10));
}

TEST(FileLock, WhatStopsIt) {
    const temporary_directory scratch("quillmar-lock-fails-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    fs::create_directory(dir / "a-directory");
    EXPECT_EQ(file_lock((dir / "a-directory").string()).status(), file_lock::state::failed);
    EXPECT_EQ(file_lock((dir / "missing" / "lock").string()).status(), file_lock::state::failed);

    // A directory that takes no new file: checked as the user nobody when
    // run as root, who passes over permissions.
    fs::create_directory(dir / "read-only");
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(dir / "read-only", fs::perms(0555));
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        file_lock lock((dir / "read-only" / "lock").string());
        _exit(lock.status() == file_lock::state::cannot_create ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    fs::permissions(dir / "read-only", fs::perms(0755));
}

// Whoever can open the lock can hold it and stop every run: it is made
// for this user alone, and one that others may open, or that another user
// owns, is refused, with what the message names (the fault matrix checks
// the words).
TEST(FileLock, BelongsToThisUserAlone) {
    const temporary_directory scratch("quillmar-lock-own-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    {
        file_lock made((dir / "new").string());
        ASSERT_EQ(made.status(), file_lock::state::held);
        EXPECT_EQ(fs::status(dir / "new").permissions() & fs::perms::mask, fs::perms(0600));
    }
    const struct {
        fs::perms mode;
        const char* shown;
    } rows[] = {{fs::perms(0644), "0644"}, {fs::perms(0660), "0660"}, {fs::perms(0604), "0604"}};
    for (const auto& row : rows) {
        fs::permissions(dir / "new", row.mode);
        const file_lock lock((dir / "new").string());
        EXPECT_EQ(lock.status(), file_lock::state::untrusted);
        EXPECT_EQ(lock.why(), file_lock::reason::open_to_others);
        EXPECT_EQ(lock.detail(), row.shown);
    }
    if (geteuid() != 0) return; // only root can hand the lock to another user
    fs::permissions(dir / "new", fs::perms(0600));
    ASSERT_EQ(chown((dir / "new").c_str(), 65534, static_cast<gid_t>(-1)), 0);
    const file_lock theirs((dir / "new").string());
    EXPECT_EQ(theirs.status(), file_lock::state::untrusted);
    EXPECT_EQ(theirs.why(), file_lock::reason::owned_by_another);
    EXPECT_EQ(theirs.detail(), "nobody");
}

TEST(FileLock, IsNeverTakenThroughALinkOrOnAFifo) {
    test_support::left_entries e("lock");
    for (const char* name : {"link", "dangling-link", "fifo"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(file_lock((e.dir / name).string()).status(), file_lock::state::failed);
    }
    EXPECT_FALSE(fs::exists(e.dir / "missing")) << "a dangling link made a file where it leads";
    fs::permissions(e.dir / "hard-link", fs::perms(0600));
    EXPECT_EQ(file_lock((e.dir / "hard-link").string()).status(), file_lock::state::held);
}

TEST(FileLock, SaysOnceThatItWaitsAfterTwoSeconds) {
    const temporary_directory scratch("quillmar-lock-says-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    const std::string path = (dir / "lock").string();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        file_lock lock(path);
        if (::write(ready[1], "x", 1) != 1) _exit(1);
        sleep(3);
        _exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    int said = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        file_lock lock(path, [&] {
            ++said;
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
        });
        EXPECT_EQ(lock.status(), file_lock::state::held);
    }
    EXPECT_EQ(said, 1);
    int never = 0;
    { file_lock free_lock(path, [&] { ++never; }); }
    EXPECT_EQ(never, 0) << "said so without waiting";
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
}  // namespace quillmar::platform
