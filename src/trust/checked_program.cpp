#include "trust/checked_program.h"

#include "platform/processes.h"

namespace quillmar {

std::optional<found_program> find_checked_program(const std::string& name) {
    std::optional<std::string> file = platform::locate_program(name);
    if (!file) return std::nullopt;
    platform::checked_path checked = platform::check_path(*file, platform::entry_rule::own_file);
    return found_program{std::move(*file), std::move(checked)};
}

}  // namespace quillmar
