#include "trust/path_refusal.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/access.h"

namespace quillmar {
namespace {

using platform::path_fault;

// A refusal names the entry and where the fault lies on its way; the cause
// says what is at stake and how to mend it, the owner's own fix where the
// entry itself is someone else's.
TEST(PathRefusal, NamesThePlaceTheStakeAndTheFix) {
    const stake with_owner_fix{"another user could change it", "copy it"};
    const stake without_owner_fix{"another user could change it"};
    using platform::fix_kind;
    const auto fault = [](path_fault::place where, platform::entry_fix fix, bool wrong_owner) {
        path_fault f;
        f.entry = "/srv/shared";
        f.where = where;
        f.problem = {platform::problem_kind::written_by_others};
        f.fix = std::move(fix);
        f.wrong_owner = wrong_owner;
        return f;
    };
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

TEST(PathRefusal, OneSentenceJoinsTheLineAndTheCause) {
    const std::pair<failure, std::string> rows[] = {
        {{"the file f may be written by others.", "another user could change it"},
         "the file f may be written by others; another user could change it"},
        {{"the file f may be written by others.", ""}, "the file f may be written by others"},
        // Only one full stop is taken off, and only at the end.
        {{"see a.b.", "x"}, "see a.b; x"},
        {{"no full stop", "x."}, "no full stop; x."},
    };
    for (const auto& [refusal, sentence] : rows) EXPECT_EQ(in_one_sentence(refusal), sentence);
}

TEST(PathRefusal, AMissingEntryCountsOnlyWhereItMustExist) {
    platform::checked_path sound;
    platform::checked_path missing;
    missing.fault = path_fault{};
    missing.fault->missing = true;
    platform::checked_path written = missing;
    written.fault->missing = false;
    EXPECT_FALSE(counts(sound, false));
    EXPECT_FALSE(counts(sound, true));
    EXPECT_TRUE(counts(missing, false));
    EXPECT_FALSE(counts(missing, true));
    EXPECT_TRUE(counts(written, false));
    EXPECT_TRUE(counts(written, true));
}

}  // namespace
}  // namespace quillmar
