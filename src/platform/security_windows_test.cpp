// Security descriptors built in memory, as the system would give them, read
// and judged: Wine keeps no access lists of its own on files, so the rule is
// tried on descriptors made here.
#include "platform/security_windows.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <vector>

#include "platform/dacl_rule.h"
#include "platform/temporary.h"
#include "trust/path_refusal.h"

namespace quillmar::platform {
namespace {

using sid_bytes = std::vector<BYTE>;

// The buffer starts at the largest size a SID can have and is cut to the size written. A failure
// leaves it empty, which the first test checks for before using the accounts.
sid_bytes well_known(WELL_KNOWN_SID_TYPE type) {
    sid_bytes sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    sid.resize(CreateWellKnownSid(type, nullptr, sid.data(), &size) ? size : 0);
    return sid;
}

sid_bytes from_text(const char* text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(text, &sid)) return {};
    const BYTE* start = static_cast<const BYTE*>(sid);
    // The copy is taken before LocalFree releases the SID that the conversion allocated.
    sid_bytes copy(start, start + GetLengthSid(sid));
    LocalFree(sid);
    return copy;
}

sid_bytes this_user() {
    HANDLE token = nullptr;
    // A TOKEN_USER and the SID behind it fit easily in 256 bytes, as a SID takes at most 68, so
    // the size is not asked for first.
    std::vector<BYTE> buffer(256);
    DWORD size = 0;
    const bool read = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
                      GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size);
    if (token) CloseHandle(token);
    if (!read) return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* start = static_cast<const BYTE*>(sid);
    // The SID lies inside `buffer`, which goes away on return, so its bytes are copied out.
    return sid_bytes(start, start + GetLengthSid(sid));
}

// These accounts live at namespace scope because the access entries below hold pointers to them,
// not copies.
const sid_bytes me = this_user();
const sid_bytes system_account = well_known(WinLocalSystemSid);
const sid_bytes administrators = well_known(WinBuiltinAdministratorsSid);
const sid_bytes unix_root = from_text("S-1-22-1-0");
const sid_bytes creator_owner = well_known(WinCreatorOwnerSid);
const sid_bytes authenticated_users = well_known(WinAuthenticatedUserSid);
const sid_bytes everyone = well_known(WinWorldSid);
const sid_bytes unix_other = from_text("S-1-22-1-1002");

// The Windows calls take a SID through a non-const pointer, hence the cast; the calls made here
// only read it.
PSID sid(const sid_bytes& bytes) { return const_cast<BYTE*>(bytes.data()); }

// One entry of an access list: allowed or denied, with its flags.
struct ace {
    // Not owned: the bytes must outlive the entry, as the accounts above do.
    const sid_bytes* who;
    DWORD rights;
    DWORD flags = 0;
    bool deny = false;
};

// An access list in memory, made as the system makes one.
class acl_in_memory {
public:
    // The entries are packed into one fixed buffer of 1024 bytes. A list that outgrew it would
    // make an Add call fail, and with it the expectation in the loop. Entries keep the order they
    // are given in, which the tests rely on when they index the result.
    explicit acl_in_memory(const std::vector<ace>& aces) : bytes_(1024) {
        EXPECT_TRUE(InitializeAcl(get(), static_cast<DWORD>(bytes_.size()), ACL_REVISION));
        for (const ace& a : aces) {
            // A denial passes its flags on even when they are zero; a grant goes through the Ex
            // call only when it has flags.
            const BOOL added = a.deny ? AddAccessDeniedAceEx(get(), ACL_REVISION, a.flags, a.rights, sid(*a.who))
                               : a.flags ? AddAccessAllowedAceEx(get(), ACL_REVISION, a.flags, a.rights, sid(*a.who))
                                         : AddAccessAllowedAce(get(), ACL_REVISION, a.rights, sid(*a.who));
            EXPECT_TRUE(added);
        }
    }
    // Points into `bytes_`, so it is valid only as long as this object.
    PACL get() { return reinterpret_cast<PACL>(bytes_.data()); }

private:
    std::vector<BYTE> bytes_;
};

// Builds the list and passes it through describe_security, the function under test. The list is
// gone once this returns, so the tests look only at the descriptor made from it.
dacl::descriptor described(const sid_bytes& owner, const std::vector<ace>& aces) {
    acl_in_memory acl(aces);
    return describe_security(sid(owner), acl.get());
}

// C:\ as Windows sets it up: full control for the system and the
// administrators, and the rights to create entries (with Modify passed on
// to what is made inside) for Authenticated Users.
std::vector<ace> volume_root_aces() {
    // describe_security skips the fourth entry because of INHERIT_ONLY_ACE, so the DELETE in it
    // does not count against the root itself; three grants remain.
    return {{&system_account, FILE_ALL_ACCESS},
            {&administrators, FILE_ALL_ACCESS},
            {&authenticated_users, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY},
            {&authenticated_users, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE,
             OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE}};
}

// One case for dacl::judge: an entry with its owner and access list, the list of its parent, and
// the fault expected, if there is one.
struct row {
    const char* what;
    const sid_bytes* owner;
    std::vector<ace> aces;
    // Left unused when `volume_root` is set, since a root is judged without a parent.
    std::vector<ace> parent_aces;
    bool volume_root = false;
    std::optional<entry_rule> rule; // empty: a directory on the way
    const char* problem_start;      // the fault's problem begins so; nullptr: none
    // True when the expected fault lies in the parent's access list rather than in the entry's
    // own.
    bool in_parent = false;
};

TEST(SecurityWindows, DescriptorsBuiltInMemoryAreJudgedByTheRule) {
    // An account that could not be made would hand an empty buffer to the calls below as a SID, so
    // the test stops here first.
    for (const sid_bytes* made : {&me, &system_account, &administrators, &unix_root, &creator_owner,
                                  &authenticated_users, &everyone, &unix_other})
        ASSERT_FALSE(made->empty());
    const std::vector<ace> mine = {{&me, FILE_ALL_ACCESS}};
    // Many rows differ from a neighbour in one point. The Modify grant is harmless on the root as
    // inherit-only, but a fault on a folder that has it as INHERITED_ACE. FILE_APPEND_DATA and
    // FILE_ADD_SUBDIRECTORY are the same bit, 4: a fault for `own_file`, none for a directory on
    // the way. The Unix root row relies on Wine, because trusted_accounts includes S-1-22-1-0 only
    // there.
    const std::vector<row> rows = {
        {"a volume root like C:\\", &system_account, volume_root_aces(), {}, true, {}, nullptr},
        {"a directory of this user in C:\\", &me, mine, volume_root_aces(), false, {}, nullptr},
        {"the inherited Modify of C:\\ on a folder made in it", &me,
         {{&me, FILE_ALL_ACCESS},
          {&authenticated_users, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE,
           INHERITED_ACE}},
         volume_root_aces(), false, {}, "may be renamed or deleted by "},
        {"a grant only for entries made inside", &me,
         {{&me, FILE_ALL_ACCESS}, {&everyone, GENERIC_ALL, CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE}}, mine, false,
         {}, nullptr},
        {"a denial is no grant", &me, {{&me, FILE_ALL_ACCESS}, {&everyone, DELETE | WRITE_DAC, 0, true}}, mine,
         false, {}, nullptr},
        {"WRITE_DAC for Everyone on a volume root", &system_account,
         {{&system_account, FILE_ALL_ACCESS}, {&everyone, WRITE_DAC}}, {}, true, {},
         "may have its permissions or owner changed by "},
        {"WRITE_OWNER for Authenticated Users", &me, {{&me, FILE_ALL_ACCESS}, {&authenticated_users, WRITE_OWNER}},
         mine, false, {}, "may have its permissions or owner changed by "},
        {"the parent lets everyone delete what is in it", &me, mine,
         {{&me, FILE_ALL_ACCESS}, {&everyone, FILE_DELETE_CHILD}}, false, {},
         "lets what is in it be renamed or deleted by ", true},
        {"the system, the administrators and CREATOR OWNER may do anything", &administrators,
         {{&system_account, FILE_ALL_ACCESS}, {&administrators, FILE_ALL_ACCESS}, {&creator_owner, GENERIC_ALL}},
         {{&system_account, FILE_ALL_ACCESS}, {&creator_owner, FILE_DELETE_CHILD}}, false, {}, nullptr},
        {"what Unix root owns under Wine", &unix_root, {{&unix_root, FILE_ALL_ACCESS}},
         {{&unix_root, FILE_ALL_ACCESS}}, false, {}, nullptr},
        {"what another Unix account owns under Wine", &unix_other, {{&unix_other, FILE_ALL_ACCESS}}, mine, false,
         {}, "is owned by "},
        {"a file Authenticated Users may add to", &me, {{&me, FILE_ALL_ACCESS}, {&authenticated_users, FILE_APPEND_DATA}},
         mine, false, entry_rule::own_file, "may be written by "},
        {"a directory on the way Authenticated Users may add to", &me,
         {{&me, FILE_ALL_ACCESS}, {&authenticated_users, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY}}, mine, false, {},
         nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        dacl::judged_entry entry{"C:\\d", described(*r.owner, r.aces), r.volume_root, "C:\\", std::nullopt};
        // The parent is owned by this user in each row that has one, so a fault found there comes
        // from its access list.
        if (!r.volume_root) entry.parent = described(me, r.parent_aces);
        const std::optional<dacl::fault> fault = dacl::judge(entry, r.rule);
        ASSERT_EQ(fault.has_value(), r.problem_start != nullptr) << (fault ? problem_words(fault->problem) : "");
        // The assertion above has matched both sides, so no fault here means none was expected,
        // and below this line `problem_start` is not null.
        if (!fault) continue;
        // rfind from position 0 finds the text only at the very start, which leaves the account
        // name that follows it free to vary.
        EXPECT_EQ(problem_words(fault->problem).rfind(r.problem_start, 0), 0u) << problem_words(fault->problem);
        EXPECT_EQ(fault->in_parent, r.in_parent);
    }
}

// Entry 0 is this user and entry 1 Everyone, in the order given. For an account that is not
// trusted, describe_account looks up the name and keeps the SID text beside it, so the two differ
// here.
TEST(SecurityWindows, NamesTheAccountAtFaultAndItsSid) {
    const dacl::descriptor security = described(me, {{&me, FILE_ALL_ACCESS}, {&everyone, DELETE}});
    ASSERT_TRUE(security.dacl);
    ASSERT_EQ(security.dacl->size(), 2u);
    EXPECT_TRUE((*security.dacl)[0].who.trusted);
    const dacl::account& who = (*security.dacl)[1].who;
    EXPECT_FALSE(who.trusted);
    EXPECT_EQ(who.sid, "S-1-1-0");
    EXPECT_EQ(who.name, "Everyone");
    EXPECT_EQ((*security.dacl)[1].rights, static_cast<std::uint32_t>(DELETE));
    // A null list leaves `dacl` without a value, which is distinct from an empty list, where
    // nobody is granted anything.
    EXPECT_FALSE(describe_security(sid(me), nullptr).dacl) << "no access list: everyone may do anything";
}

// A file that holds a password may be read by this user, SYSTEM and the
// Administrators alone: not by the accounts trusted only to own or write
// what the system installs, nor by whoever creates entries.
TEST(SecurityWindows, OnlyTheUserTheSystemAndTheAdministratorsReadPasswords) {
    const dacl::descriptor security =
        described(me, {{&me, FILE_GENERIC_READ}, {&system_account, FILE_GENERIC_READ},
                       {&administrators, FILE_GENERIC_READ}, {&unix_root, FILE_GENERIC_READ},
                       {&creator_owner, FILE_GENERIC_READ}, {&everyone, FILE_GENERIC_READ}});
    ASSERT_TRUE(security.dacl);
    ASSERT_EQ(security.dacl->size(), 6u);
    // In the order of the grants above. Unix root (under Wine) and CREATOR OWNER count as trusted
    // in a grant, yet may not read secrets, so this flag has to be told apart from `trusted`.
    const bool readers[] = {true, true, true, false, false, false};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE((*security.dacl)[i].who.sid);
        EXPECT_EQ((*security.dacl)[i].who.may_read_secrets, readers[i]);
    }
    EXPECT_TRUE(security.owner->may_read_secrets);
    dacl::judged_entry entry{"C:\\_netrc", security, false, "C:\\", std::nullopt};
    const std::optional<dacl::fault> fault = dacl::judge(entry, entry_rule::password_file);
    ASSERT_TRUE(fault);
    EXPECT_EQ(problem_words(fault->problem).rfind("holds a password and may be read by ", 0), 0u)
        << problem_words(fault->problem);
    // The fix has to name Unix root, the first reader that is not allowed, and not just Everyone.
    // A SID after an asterisk is the form icacls accepts in place of a name.
    EXPECT_NE(fix_words(fault->fix).find("*S-1-22-1-0"), std::string::npos) << fix_words(fault->fix);
}

TEST(SecurityWindows, ReadsTheDescriptorOfAnOpenDirectory) {
    temporary_directory dir("quillmar-security-");
    ASSERT_TRUE(dir.made());
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS, and READ_CONTROL is
    // enough to read the owner and the access list.
    HANDLE handle = CreateFileW(dir.path().c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD error = 0;
    const std::optional<dacl::descriptor> security = security_of(handle, error);
    // Closed before the assertions, which would leave the test early and the handle open.
    CloseHandle(handle);
    ASSERT_TRUE(security) << "Windows error " << error;
    ASSERT_TRUE(security->owner);
    // Only trust is checked, not that the owner is this user: what an elevated administrator makes
    // may belong to the Administrators group.
    EXPECT_TRUE(security->owner->trusted) << security->owner->name;
}

}  // namespace
}  // namespace quillmar::platform
