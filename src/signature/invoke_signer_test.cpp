#include "signature/invoke_signer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillmar
