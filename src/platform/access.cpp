// check_access, the same on every platform: the whole-path check's fault
// told from the entry's side.
#include "platform/access.h"

#include "platform/path_check.h"

namespace quillmar::platform {

std::optional<access_fault> check_access(const std::string& path, entry_rule rule) {
    const checked_path checked = check_path(path, rule);
    if (!checked.fault) return std::nullopt;
    const path_fault& f = *checked.fault;
    return access_fault{fault_words(f), f.fix, f.missing, f.wrong_owner};
}

}  // namespace quillmar::platform
