// Whether another account could change an entry of a Windows file system,
// or move it away, from the owner and the access lists of the entry and of
// the directory that holds it. The rule alone, apart from how the system
// gives the security descriptors (security_windows.h), so that it builds and
// is tested on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/access.h"

namespace quillmar::platform::dacl {

// Access rights, numbered as Windows numbers them.
inline constexpr std::uint32_t write_data = 0x2;          // FILE_WRITE_DATA; FILE_ADD_FILE on a directory
inline constexpr std::uint32_t append_data = 0x4;         // FILE_APPEND_DATA; FILE_ADD_SUBDIRECTORY
inline constexpr std::uint32_t delete_child = 0x40;       // FILE_DELETE_CHILD
inline constexpr std::uint32_t delete_entry = 0x10000;    // DELETE
inline constexpr std::uint32_t write_dac = 0x40000;       // WRITE_DAC
inline constexpr std::uint32_t write_owner = 0x80000;     // WRITE_OWNER
inline constexpr std::uint32_t generic_all = 0x10000000;  // GENERIC_ALL
inline constexpr std::uint32_t generic_write = 0x40000000; // GENERIC_WRITE

// An account as a descriptor names it.
struct account {
    std::string name;     // as messages name it: "DOMAIN\user", or its SID's text
    std::string sid;      // its SID's text, as icacls takes it: "S-1-5-11"
    bool trusted = false; // this user, or an account the trust check allows in that place
    // This user, SYSTEM or the Administrators: the accounts that may read a
    // file that holds a password.
    bool may_read_secrets = false;
};

// A grant of an access list that applies to the entry itself (a grant only
// for entries made inside it, and every denial, are left out).
struct grant {
    account who;
    std::uint32_t rights = 0;
};

// An entry's owner and access list.
struct descriptor {
    std::optional<account> owner;           // none when the descriptor names none
    std::optional<std::vector<grant>> dacl; // none: no access list, so everyone may do anything
};

// What is judged: an entry, how it is named in the fixes, and the directory
// that holds it.
struct judged_entry {
    std::string name;                 // the entry's full name
    descriptor security;
    bool volume_root = false;         // a drive's root, which cannot be renamed or deleted
    std::string parent_name;          // the directory that holds it ("" for none)
    std::optional<descriptor> parent; // that directory's owner and access list, when it counts
};

// What another account could do, and whether it is the entry's own
// descriptor or its directory's that lets it.
struct fault {
    bool in_parent = false; // the fault is the parent's: `problem` completes its name
    entry_problem problem{}; // completes the name: "may be renamed or deleted by BUILTIN\Users"
    entry_fix fix{};
    bool wrong_owner = false; // what is wrong is who owns it
};

// Judges a directory on the way to an entry (`rule` empty) or the entry
// itself (`rule` its rule). A directory on the way may be given rights to
// create entries in it (FILE_ADD_FILE, FILE_ADD_SUBDIRECTORY), as C:\ gives
// Authenticated Users; what it may not give anyone but the trusted accounts
// is DELETE on itself (unless it is a volume root), WRITE_DAC or
// WRITE_OWNER, and it must belong to a trusted account. The entry itself may
// be written by nobody else, and under own_directory and own_file must
// belong to a trusted account. Either way the directory that holds it may
// give nobody else FILE_DELETE_CHILD. GENERIC_ALL counts as every right.
// Under password_file the entry may grant nothing at all, not even reading,
// to an account but those that may read secrets.
std::optional<fault> judge(const judged_entry& entry, std::optional<entry_rule> rule);

}  // namespace quillmar::platform::dacl
