// What the platform layer makes of entries left under a file's name: a
// symbolic link, another name of a file, a FIFO, a directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/temporary.h"
#include "support/test_files.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

using test_support::read_file;

// Binary mode and truncation make the file hold exactly these bytes, so later comparisons can be
// exact.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The entries, each named after what it is, beside a regular file "target".
struct entries {
    // Must stay declared above dir, which is taken from it: members are initialised in the order
    // they are declared.
    temporary_directory scratch;
    const fs::path& dir = scratch.path();
    explicit entries(const std::string& name) : scratch("quillmar-entries-" + name + "-") {
        if (!scratch.made()) throw std::runtime_error("no temporary directory");
        write(dir / "target", "the target's text\n");
        write(dir / "regular", "a regular file\n");
        // A relative target is resolved from the link's own directory, so both links stay inside
        // scratch.
        fs::create_symlink("target", dir / "link");
        // No entry is called "missing", so a test that later finds one knows a link was followed.
        fs::create_symlink("missing", dir / "dangling-link");
        fs::create_hard_link(dir / "target", dir / "hard-link");
        if (mkfifo((dir / "fifo").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        fs::create_directory(dir / "directory");
    }
};

TEST(OpenForReading, OpensOnlyWhatTheRuleAllowsAndNeverWaitsForAFifo) {
    entries e("read");
    struct row {
        const char* name;
        bool regular;          // opened under file_rule::regular
        bool regular_not_link; // opened under file_rule::regular_not_link
    };
    // The two columns differ only for "link": a hard link is the file itself under another name,
    // so even regular_not_link opens it.
    const row rows[] = {
        {"regular", true, true},  {"link", true, false},     {"hard-link", true, true},
        {"fifo", false, false},   {"directory", false, false}, {"dangling-link", false, false},
        {"missing", false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        for (auto [rule, expected] : {std::pair{file_rule::regular, r.regular},
                                      std::pair{file_rule::regular_not_link, r.regular_not_link}}) {
            // No process writes to the FIFO, so an open that waited for a writer would hang here
            // instead of failing.
            std::FILE* file = open_for_reading((e.dir / r.name).string(), rule).file;
            EXPECT_EQ(file != nullptr, expected) << static_cast<int>(rule);
            if (file) std::fclose(file);
        }
    }
}

TEST(CreateNewFile, RemovesWhatIsLeftWithoutFollowingIt) {
    entries e("create");
    for (const char* name : {"regular", "link", "dangling-link", "hard-link", "fifo", "absent"}) {
        SCOPED_TRACE(name);
        std::FILE* file = create_new_file((e.dir / name).string());
        ASSERT_NE(file, nullptr);
        EXPECT_GE(std::fputs("new\n", file), 0);
        EXPECT_EQ(std::fclose(file), 0);
        // symlink_status looks at the entry itself; status would follow a link and report the
        // regular file behind it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.dir / name)));
        EXPECT_EQ(read_file(e.dir / name), "new\n");
    }
    // Both link and hard-link lead to this text: writing through the one, or truncating the other
    // in place, would have changed it.
    EXPECT_EQ(read_file(e.dir / "target"), "the target's text\n") << "written through a link";
    EXPECT_FALSE(fs::exists(e.dir / "missing")) << "made where a dangling link leads";
    // A directory stays, and nothing is made.
    EXPECT_EQ(create_new_file((e.dir / "directory").string()), nullptr);
    EXPECT_TRUE(fs::is_directory(e.dir / "directory"));
}

TEST(FileLock, IsNeverTakenThroughALinkOrOnAFifo) {
    entries e("lock");
    for (const char* name : {"link", "dangling-link", "fifo"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(file_lock((e.dir / name).string()).status(), file_lock::state::failed);
    }
    EXPECT_FALSE(fs::exists(e.dir / "missing")) << "a dangling link made a file where it leads";
    // Permissions belong to the file, not to the name, so target gets them too. Another name of a
    // regular file is no link to follow, and the lock must be held.
    fs::permissions(e.dir / "hard-link", fs::perms(0600));
    EXPECT_EQ(file_lock((e.dir / "hard-link").string()).status(), file_lock::state::held);
}

TEST(FileLock, SaysOnceThatItWaitsAfterTwoSeconds) {
    const temporary_directory scratch("quillmar-lock-says-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    const std::string path = (dir / "lock").string();
    // The child writes one byte after making its lock, so the parent does not try for the lock
    // first.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        file_lock lock(path);
        if (::write(ready[1], "x", 1) != 1) _exit(1);
        // Three seconds outlast the two after which the waiting lock speaks, and leave about one
        // more in which a second message would show.
        sleep(3);
        // _exit skips destructors and exit handlers, so the child cleans up nothing that the
        // parent still uses.
        _exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    int said = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        file_lock lock(path, [&] {
            ++said;
            // The clock starts before the constructor runs, so about 2000 ms should have passed;
            // 1900 leaves some slack.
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

TEST(RunProgram, TakesTheProgramsOutputThroughAPipe) {
    std::string output;
    program_options options;
    options.output = &output;
    // The shell's printf receives \n as two characters and makes a line end of them. Exit code 3
    // shows that a program that fails still counts as started.
    program_result r = run_program("/bin/sh", {"-c", "printf 'armor\\nlines\\n'; exit 3"}, options);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.status(), 3);
    EXPECT_EQ(output, "armor\nlines\n");
}

// Inputs reach the program through pipes it opens by name, each whole and
// in its place, however much larger than a pipe holds; a program that
// reads none of an input, or only part, leaves this process unharmed, and
// its own descriptors keep their place.
TEST(RunProgram, FeedsInputsThroughPipesByTheirNames) {
    const std::string large(3 << 20, 'x');
    const struct {
        const char* what;
        std::string script;
        std::string first, second;
        int status;
        std::string output;
    } rows[] = {
        {"both read in order", "cat \"$1\" \"$2\"", "signature\n", "text\n", 0, "signature\ntext\n"},
        {"a large one", "wc -c < \"$2\"; cat \"$1\"", "sig\n", large, 0, std::to_string(large.size()) + "\nsig\n"},
        {"an empty one", "cat \"$1\"; wc -c < \"$2\"", "", "", 0, "0\n"},
        {"none read", "exit 4", large, large, 4, ""},
        {"part read", "head -c 5 \"$2\"; exit 5", "", large, 5, "xxxxx"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::string output;
        program_options options;
        options.output = &output;
        options.inputs = {{3, r.first}, {4, r.second}};
        const program_result ran =
            run_program("/bin/sh", {"-c", r.script, "sh", input_name(3), input_name(4)}, options);
        EXPECT_TRUE(ran.started);
        EXPECT_EQ(ran.status(), r.status);
        EXPECT_EQ(output, r.output);
    }
}

}  // namespace
}  // namespace quillmar::platform
