#include "verify/control_groups.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/lines.h"
#include "verify/hierarchies.h"

namespace quillmar::verify {

namespace {


// Keeps the first mention's place and drops repeats.
void add(std::vector<std::string>& groups, std::string group) {
    if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(std::move(group));
}

std::optional<std::string> value_of(const server_reading& reading, std::string_view name) {
    const std::vector<const header_field*> found = fields_named(reading, name);
    if (found.empty()) return std::nullopt;
    return std::string(found.front()->value);
}

}  // namespace

control_groups groups_acted_on(const server_reading& reading) {
    control_groups acted;
    acted.control = value_of(reading, "Control");
    if (!acted.control) return acted;
    const std::vector<std::string_view> parts = words_of(*acted.control);
    std::string verb = parts.empty() ? "" : std::string(parts[0]);
    for (char& c : verb) c = ascii_lower(c);
    if (verb == "newgroup" || verb == "rmgroup") {
        if (parts.size() > 1) add(acted.groups, std::string(parts[1]));
    } else if (verb == "checkgroups") {
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (parts[i].starts_with('!') && parts[i].size() > 1)
                add(acted.excluded, std::string(parts[i].substr(1)) + ".*");
        const auto left_out = [&](std::string_view group) {
            return std::any_of(acted.excluded.begin(), acted.excluded.end(),
                               [&](const std::string& hierarchy) { return within(group, hierarchy); });
        };
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (!parts[i].starts_with('!') && !parts[i].starts_with('#') && !left_out(parts[i]))
                add(acted.groups, std::string(parts[i]) + ".*");
        std::size_t pos = 0;
        for (std::string_view line; !(line = next_line(reading.body, pos)).empty();)
            if (const std::vector<std::string_view> on_line = words_of(line); !on_line.empty() && !left_out(on_line[0]))
                add(acted.groups, std::string(on_line[0]));
    } else if (const std::optional<std::string> newsgroups = value_of(reading, "Newsgroups")) {
        for (std::string_view group : words_of(*newsgroups, std::string(word_separators) + ","))
            add(acted.groups, std::string(group));
    }
    return acted;
}

}  // namespace quillmar::verify
