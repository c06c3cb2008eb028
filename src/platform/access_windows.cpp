// Who may change a file or directory, from its security descriptor: its
// owner, and the accounts its access list lets write it.
#include <windows.h>

#include "platform/access.h"
#include "platform/dacl_rule.h"
#include "platform/platform_windows.h"
#include "platform/security_windows.h"

namespace quillmar::platform {

// Settles existence and type first, and only then reads the security descriptor for dacl::judge.
// Each refusal returns at once, so the caller learns the first problem found; nullopt means the
// entry is accepted.
std::optional<access_fault> check_access(const std::string& path, entry_rule rule) {
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Read before any other system call can replace it. Only the two not-found codes set
        // missing; access denied, for example, leaves it false.
        const DWORD error = GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return access_fault{"cannot be examined (Windows error " + std::to_string(error) + ")", "", missing};
    }
    // Every rule but these two, password_file included, refuses a directory.
    const bool directory = rule == entry_rule::own_directory || rule == entry_rule::shared_directory;
    const bool is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (directory && !is_directory) return access_fault{"is not a directory", ""};
    if (!directory && is_directory) return access_fault{"is not a regular file", ""};

    DWORD error = 0;
    const std::optional<dacl::descriptor> security = security_of(name, error);
    if (!security)
        return access_fault{"has a security descriptor that cannot be read (Windows error " +
                                std::to_string(error) + ")",
                            ""};
    // parent and volume_root keep their defaults, so judge stops after the entry's own owner and
    // access list.
    dacl::judged_entry entry;
    entry.name = path;
    entry.security = *security;
    if (std::optional<dacl::fault> fault = dacl::judge(entry, rule))
        return access_fault{fault->problem, fault->fix};
    return std::nullopt;
}

}  // namespace quillmar::platform
