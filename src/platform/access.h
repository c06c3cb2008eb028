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
};

enum class entry_rule {
    // Owned by this user or by the system (POSIX: root; Windows: SYSTEM,
    // Administrators, TrustedInstaller) and written by nobody else.
    own_directory,
    own_file, // as own_directory, and a regular file (a link to one counts as one)
    // Others may write it only where they cannot rename or delete what is
    // not theirs (POSIX: the sticky bit).
    shared_directory,
    // Nobody else may write it, whoever owns it.
    unshared_file,
};

// Examines `path` (links followed) by `rule`. An entry that does not exist
// or cannot be examined is a fault too, naming the system's reason.
std::optional<access_fault> check_access(const std::string& path, entry_rule rule);

// The file that starting `program` would run, found as run_program finds it,
// or nothing when there is none.
std::optional<std::string> locate_program(const std::string& program);

}  // namespace quillmar::platform
