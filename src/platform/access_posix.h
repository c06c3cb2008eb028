// Within the POSIX platform layer: how an entry is judged from what stat
// says of it, shared by the whole-path check and the entry check.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/access.h"

namespace quillmar::platform::posix {

// The user the checks are for (the effective user), looked up once.
uid_t effective_user();

// The name of user `uid`, or "user UID" where it has none.
std::string user_name(uid_t uid);

// The problem `kind` (owned_by_another, link_owned_by_another) of an entry
// that `owner` owns: its values name the owner, then this user unless this
// user is root.
entry_problem owner_problem(problem_kind kind, uid_t owner);

// `path` as one word for a POSIX shell.
std::string shell_word(const std::string& path);

// The fault of the entry at `path` that stat described as `st`, by `rule`,
// or nothing. `path` names it in the fix, and is looked at again only for
// an access ACL when the group may write.
std::optional<entry_fault> judge(const struct stat& st, entry_rule rule, const std::string& path);

}  // namespace quillmar::platform::posix
