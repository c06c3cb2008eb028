// Who besides this user may change an entry of the file system: its owner,
// its type, and who else may write it. The run refuses to trust what
// another user could change.
#pragma once

#include <optional>
#include <string>

namespace quillmar::platform {

// What is wrong with an entry that another user could change.
struct access_fault {
    std::string problem; // completes "the working directory DIR ...": "may be written by others"
    std::string fix;     // how to mend it, such as a command: "chmod go-w DIR"; may be empty
    bool missing = false; // the entry (or a directory on its path) does not exist
    bool wrong_owner = false; // what is wrong is who owns it
};

enum class entry_rule {
    // Owned by this user or by the system (POSIX: root; Windows: SYSTEM,
    // Administrators, TrustedInstaller) and written by nobody else.
    own_directory,
    own_file, // as own_directory, and a regular file (a link to one counts as one)
    // Owned as own_directory; others may write it only where they cannot
    // rename or delete what is not theirs (POSIX: the sticky bit). Every
    // directory above a trusted entry is judged so.
    shared_directory,
    // Nobody else may write it, whoever owns it.
    unshared_file,
    // Owned and written as own_file, of whatever type: an entry of a
    // directory whose every entry must be this user's.
    own_entry,
    // A file that holds a password: as own_file, and nobody else may read
    // it either (POSIX: no permission bits for its group or others; Windows:
    // an access list that grants nothing to anyone but this user, SYSTEM and
    // the Administrators).
    password_file,
};

// Examines `path` by `rule`, and every directory and link on the way to it
// as check_path does (path_check.h); a fault above the entry is told as
// fault_words tells it ("lies in DIR, which PROBLEM"). An entry that does not exist or
// cannot be examined is a fault too, naming the system's reason.
std::optional<access_fault> check_access(const std::string& path, entry_rule rule);

// The file that `program` names: itself when it has a directory, else the
// first of that name in PATH's directories named from the root (never the
// working directory, nor one named relative to it); nothing when there is none.
std::optional<std::string> locate_program(const std::string& program);

}  // namespace quillmar::platform
