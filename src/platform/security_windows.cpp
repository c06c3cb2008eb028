#include "platform/security_windows.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <vector>

#include "platform/platform_windows.h"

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

// Wine gives the files of Unix accounts other than its own user owners of
// the form S-1-22-1-UID; root's is the system's own account there.
bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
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
    sid_bytes unix_root = under_wine() ? from_text("S-1-22-1-0") : sid_bytes();
    // Rights given to CREATOR OWNER go to whoever creates an entry inside.
    sid_bytes creator_owner = well_known(WinCreatorOwnerSid);

    bool may_own(PSID sid) const {
        for (const sid_bytes* known : {&user, &system, &administrators, &installer, &unix_root})
            if (!known->empty() && EqualSid(sid, const_cast<BYTE*>(known->data()))) return true;
        return false;
    }
    bool may_read_secrets(PSID sid) const {
        for (const sid_bytes* known : {&user, &system, &administrators})
            if (!known->empty() && EqualSid(sid, const_cast<BYTE*>(known->data()))) return true;
        return false;
    }
    bool may_write(PSID sid) const {
        return may_own(sid) ||
               (!creator_owner.empty() && EqualSid(sid, const_cast<BYTE*>(creator_owner.data())));
    }
};

std::string sid_text(PSID sid, const char* fallback) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return fallback;
    std::string result = text;
    LocalFree(text);
    return result;
}

std::string account_name(PSID sid) {
    wchar_t name[256], domain[256];
    DWORD name_size = 256, domain_size = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
        return domain_size && domain[0] ? utf8(domain) + "\\" + utf8(name) : utf8(name);
    return sid_text(sid, "an unknown account");
}

// Only an account that is not trusted, or may not read a password, is ever
// named in a message: the others are not looked up, which may take a
// question to a domain.
dacl::account describe_account(PSID sid, bool trusted, bool may_read_secrets) {
    const std::string text = sid_text(sid, "SID");
    return {trusted && may_read_secrets ? text : account_name(sid), text, trusted, may_read_secrets};
}

// Owner and access list as GetSecurityInfo and GetNamedSecurityInfo give
// them, with the descriptor that holds them freed afterwards.
std::optional<dacl::descriptor> described(DWORD result, PSID owner, PACL dacl, PSECURITY_DESCRIPTOR held,
                                          DWORD& error) {
    std::unique_ptr<void, decltype(&LocalFree)> freed(held, &LocalFree);
    error = result;
    if (result != ERROR_SUCCESS) return std::nullopt;
    return describe_security(owner, dacl);
}

constexpr SECURITY_INFORMATION owner_and_dacl = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

}  // namespace

dacl::descriptor describe_security(PSID owner, PACL dacl) {
    static const trusted_accounts trusted;
    dacl::descriptor result;
    if (owner != nullptr) result.owner = describe_account(owner, trusted.may_own(owner), trusted.may_read_secrets(owner));
    if (dacl == nullptr) return result;
    result.dacl.emplace();
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
        // Only grants count; one only for entries made inside does not apply here.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        PSID sid = &allowed->SidStart;
        result.dacl->push_back({describe_account(sid, trusted.may_write(sid), trusted.may_read_secrets(sid)), allowed->Mask});
    }
    return result;
}

std::optional<dacl::descriptor> security_of(HANDLE handle, DWORD& error) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR held = nullptr;
    const DWORD result =
        GetSecurityInfo(handle, SE_FILE_OBJECT, owner_and_dacl, &owner, nullptr, &dacl, nullptr, &held);
    return described(result, owner, dacl, held, error);
}

std::optional<dacl::descriptor> security_of(const std::wstring& name, DWORD& error) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR held = nullptr;
    const DWORD result = GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, owner_and_dacl, &owner, nullptr,
                                               &dacl, nullptr, &held);
    return described(result, owner, dacl, held, error);
}

entry_fix make_directory_fix(const std::string& dir) { return {fix_kind::make_folder, {dir}}; }

}  // namespace quillmar::platform
