#include "trust/trust_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/access.h"
#include "support/in_temporary_directory.h"
#include "support/test_files.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;

using test_support::make_file;

// The run's inputs, each of this user's alone, then one changed: the first
// entry another user could change is refused, by its name as given; a
// signer or output directory that does not exist is passed over.
TEST(CheckTrust, RefusesTheFirstEntryAnotherUserCouldChange) {
    const in_temporary_directory scratch("quillmar-trust-");
    ASSERT_TRUE(scratch.made());
    // check_trust names the signer's directory by its resolved path, so the expected names must be
    // resolved too. If the temporary directory were reached through a link, {dir} would otherwise
    // not match.
    const fs::path top = fs::canonical(scratch.path());
    // In 0646 and 0757 the group has no write bit (4 and 5), so the refusal can only be about
    // others. The last two rows differ by the sticky bit alone, which is enough to make the
    // output's directory acceptable.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::string line; // "" when the inputs are trusted; {dir} stands for the run's directory
    } rows[] = {
        {"nothing changed", [](const fs::path&) {}, ""},
        {"quillmar.ini others may write",
         [](const fs::path& dir) { fs::permissions(dir / "quillmar.ini", fs::perms(0646)); },
         "quillmar.ini may be written by others."},
        {"the signer's directory others may write",
         [](const fs::path& dir) { fs::permissions(dir / "bin", fs::perms(0757)); },
         "the signer's directory {dir}/bin may be written by others."},
        {"the signer others may write",
         [](const fs::path& dir) { fs::permissions(dir / "bin" / "signer", fs::perms(0757)); },
         "the signer {dir}/bin/signer may be written by others."},
        {"no signer", [](const fs::path& dir) { fs::remove(dir / "bin" / "signer"); }, ""},
        {"the article others may write", [](const fs::path& dir) { fs::permissions(dir / "article", fs::perms(0646)); },
         "the article article may be written by others."},
        {"the output's directory others may write",
         [](const fs::path& dir) { fs::permissions(dir / "out", fs::perms(0777)); },
         "the output's directory out may be written by others and has no sticky bit."},
        {"the output's directory others may write, with the sticky bit",
         [](const fs::path& dir) { fs::permissions(dir / "out", fs::perms(01777)); }, ""},
    };
    // Each row gets a directory of its own, run1 to run8, so a changed mode or a removed signer
    // cannot carry over to the next.
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path dir = top / ("run" + std::to_string(++n));
        fs::create_directories(dir / "bin");
        fs::create_directory(dir / "out");
        make_file(dir / "quillmar.ini", fs::perms(0600));
        make_file(dir / "article", fs::perms(0600));
        make_file(dir / "bin" / "signer", fs::perms(0755));
        // The change comes before both check_path calls, whose results are handed in: made later,
        // it would leave quillmar.ini or the article counted as they were before it.
        r.change(dir);
        fs::current_path(dir);
        const platform::checked_path settings = platform::check_path("quillmar.ini", platform::entry_rule::own_file);
        const platform::checked_path article = platform::check_path("article", platform::entry_rule::own_file);
        // The signer is named from the root, so PATH plays no part. out/signed is never made:
        // check_trust looks only at the directory it names, out.
        const std::string signer = (dir / "bin" / "signer").string(), article_path = "article",
                          output = "out/signed";
        const result<std::string> trusted = check_trust({settings, signer, article_path, article, output});
        fs::current_path(top);
        std::string expected = r.line;
        if (const std::size_t at = expected.find("{dir}"); at != std::string::npos)
            expected.replace(at, 5, dir.string());
        EXPECT_EQ(trusted ? "" : trusted.error().line, expected);
        if (trusted) {
            // With the signer removed check_trust still succeeds, but gives an empty path;
            // otherwise the path comes back unchanged, since top has no links left to resolve.
            EXPECT_EQ(*trusted, fs::exists(dir / "bin" / "signer") ? signer : "");
        } else {
            EXPECT_FALSE(trusted.error().cause.empty());
        }
    }
}

}  // namespace
}  // namespace quillmar
