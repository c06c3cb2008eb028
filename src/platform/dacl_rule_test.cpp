/*
 * Feeds hand-built owners and access lists to judge and compares the wording of what comes back,
 * so no real file or Windows call is involved. Shared accounts and rights are combined into
 * descriptors, and descriptors into entries. One test walks a table of entries and checks the
 * problem and whose descriptor it lies in; the other changes one entry step by step and checks the
 * fix. Several cases hold more than one fault on purpose, so the order of the checks inside judge
 * is tested too.
 */
#include "platform/dacl_rule.h"
#include "trust/path_refusal.h"

#include <gtest/gtest.h>

namespace quillmar::platform::dacl {
namespace {

// The two flags are trusted and may_read_secrets, in that order. judge decides by them alone; the
// name and SID only reach the messages and the fixes.
const account me{"HOST\\admin", "S-1-5-21-1-2-3-1001", true, true};
const account system_account{"S-1-5-18", "S-1-5-18", true, true};
const account administrators{"S-1-5-32-544", "S-1-5-32-544", true, true};
// Trusted to own and write what the system installs, but no reader of passwords.
const account installer{"NT SERVICE\\TrustedInstaller", "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
                        true, false};
// The flag left out, may_read_secrets, defaults to false, so this account may neither write nor
// read a password file.
const account users{"NT AUTHORITY\\Authenticated Users", "S-1-5-11", false};
const account other{"HOST\\other", "S-1-5-21-1-2-3-1002", false};

// What C:\ grants: full control to the trusted accounts, and to
// Authenticated Users the rights to create entries.
constexpr std::uint32_t full = 0x1f01ff; // FILE_ALL_ACCESS
// 0x2 | 0x4 = 0x6. On a directory on the way this passes, since only delete_entry, write_dac,
// write_owner and generic_all count there; on the entry itself the same bits are a fault.
constexpr std::uint32_t create_entries = write_data | append_data;
// Shares no bit with the rights judge counts as writing, yet is not zero: own_file accepts it for
// another account and password_file refuses it.
constexpr std::uint32_t read_only = 0x120089; // FILE_GENERIC_READ

descriptor owned_by(const account& owner, std::vector<grant> grants) { return {owner, std::move(grants)}; }

// Must stay below the accounts it copies, as these constants are initialised in the order they are
// written. It serves both as a directory on the way and as a parent, and raises no fault as
// either: 0x6 lacks delete_child (0x40).
const descriptor root_like = owned_by(me, {{me, full}, {users, create_entries}});

// Puts the entry in a parent without fault, so that the verdict depends on `security` alone. The
// name says tools for files as well, since judge never looks at the type.
judged_entry in_root(descriptor security) {
    return {"C:\\tools", std::move(security), false, "C:\\", root_like};
}

// The words are compared whole, so a change to the wording of a problem has to be made here too.
struct expected {
    bool in_parent;
    std::string problem;
};

// An empty `fault` means that judge must accept the entry.
struct row {
    const char* what;
    judged_entry entry;
    std::optional<entry_rule> rule; // empty: a directory on the way
    std::optional<expected> fault;
};

// Rows with an empty rule come first, then those for the entry itself. Where rights overlap, the
// expected words show which check runs first: GENERIC_ALL on a directory on the way is told as a
// change of permissions, not as a rename, and full control of a password file is told as writing,
// because 0x1f01ff contains write_data and that is looked for before reading.
TEST(DaclRule, JudgesEntriesAndTheDirectoriesAboveThem) {
    const std::vector<row> rows = {
        {"a directory others may only add entries to", in_root(root_like), {}, {}},
        {"a directory others may write (GENERIC_WRITE adds entries only)",
         in_root(owned_by(me, {{me, full}, {other, generic_write}})), {}, {}},
        {"a directory others may rename", in_root(owned_by(me, {{me, full}, {other, delete_entry}})), {},
         expected{false, "may be renamed or deleted by HOST\\other"}},
        {"a directory whose permissions others may change",
         in_root(owned_by(me, {{me, full}, {other, write_dac}})), {},
         expected{false, "may have its permissions or owner changed by HOST\\other"}},
        {"a directory others may take", in_root(owned_by(me, {{other, write_owner}})), {},
         expected{false, "may have its permissions or owner changed by HOST\\other"}},
        {"a directory others have GENERIC_ALL on", in_root(owned_by(me, {{other, generic_all}})), {},
         expected{false, "may have its permissions or owner changed by HOST\\other"}},
        {"a directory of another account", in_root(owned_by(other, {{me, full}})), {},
         expected{false, "is owned by HOST\\other, not by this user or an administrator"}},
        {"a directory without an access list", in_root({me, std::nullopt}), {},
         expected{false, "may be written by everyone: it has no access list"}},
        {"a volume root others may delete (it cannot be)",
         {"C:\\", owned_by(me, {{me, full}, {users, create_entries | delete_entry}}), true, "", {}}, {}, {}},
        {"a volume root whose permissions others may change",
         {"C:\\", owned_by(me, {{users, write_dac}}), true, "", {}}, {},
         expected{false, "may have its permissions or owner changed by NT AUTHORITY\\Authenticated Users"}},
        {"a directory in one that lets others delete what is in it",
         {"C:\\shared\\tools", root_like, false, "C:\\shared", owned_by(me, {{me, full}, {other, delete_child}})},
         {}, expected{true, "lets what is in it be renamed or deleted by HOST\\other"}},
        {"a directory in one without an access list",
         {"C:\\shared\\tools", root_like, false, "C:\\shared", descriptor{me, std::nullopt}}, {},
         expected{true, "may be written by everyone: it has no access list"}},
        {"a file only trusted accounts may write", in_root(owned_by(me, {{me, full}})), entry_rule::own_file, {}},
        {"a file others may add to", in_root(owned_by(me, {{me, full}, {users, append_data}})),
         entry_rule::own_file, expected{false, "may be written by NT AUTHORITY\\Authenticated Users"}},
        {"another account's file under own_file", in_root(owned_by(other, {{me, full}})), entry_rule::own_file,
         expected{false, "is owned by HOST\\other, not by this user or an administrator"}},
        {"another account's file under unshared_file", in_root(owned_by(other, {{me, full}})),
         entry_rule::unshared_file, {}},
        {"a file in a directory that lets others delete what is in it",
         {"C:\\shared\\a.txt", owned_by(me, {{me, full}}), false, "C:\\shared", owned_by(me, {{users, generic_all}})},
         entry_rule::own_file, expected{true, "lets what is in it be renamed or deleted by NT AUTHORITY\\Authenticated Users"}},
        {"a file judged without its directory", {"a.txt", owned_by(me, {{me, full}}), false, "", {}},
         entry_rule::own_file, {}},
        {"a file others may read under own_file", in_root(owned_by(me, {{me, full}, {users, read_only}})),
         entry_rule::own_file, {}},
        {"a password file for the user, SYSTEM and the Administrators",
         in_root(owned_by(me, {{me, full}, {system_account, full}, {administrators, full}})),
         entry_rule::password_file, {}},
        {"a password file others may read", in_root(owned_by(me, {{me, full}, {users, read_only}})),
         entry_rule::password_file,
         expected{false, "holds a password and may be read by NT AUTHORITY\\Authenticated Users"}},
        {"a password file another account may only see the permissions of",
         in_root(owned_by(me, {{me, full}, {other, 0x20000 /* READ_CONTROL */}})), entry_rule::password_file,
         expected{false, "holds a password and may be read by HOST\\other"}},
        {"a password file the installer service may read",
         in_root(owned_by(me, {{me, full}, {installer, read_only}})), entry_rule::password_file,
         expected{false, "holds a password and may be read by NT SERVICE\\TrustedInstaller"}},
        {"a password file others may write: told as written", in_root(owned_by(me, {{me, full}, {users, full}})),
         entry_rule::password_file, expected{false, "may be written by NT AUTHORITY\\Authenticated Users"}},
        {"another account's password file", in_root(owned_by(other, {{me, full}})), entry_rule::password_file,
         expected{false, "is owned by HOST\\other, not by this user or an administrator"}},
        {"a password file in a directory that lets others delete what is in it",
         {"C:\\shared\\_netrc", owned_by(me, {{me, full}}), false, "C:\\shared", owned_by(me, {{users, generic_all}})},
         entry_rule::password_file,
         expected{true, "lets what is in it be renamed or deleted by NT AUTHORITY\\Authenticated Users"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::optional<fault> got = judge(r.entry, r.rule);
        // Stops the test unless both sides have a fault or both have none, which makes reading
        // r.fault below valid. On an unexpected fault the message shows its words.
        ASSERT_EQ(got.has_value(), r.fault.has_value()) << (got ? problem_words(got->problem) : "");
        // Both are empty here: the entry was accepted, as expected.
        if (!got) continue;
        EXPECT_EQ(got->in_parent, r.fault->in_parent);
        EXPECT_EQ(problem_words(got->problem), r.fault->problem);
    }
}

TEST(DaclRule, TheFixNamesWhereTheRightIsAndWhoHoldsIt) {
    // Faulty in two places: the entry gives `other` DELETE, and its directory gives `users`
    // FILE_DELETE_CHILD.
    const judged_entry entry{"C:\\shared\\tools", owned_by(me, {{me, full}, {other, delete_entry}}), false,
                             "C:\\shared", owned_by(me, {{users, delete_child}})};
    // The entry's own descriptor is judged before its directory's, so the fix names tools and the
    // SID ending in 1002.
    EXPECT_EQ(fix_words(judge(entry, {})->fix), "use a folder of your own under %USERPROFILE%, or take the right away: "
                                     "icacls \"C:\\shared\\tools\" /inheritance:d /remove:g *S-1-5-21-1-2-3-1002");
    judged_entry kept = entry;
    // With the entry's own fault gone, judge gets as far as the directory, and the fix moves to
    // C:\shared and S-1-5-11.
    kept.security = root_like;
    EXPECT_EQ(fix_words(judge(kept, {})->fix), "use a folder of your own under %USERPROFILE%, or take the right away: "
                                    "icacls \"C:\\shared\" /inheritance:d /remove:g *S-1-5-11");
    // The owner is checked before any grant, so this hides the directory's fault. Taking a right
    // away would not change who owns the entry, hence a fix without an icacls command.
    kept.security.owner = other;
    EXPECT_EQ(fix_words(judge(kept, {})->fix), "use a folder of your own under %USERPROFILE%");
    // Reading alone is the fault here: the grant passes the check for writing and is caught by the
    // one for password files, which gives the same form of fix.
    const judged_entry netrc{"C:\\Users\\admin\\_netrc", owned_by(me, {{me, full}, {users, read_only}}), false,
                             "C:\\Users\\admin", owned_by(me, {{me, full}})};
    EXPECT_EQ(fix_words(judge(netrc, entry_rule::password_file)->fix),
              "use a folder of your own under %USERPROFILE%, or take the right away: "
              "icacls \"C:\\Users\\admin\\_netrc\" /inheritance:d /remove:g *S-1-5-11");
}

}  // namespace
}  // namespace quillmar::platform::dacl
