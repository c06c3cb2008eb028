#include "platform/access.h"

namespace quillmar::platform {

std::optional<entry_problem> wrong_kind(entry_rule rule, bool is_directory, bool is_regular_file) {
    const bool directory = rule == entry_rule::own_directory || rule == entry_rule::shared_directory;
    if (directory && !is_directory) return entry_problem{problem_kind::not_a_directory};
    if (!directory && rule != entry_rule::own_entry && !is_regular_file)
        return entry_problem{problem_kind::not_a_regular_file};
    return std::nullopt;
}

}  // namespace quillmar::platform
