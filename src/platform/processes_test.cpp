#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/processes.h"
#include "platform/temporary.h"
#include "support/test_files.h"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

using test_support::make_file;

// A name with a slash as it stands, a bare name in each directory of PATH
// named from the root, the first executable regular file: never the working
// directory, nor a directory named relative to it.
TEST(LocateProgram, SearchesPathAsTheSignerIsStarted) {
    const temporary_directory scratch("quillmar-access-path-");
    ASSERT_TRUE(scratch.made());
    const fs::path& dir = scratch.path();
    for (const char* sub : {"a", "b", "c"}) fs::create_directory(dir / sub);
    make_file(dir / "a" / "signer", fs::perms(0644)); // not executable: passed over
    fs::create_directory(dir / "b" / "signer");       // a directory: passed over
    make_file(dir / "c" / "signer", fs::perms(0755));
    make_file(dir / "signer", fs::perms(0755));

    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    const std::string in = (dir / "a").string() + ":" + (dir / "b").string() + ":";
    setenv("PATH", (in + (dir / "c").string()).c_str(), 1);
    EXPECT_EQ(locate_program("signer"), (dir / "c" / "signer").string());
    EXPECT_EQ(locate_program("no-such-signer"), std::nullopt);
    EXPECT_EQ(locate_program("./anything"), "./anything");
    // An empty entry, ".", and a relative one are passed over.
    const fs::path was = fs::current_path();
    fs::current_path(dir);
    setenv("PATH", (in + ":.:c:" + (dir / "c").string()).c_str(), 1);
    EXPECT_EQ(locate_program("signer"), (dir / "c" / "signer").string());
    setenv("PATH", ".:c", 1);
    EXPECT_EQ(locate_program("signer"), std::nullopt);
    fs::current_path(was);
    setenv("PATH", saved.c_str(), 1);
}


TEST(RunProgram, TakesTheProgramsOutputThroughAPipe) {
    std::string output;
    program_options options;
    options.output = &output;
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
