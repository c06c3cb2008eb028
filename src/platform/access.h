// Who besides this user may change an entry of the file system: its owner,
// its type, and who else may write it. The run refuses to trust what
// another user could change.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmar::platform {

// What is wrong with an entry that another user could change, by kind: the
// platform finds it, trust/path_refusal.h words it (the words are in
// common/messages.h). The values a kind takes are named beside it.
enum class problem_kind {
    not_a_directory,
    not_a_regular_file,
    owned_by_another,         // the owner, then this user unless this user is root
    link_owned_by_another,    // as owned_by_another: a link in a directory where anyone may make links
    written_by_others,
    written_by_shared_group,  // the group
    acl_may_let_others_write, // group write, with a POSIX access ACL behind it
    password_read_by_others,
    cannot_be_examined,       // the system's reason
    link_cannot_be_read,      // the system's reason
    too_many_links,           // the most that are followed
    too_deep,                 // the most directories a path may lead through
    too_deep_to_name,         // a directory deeper than the system lets a path be named
    // On Windows.
    no_full_path,             // the Windows error number
    no_shared_folder,
    device_path,
    reparse_point,
    does_not_exist,
    windows_error,            // the Windows error number
    unreadable_descriptor,    // the Windows error number
    owned_by_another_account, // the account
    no_access_list,
    written_by_account,       // the account
    permissions_changeable_by, // the account
    renamable_by,             // the account
    contents_renamable_by,    // the account
    password_read_by,         // the account
};

struct entry_problem {
    problem_kind kind = problem_kind::not_a_regular_file;
    std::vector<std::string> values{};
    bool no_sticky_bit = false; // a directory that others may write, which the sticky bit would make safe
};

enum class fix_kind {
    none,
    chown,           // the user, the entry (as one shell word)
    chmod,           // the bits to take away ("go-w"), the entry
    chmod_or_sticky, // as chmod, or give it the sticky bit
    make_private,    // the file: chmod 600
    link_target,     // name what the link leads to instead
    make_directory,  // the directory, made for this user alone (mkdir -m 700)
    // On Windows.
    reparse_target,  // name what the link or junction leads to instead
    own_folder,      // use a folder of one's own
    take_right_away, // a folder of one's own, or icacls: the entry, the SID of the account to remove
    make_folder,     // the folder (mkdir), which inherits the access list of the folder above
};

struct entry_fix {
    fix_kind kind = fix_kind::none;
    std::vector<std::string> values{};
};

// An entry's fault: what is wrong, and how to mend it.
struct entry_fault {
    entry_problem problem{};
    entry_fix fix{};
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

// The type of entry `rule` asks for, or the problem of the one it is
// instead: a directory for the directory rules; for the others but
// own_entry, a regular file (where the system has other types of entry
// than files and directories, such as FIFOs and devices).
std::optional<entry_problem> wrong_kind(entry_rule rule, bool is_directory, bool is_regular_file);

// How to make the directory `dir` that is missing, so that nobody but this
// user may write it.
entry_fix make_directory_fix(const std::string& dir);

}  // namespace quillmar::platform
