#include "platform/path_check.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>

#include "platform/temporary.h"
#include "trust/path_refusal.h"

namespace quillmar::platform {
namespace {

using quillmar::fault_words;
using quillmar::problem_words;

namespace fs = std::filesystem;

// The user that others' entries belong to where the tests may hand them over.
constexpr uid_t nobody = 65534;

void make_file(const fs::path& path) { std::ofstream(path) << "text\n"; }

void make_directory(const fs::path& path, fs::perms mode) {
    fs::create_directories(path);
    fs::permissions(path, mode);
}

// A scratch directory of this user's under the system's temporary directory
// (sticky, root's), and its physical name.
struct scratch {
    temporary_directory made{"quillmar-path-check-"};
    fs::path dir = fs::canonical(made.path());
};

// Every directory from the root down is examined, not only the entry's own:
// what the fault names and where it lies.
TEST(CheckPath, FindsTheFirstDirectoryAboveThatOthersMayChange) {
    scratch s;
    const fs::path& d = s.dir;
    make_directory(d / "open" / "inner" / "deeper", fs::perms(0755));
    fs::permissions(d / "open", fs::perms(0757));
    make_file(d / "open" / "inner" / "deeper" / "file");
    make_directory(d / "sticky" / "inner", fs::perms(0755));
    fs::permissions(d / "sticky", fs::perms(0777) | fs::perms::sticky_bit);
    make_file(d / "sticky" / "inner" / "file");
    make_directory(d / "plain" / "inner", fs::perms(0755));
    make_file(d / "plain" / "inner" / "file");

    struct row {
        const char* path;
        entry_rule rule;
        path_fault::place where;
        const char* entry; // relative to the scratch directory; "" when no fault
        const char* problem;
    };
    using place = path_fault::place;
    const row rows[] = {
        {"plain/inner/file", entry_rule::own_file, place::entry, "", ""},
        {"sticky/inner/file", entry_rule::own_file, place::entry, "", ""},
        {"open/inner/deeper/file", entry_rule::own_file, place::directory, "open",
         "may be written by others and has no sticky bit"},
        {"open/inner", entry_rule::own_directory, place::directory, "open",
         "may be written by others and has no sticky bit"},
        // The entry itself keeps its own rule: a working directory may not be
        // open to others, sticky or not.
        {"sticky", entry_rule::own_directory, place::entry, "sticky", "may be written by others"},
        {"sticky", entry_rule::shared_directory, place::entry, "", ""},
        {"plain/inner/file", entry_rule::own_directory, place::entry, "plain/inner/file", "is not a directory"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        const checked_path checked = check_path((d / r.path).string(), r.rule);
        if (*r.entry == '\0') {
            EXPECT_FALSE(checked.fault) << checked.fault->entry << " " << fault_words(*checked.fault);
            EXPECT_EQ(checked.physical, (d / r.path).string());
            continue;
        }
        ASSERT_TRUE(checked.fault);
        EXPECT_EQ(checked.fault->where, r.where);
        EXPECT_EQ(checked.fault->entry, (d / r.entry).string());
        EXPECT_EQ(problem_words(checked.fault->problem), r.problem);
        EXPECT_FALSE(checked.fault->missing);
    }
}

// A link is an entry of its own, and where it leads is walked as the rest.
TEST(CheckPath, WalksLinksWhereTheyLead) {
    scratch s;
    const fs::path& d = s.dir;
    make_directory(d / "open" / "inner", fs::perms(0755));
    fs::permissions(d / "open", fs::perms(0757));
    make_file(d / "open" / "inner" / "file");
    make_directory(d / "mine", fs::perms(0755));
    make_file(d / "mine" / "file");
    fs::create_symlink(d / "open" / "inner" / "file", d / "mine" / "absolute");
    fs::create_symlink("../open/inner", d / "mine" / "relative");
    fs::create_symlink("file", d / "mine" / "beside");
    fs::create_symlink("loop", d / "mine" / "loop");
    fs::create_symlink("missing", d / "mine" / "dangling");

    const checked_path beside = check_path((d / "mine" / "beside").string(), entry_rule::own_file);
    EXPECT_FALSE(beside.fault);
    EXPECT_EQ(beside.physical, (d / "mine" / "file").string());

    for (const char* name : {"mine/absolute", "mine/relative/file"}) {
        SCOPED_TRACE(name);
        const checked_path checked = check_path((d / name).string(), entry_rule::own_file);
        ASSERT_TRUE(checked.fault);
        EXPECT_EQ(checked.fault->entry, (d / "open").string());
        EXPECT_EQ(checked.physical, (d / "open" / "inner" / "file").string());
    }
    // ".." after a link is the parent of where the link leads; a path that
    // passes through a directory others may change is not trusted, even
    // where it comes back out of it.
    make_directory(d / "other" / "inner", fs::perms(0755));
    fs::create_symlink("../other/inner", d / "mine" / "to-other");
    const checked_path parent =
        check_path((d / "mine" / "to-other" / ".." / "inner").string(), entry_rule::own_directory);
    EXPECT_FALSE(parent.fault) << parent.fault->entry << " " << fault_words(*parent.fault);
    EXPECT_EQ(parent.physical, (d / "other" / "inner").string());
    const checked_path back = check_path((d / "mine" / "relative" / ".." / ".." / "mine").string(),
                                         entry_rule::own_directory);
    ASSERT_TRUE(back.fault);
    EXPECT_EQ(back.fault->entry, (d / "open").string());
    EXPECT_EQ(back.physical, (d / "mine").string());

    const checked_path loop = check_path((d / "mine" / "loop").string(), entry_rule::own_file);
    ASSERT_TRUE(loop.fault);
    EXPECT_EQ(loop.fault->where, path_fault::place::link);
    EXPECT_EQ(problem_words(loop.fault->problem), "leads through more than 40 links");

    const checked_path dangling = check_path((d / "mine" / "dangling").string(), entry_rule::own_file);
    ASSERT_TRUE(dangling.fault);
    EXPECT_TRUE(dangling.fault->missing);
    EXPECT_EQ(dangling.fault->entry, (d / "mine" / "missing").string());
}

// A relative path starts at the working directory's physical name.
TEST(CheckPath, ResolvesARelativePathFromTheWorkingDirectory) {
    scratch s;
    make_directory(s.dir / "work", fs::perms(0755));
    make_file(s.dir / "work" / "file");
    const fs::path was = fs::current_path();
    fs::current_path(s.dir / "work");
    const checked_path dot = check_path(".", entry_rule::own_directory);
    const checked_path file = check_path("file", entry_rule::own_file);
    const checked_path up = check_path("../work/file", entry_rule::own_file);
    fs::current_path(was);
    EXPECT_FALSE(dot.fault);
    EXPECT_EQ(dot.physical, (s.dir / "work").string());
    EXPECT_EQ(file.physical, (s.dir / "work" / "file").string());
    EXPECT_EQ(up.physical, (s.dir / "work" / "file").string());
    EXPECT_FALSE(up.fault);
}

// A walk that cannot go on says why, and opening stops there: a path
// through more directories than a walk holds open is refused at the first
// directory past the limit, before descriptors run out; a working directory
// deeper than the system lets a path be named is said to be so.
TEST(OpenChecked, StopsShortOfWhatIsTooDeep) {
    scratch s;
    const std::size_t above = static_cast<std::size_t>(std::distance(s.dir.begin(), s.dir.end())) - 1;
    const std::size_t levels = directory_depth_limit + 10 - above;
    fs::path deep = s.dir;
    fs::path past_limit;
    for (std::size_t i = 0; i < levels; ++i) {
        deep /= "d";
        if (above + i + 1 == static_cast<std::size_t>(directory_depth_limit) + 1) past_limit = deep;
    }
    make_directory(deep, fs::perms(0755));
    make_file(deep / "file");
    const checked_file opened = open_checked((deep / "file").string(), entry_rule::own_file);
    EXPECT_EQ(opened.opened.file, nullptr);
    EXPECT_TRUE(opened.stopped);
    ASSERT_TRUE(opened.check.fault);
    EXPECT_EQ(opened.check.fault->entry, past_limit.string());
    EXPECT_EQ(fault_words(*opened.check.fault), "lies in " + past_limit.string() + ", which is more than " +
                                                    std::to_string(directory_depth_limit) + " directories deep");

    // Deeper than PATH_MAX, reached one step at a time.
    const int was = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(was, 0);
    ASSERT_EQ(chdir(s.dir.c_str()), 0);
    int steps = 0;
    while (steps < 2100 && mkdir("e", 0755) == 0 && chdir("e") == 0) ++steps;
    const checked_file here = open_checked("file", entry_rule::own_file);
    ASSERT_EQ(fchdir(was), 0);
    close(was);
    EXPECT_EQ(steps, 2100);
    EXPECT_TRUE(here.stopped);
    ASSERT_TRUE(here.check.fault);
    EXPECT_EQ(fault_words(*here.check.fault), "lies in ., which is deeper than the system lets a path be named");
    // The scratch directory is removed from the top, where its names are short.
    const int top = open(s.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    for (;;) {
        const bool more = renameat(top, "e/e", top, "e-next") == 0;
        if (unlinkat(top, "e", AT_REMOVEDIR) != 0 || !more || renameat(top, "e-next", top, "e") != 0) break;
    }
    close(top);
}

// What another account owns, where only root can make the test: a sticky
// directory of theirs above the entry, a link of theirs in a sticky
// directory, and the entry itself.
TEST(CheckPath, RefusesWhatAnotherAccountOwns) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can hand entries to the user nobody";
    scratch s;
    const fs::path& d = s.dir;
    make_directory(d / "theirs" / "inner", fs::perms(0755));
    fs::permissions(d / "theirs", fs::perms(0777) | fs::perms::sticky_bit);
    make_file(d / "theirs" / "inner" / "file");
    ASSERT_EQ(chown((d / "theirs").c_str(), nobody, static_cast<gid_t>(-1)), 0);
    make_directory(d / "sticky", fs::perms(0777) | fs::perms::sticky_bit);
    make_directory(d / "mine", fs::perms(0755));
    make_file(d / "mine" / "file");
    fs::create_symlink(d / "mine" / "file", d / "sticky" / "link");
    ASSERT_EQ(lchown((d / "sticky" / "link").c_str(), nobody, static_cast<gid_t>(-1)), 0);
    make_file(d / "mine" / "their-file");
    ASSERT_EQ(chown((d / "mine" / "their-file").c_str(), nobody, static_cast<gid_t>(-1)), 0);

    using place = path_fault::place;
    const struct {
        const char* path;
        place where;
        const char* entry;
        const char* problem;
    } rows[] = {
        {"theirs/inner/file", place::directory, "theirs", "is owned by nobody, not by root"},
        {"sticky/link", place::link, "sticky/link",
         "is owned by nobody, not by root, in a directory where anyone may make links"},
        {"mine/their-file", place::entry, "mine/their-file", "is owned by nobody, not by root"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        const checked_path checked = check_path((d / r.path).string(), entry_rule::own_file);
        ASSERT_TRUE(checked.fault);
        EXPECT_EQ(checked.fault->where, r.where);
        EXPECT_EQ(checked.fault->entry, (d / r.entry).string());
        EXPECT_EQ(problem_words(checked.fault->problem), r.problem);
        EXPECT_TRUE(checked.fault->wrong_owner);
    }
    // A link of their own in a directory only this user may write is this
    // user's to keep.
    fs::create_symlink(d / "mine" / "file", d / "mine" / "link");
    ASSERT_EQ(lchown((d / "mine" / "link").c_str(), nobody, static_cast<gid_t>(-1)), 0);
    EXPECT_FALSE(check_path((d / "mine" / "link").string(), entry_rule::own_file).fault);
}

// What is opened is what is judged, and a FIFO neither holds the opening
// up nor passes for a file.
TEST(OpenChecked, ReadsTheFileThatWasChecked) {
    scratch s;
    const fs::path& d = s.dir;
    make_directory(d / "open" / "inner", fs::perms(0755));
    fs::permissions(d / "open", fs::perms(0757));
    make_file(d / "open" / "inner" / "file");
    make_file(d / "file");
    fs::permissions(d / "file", fs::perms(0646));
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    fs::create_symlink("open/inner/file", d / "link");

    checked_file linked = open_checked((d / "link").string(), entry_rule::own_file);
    ASSERT_NE(linked.opened.file, nullptr); // read all the same: the caller reports in order
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, linked.opened.file), 5u);
    EXPECT_STREQ(text, "text\n");
    std::fclose(linked.opened.file);
    ASSERT_TRUE(linked.check.fault);
    EXPECT_EQ(linked.check.fault->entry, (d / "open").string());
    EXPECT_EQ(linked.check.physical, (d / "open" / "inner" / "file").string());

    checked_file open_to_others = open_checked((d / "file").string(), entry_rule::own_file);
    ASSERT_NE(open_to_others.opened.file, nullptr);
    std::fclose(open_to_others.opened.file);
    ASSERT_TRUE(open_to_others.check.fault);
    EXPECT_EQ(problem_words(open_to_others.check.fault->problem), "may be written by others");

    const checked_file fifo = open_checked((d / "fifo").string(), entry_rule::own_file);
    EXPECT_EQ(fifo.opened.file, nullptr);
    ASSERT_TRUE(fifo.check.fault);
    EXPECT_EQ(problem_words(fifo.check.fault->problem), "is not a regular file");

    const checked_file missing = open_checked((d / "missing").string(), entry_rule::own_file);
    EXPECT_EQ(missing.opened.file, nullptr);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_TRUE(missing.check.fault->missing);
}

// Walks that take up the directories of earlier ones judge them as a first
// walk does: a directory opened to others since is found at fault, a link
// is still followed, a file is still read through what was checked, and
// the answers are those of walks without the memory.
TEST(WalkMemory, LaterWalksJudgeTheDirectoriesTheyTakeUpAgain) {
    temporary_directory made{"quillmar-walk-memory-"};
    const fs::path d = fs::canonical(made.path());
    fs::create_directories(d / "plain" / "inner");
    fs::permissions(d / "plain", fs::perms(0755));
    fs::permissions(d / "plain" / "inner", fs::perms(0755));
    std::ofstream(d / "plain" / "inner" / "file") << "text\n";
    fs::create_directory_symlink("plain/inner", d / "link");

    walk_memory memory;
    struct step {
        const char* path;
        fs::perms plain_mode; // set on "plain" before the walk
        const char* fault;    // the entry at fault, relative to d; "" when none
    };
    const step steps[] = {
        {"plain/inner/file", fs::perms(0755), ""},
        {"link/file", fs::perms(0755), ""},
        {"plain/inner/file", fs::perms(0757), "plain"},
        {"link/file", fs::perms(0757), "plain"},
        {"plain/inner", fs::perms(0757), "plain"},
        {"plain/inner/file", fs::perms(0755), ""},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(std::string(s.path) + (*s.fault ? " at fault" : ""));
        fs::permissions(d / "plain", s.plain_mode);
        const bool directory = fs::path(s.path).filename() == "inner";
        const checked_path checked =
            check_path((d / s.path).string(), directory ? entry_rule::own_directory : entry_rule::own_file);
        EXPECT_EQ(checked.physical, (d / (directory ? "plain/inner" : "plain/inner/file")).string());
        if (*s.fault == '\0') {
            EXPECT_FALSE(checked.fault) << checked.fault->entry << " " << fault_words(*checked.fault);
        } else {
            ASSERT_TRUE(checked.fault);
            EXPECT_EQ(checked.fault->entry, (d / s.fault).string());
            EXPECT_EQ(checked.fault->where, path_fault::place::directory);
        }
        if (directory) continue;
        const checked_file opened = open_checked((d / s.path).string(), entry_rule::own_file);
        ASSERT_NE(opened.opened.file, nullptr);
        char text[8] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text - 1, opened.opened.file), 5u);
        EXPECT_STREQ(text, "text\n");
        std::fclose(opened.opened.file);
        EXPECT_EQ(opened.check.fault.has_value(), *s.fault != '\0');
    }
    fs::permissions(d / "plain", fs::perms(0755));
}

// A walk memory made while another exists leaves the first one's
// directories to it: after it ends, walks still take them up.
TEST(WalkMemory, ASecondMemoryChangesNothing) {
    temporary_directory made{"quillmar-walk-memory-"};
    const fs::path d = fs::canonical(made.path());
    fs::create_directory(d / "dir");
    std::ofstream(d / "dir" / "file") << "text\n";
    walk_memory first;
    EXPECT_FALSE(check_path((d / "dir" / "file").string(), entry_rule::own_file).fault);
    { walk_memory second; }
    const checked_path again = check_path((d / "dir" / "file").string(), entry_rule::own_file);
    EXPECT_FALSE(again.fault);
    EXPECT_EQ(again.physical, (d / "dir" / "file").string());
}

}  // namespace
}  // namespace quillmar::platform
