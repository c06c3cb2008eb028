#include "signature/invoke_signer.h"

#include <gtest/gtest.h>

#include "common/messages.h"

namespace quillmar {
namespace {

TEST(InvokeSigner, GnuPGItselfIsRecognisedByItsProgramName) {
    for (std::string_view gpg : {"gpg", "gpg2", "gpg1", "/usr/bin/gpg", "C:\\GnuPG\\bin\\gpg.exe",
                                 "GPG.EXE", "Gpg2.Exe", "./gpg"})
        EXPECT_TRUE(names_gpg(gpg)) << gpg;
    for (std::string_view other : {"quillmar-gpg", "/usr/local/bin/quillmar-gpg", "gpgv", "pgp",
                                   "gpg/signer", "gpg.bat", "mygpg", ".exe", ""})
        EXPECT_FALSE(names_gpg(other)) << other;
}

// A signer that cannot be started fails the run as one that left no armor,
// and the cause says why, even for one named gpg.
TEST(InvokeSigner, ASignerThatCannotStartIsNamedInTheCause) {
    for (const std::string program : {"no-such-dir/quillmar-gpg", "no-such-dir/gpg"}) {
        SCOPED_TRACE(program);
        const result<void> ran = invoke_signer(program, program, "news@example.org", nullptr);
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error().line, messages::cannot_open_armor);
        EXPECT_TRUE(ran.error().cause.starts_with("the signer " + program + " could not be started: "))
            << ran.error().cause;
        EXPECT_TRUE(ran.error().cause.ends_with(".")) << ran.error().cause;
    }
}

// A signer the trust check did not find is not looked for again: a bare
// name is never run from the working directory.
TEST(InvokeSigner, ASignerNotFoundIsNotLookedForAgain) {
    const struct {
        const char* program;
        const char* cause;
    } rows[] = {
        {"quillmar-gpg", "the signer quillmar-gpg could not be started: there is none in PATH's directories (the "
                         "working directory is never searched, nor a directory named relative to it)."},
        {"./quillmar-gpg", "the signer ./quillmar-gpg could not be started: No such file or directory."},
    };
    for (const auto& row : rows) {
        const result<void> ran = invoke_signer(row.program, "", "news@example.org", nullptr);
        ASSERT_FALSE(ran);
        EXPECT_EQ(ran.error().line, messages::cannot_open_armor);
        EXPECT_EQ(ran.error().cause, row.cause);
    }
}

}  // namespace
}  // namespace quillmar
