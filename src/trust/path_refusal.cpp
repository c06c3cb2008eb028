#include "trust/path_refusal.h"

#include "platform/access.h"

namespace quillmar {

failure path_refusal(const std::string& what, const platform::path_fault& fault, const stake& s) {
    using platform::path_fault;
    const std::string line = what + " " + platform::fault_words(fault);
    const std::string fix =
        fault.wrong_owner && fault.where == path_fault::place::entry && s.owner_fix ? s.owner_fix : fault.fix;
    std::string cause = s.risk;
    if (!fix.empty()) cause += "; to mend it: " + fix;
    return failure{line + ".", cause};
}

std::optional<found_program> find_checked_program(const std::string& name) {
    std::optional<std::string> file = platform::locate_program(name);
    if (!file) return std::nullopt;
    platform::checked_path checked = platform::check_path(*file, platform::entry_rule::own_file);
    return found_program{std::move(*file), std::move(checked)};
}

std::string in_one_sentence(const failure& refusal) {
    std::string_view line = refusal.line;
    if (line.ends_with('.')) line.remove_suffix(1);
    return refusal.cause.empty() ? std::string(line) : std::string(line) + "; " + refusal.cause;
}

}  // namespace quillmar
