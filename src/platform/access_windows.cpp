// Who may change a file or directory, from its security descriptor: its
// owner, and the accounts its access list lets write it.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/access.h"

namespace quillmar::platform {

namespace {

using sid_bytes = std::vector<BYTE>;

sid_bytes copy_sid(PSID sid) {
    const BYTE* start = static_cast<const BYTE*>(sid);
    return sid_bytes(start, start + GetLengthSid(sid));
}

sid_bytes well_known(WELL_KNOWN_SID_TYPE type) {
    sid_bytes sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
    sid.resize(size);
    return sid;
}

sid_bytes from_text(const char* text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(text, &sid)) return {};
    sid_bytes copy = copy_sid(sid);
    LocalFree(sid);
    return copy;
}

sid_bytes current_user() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    sid_bytes user;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        user = copy_sid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
    CloseHandle(token);
    return user;
}

// The accounts besides this user that may own and write what the run
// trusts, as root may on POSIX: the system, the administrators (who own
// what an elevated administrator makes), and the installer service (which
// owns C:\Program Files).
struct trusted_accounts {
    sid_bytes user = current_user();
    sid_bytes system = well_known(WinLocalSystemSid);
    sid_bytes administrators = well_known(WinBuiltinAdministratorsSid);
    sid_bytes installer = from_text("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
    // Rights given to CREATOR OWNER go to whoever creates an entry inside.
    sid_bytes creator_owner = well_known(WinCreatorOwnerSid);

    bool may_own(PSID sid) const {
        for (const sid_bytes* known : {&user, &system, &administrators, &installer})
            if (!known->empty() && EqualSid(sid, const_cast<BYTE*>(known->data()))) return true;
        return false;
    }
    bool may_write(PSID sid) const {
        return may_own(sid) ||
               (!creator_owner.empty() && EqualSid(sid, const_cast<BYTE*>(creator_owner.data())));
    }
};

std::string account_name(PSID sid) {
    char name[256], domain[256];
    DWORD name_size = sizeof name, domain_size = sizeof domain;
    SID_NAME_USE use;
    if (LookupAccountSidA(nullptr, sid, name, &name_size, domain, &domain_size, &use))
        return domain_size && domain[0] ? std::string(domain) + "\\" + name : std::string(name);
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "an unknown account";
    std::string result = text;
    LocalFree(text);
    return result;
}

std::string sid_text(PSID sid) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "SID";
    std::string result = text;
    LocalFree(text);
    return result;
}

// The rights that let an account change a file, or add, rename or delete
// entries in a directory.
constexpr DWORD write_rights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE |
                               WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

}  // namespace

std::optional<access_fault> check_access(const std::string& path, entry_rule rule) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return access_fault{"cannot be examined (Windows error " + std::to_string(error) + ")", "", missing};
    }
    const bool directory = rule == entry_rule::own_directory || rule == entry_rule::shared_directory;
    const bool is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (directory && !is_directory) return access_fault{"is not a directory", ""};
    if (!directory && is_directory) return access_fault{"is not a regular file", ""};

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (DWORD error = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                            &owner, nullptr, &dacl, nullptr, &descriptor);
        error != ERROR_SUCCESS)
        return access_fault{"has a security descriptor that cannot be read (Windows error " +
                                std::to_string(error) + ")",
                            ""};
    std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);

    static const trusted_accounts trusted;
    const std::string quoted = "\"" + path + "\"";
    const bool own = rule == entry_rule::own_directory || rule == entry_rule::own_file;
    if (own && owner != nullptr && !trusted.may_own(owner))
        return access_fault{"is owned by " + account_name(owner) + ", not by this user or an administrator",
                            "use a folder of your own under %USERPROFILE%"};
    if (dacl == nullptr)
        return access_fault{"may be written by everyone: it has no access list",
                            "use a folder of your own under %USERPROFILE%"};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
        // Only grants count; one only for entries made inside does not apply here.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        PSID sid = &allowed->SidStart;
        if ((allowed->Mask & write_rights) == 0 || trusted.may_write(sid)) continue;
        return access_fault{"may be written by " + account_name(sid),
                            "use a folder of your own under %USERPROFILE%, or take the right away: icacls " +
                                quoted + " /inheritance:d /remove:g *" + sid_text(sid)};
    }
    return std::nullopt;
}

}  // namespace quillmar::platform
