/*
 * Tests the wording of refusals apart from the checks that lead to them. Two tests hand made-up
 * faults, problems and fixes to the functions that turn them into text, and touch no files. The
 * third builds a real directory tree for each row, changes one entry, checks quillmar.ini and the
 * article itself, and passes those results with the paths to check_trust. It changes the working
 * directory of the whole process, since most names it passes are relative.
 */
#include "trust/trust_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/access.h"
#include "support/in_temporary_directory.h"
#include "support/test_files.h"
#include "trust/path_refusal.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using platform::path_fault;

// A refusal names the entry and where the fault lies on its way; the cause
// says what is at stake and how to mend it, the owner's own fix where the
// entry itself is someone else's.
TEST(PathRefusal, NamesThePlaceTheStakeAndTheFix) {
    // The second text is the owner's fix. It replaces the computed one only when the entry itself
    // has the wrong owner: the fourth row ends in "copy it", the fifth, without it, falls back to
    // "chown me f", and the sixth keeps its chown because the wrong owner is that of a directory
    // above.
    const stake with_owner_fix{"another user could change it", "copy it"};
    const stake without_owner_fix{"another user could change it"};
    using platform::fix_kind;
    // Entry and problem are the same in every row. The path /srv/shared shows in the line for a
    // directory or a link, but not for the entry, which the caller's own name already covers.
    const auto fault = [](path_fault::place where, platform::entry_fix fix, bool wrong_owner) {
        path_fault f;
        f.entry = "/srv/shared";
        f.where = where;
        f.problem = {platform::problem_kind::written_by_others};
        f.fix = std::move(fix);
        f.wrong_owner = wrong_owner;
        return f;
    };
    // The link row has an empty fix, so its cause ends after the stake, with no "to mend it".
    const struct {
        const char* what;
        path_fault fault;
        stake s;
        std::string line, cause;
    } rows[] = {
        {"the entry", fault(path_fault::place::entry, {fix_kind::chmod, {"o-w", "f"}}, false), with_owner_fix,
         "the file f may be written by others.", "another user could change it; to mend it: chmod o-w f"},
        {"a directory above it", fault(path_fault::place::directory, {fix_kind::chmod, {"o-w", "/srv/shared"}}, false),
         with_owner_fix, "the file f lies in /srv/shared, which may be written by others.",
         "another user could change it; to mend it: chmod o-w /srv/shared"},
        {"a link on the way", fault(path_fault::place::link, {}, false), with_owner_fix,
         "the file f leads through the link /srv/shared, which may be written by others.",
         "another user could change it"},
        {"the entry is someone else's", fault(path_fault::place::entry, {fix_kind::chown, {"me", "f"}}, true), with_owner_fix,
         "the file f may be written by others.", "another user could change it; to mend it: copy it"},
        {"the entry is someone else's, and there is no other fix",
         fault(path_fault::place::entry, {fix_kind::chown, {"me", "f"}}, true), without_owner_fix,
         "the file f may be written by others.", "another user could change it; to mend it: chown me f"},
        {"a directory above it is someone else's", fault(path_fault::place::directory, {fix_kind::chown, {"me", "/srv/shared"}}, true),
         with_owner_fix, "the file f lies in /srv/shared, which may be written by others.",
         "another user could change it; to mend it: chown me /srv/shared"},
    };
    for (const auto& r : rows) {
        const failure refused = path_refusal("the file f", r.fault, r.s);
        EXPECT_EQ(refused.line, r.line) << r.what;
        EXPECT_EQ(refused.cause, r.cause) << r.what;
    }
    // Joining drops the line's final full stop and puts "; " before the cause; an empty cause adds
    // no separator.
    EXPECT_EQ(in_one_sentence({"the file f may be written by others.", "another user could change it"}),
              "the file f may be written by others; another user could change it");
    EXPECT_EQ(in_one_sentence({"the file f may be written by others.", ""}), "the file f may be written by others");
}

// The words of a problem and its fix, from the kind and its values: an
// owner's names this user beside root unless the run is root's; a link's
// and a shared directory's add to the words of the problem.
TEST(PathRefusal, WordsAProblemAndItsFixFromTheirKinds) {
    using platform::entry_fix;
    using platform::entry_problem;
    using platform::fix_kind;
    using platform::problem_kind;
    entry_problem unsticky{problem_kind::written_by_shared_group, {"ctlshare"}};
    unsticky.no_sticky_bit = true;
    const struct {
        entry_problem problem;
        std::string words;
    } problems[] = {
        {{problem_kind::owned_by_another, {"nobody", "admin"}}, "is owned by nobody, not by admin or root"},
        {{problem_kind::owned_by_another, {"nobody"}}, "is owned by nobody, not by root"},
        {{problem_kind::link_owned_by_another, {"nobody", "admin"}},
         "is owned by nobody, not by admin or root, in a directory where anyone may make links"},
        {unsticky, "may be written by the shared group ctlshare and has no sticky bit"},
        {{problem_kind::too_many_links, {"40"}}, "leads through more than 40 links"},
    };
    for (const auto& p : problems) EXPECT_EQ(problem_words(p.problem), p.words);
    // The second value of chmod_or_sticky is used twice, once for each command offered. For
    // take_right_away the path is quoted and the SID gets a leading *, by which icacls knows it
    // from an account name.
    const struct {
        entry_fix fix;
        std::string words;
    } fixes[] = {
        {{}, ""},
        {{fix_kind::chmod_or_sticky, {"o-w", "/srv/out"}}, "chmod o-w /srv/out (or chmod +t /srv/out)"},
        {{fix_kind::take_right_away, {"C:\\shared", "S-1-5-11"}},
         "use a folder of your own under %USERPROFILE%, or take the right away: icacls \"C:\\shared\" "
         "/inheritance:d /remove:g *S-1-5-11"},
    };
    for (const auto& f : fixes) EXPECT_EQ(fix_words(f.fix), f.words);
}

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
