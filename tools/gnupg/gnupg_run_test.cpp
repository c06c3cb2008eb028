#include "gnupg/gnupg_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmar::gnupg {
namespace {

// The home's arguments come first, then the run's own, each as given; the
// options reach the program (its output is read, its exit status kept). A
// shell stands in for gpg and prints what it was given after its script.
TEST(GnupgRun, TheHomeComesBeforeTheRunsArguments) {
    const std::string script = "printf '%s|' \"$@\"; exit 3";
    struct row {
        std::vector<std::string> home, args;
        const char* given;
    };
    const row rows[] = {
        {{"--homedir", "/home/board/.gnupg"}, {"--batch", "--", "a b"}, "--homedir|/home/board/.gnupg|--batch|--|a b|"},
        {{}, {"--keyring", "k.gpg", "sig", "text"}, "--keyring|k.gpg|sig|text|"},
        {{"--homedir", "h"}, {}, "--homedir|h|"},
    };
    for (const row& r : rows) {
        std::vector<std::string> home = {"-c", script, "sh"};
        home.insert(home.end(), r.home.begin(), r.home.end());
        std::string output;
        platform::program_options options;
        options.output = &output;
        const platform::program_result ran = run_gnupg({"gpg", "/bin/sh"}, home, r.args, options);
        EXPECT_EQ(output, r.given);
        EXPECT_EQ(ran.status(), 3) << r.given;
    }
}

// A program that cannot start says why and runs nothing.
TEST(GnupgRun, AProgramThatIsNotThereDoesNotStart) {
    const platform::program_result ran = run_gnupg({"gpg", "/nonexistent/gpg"}, {"--homedir", "h"}, {"--version"});
    EXPECT_FALSE(ran.started);
    EXPECT_EQ(ran.status(), -1);
}

}  // namespace
}  // namespace quillmar::gnupg
