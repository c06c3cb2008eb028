#include "verify/control_groups.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/lines.h"

namespace quillmar::verify {

namespace {

constexpr std::string_view blanks = " \t\r\n";

// The words of `text`, separated by blanks and by `more`.
std::vector<std::string> words(std::string_view text, std::string_view more = "") {
    const std::string separators = std::string(blanks) + std::string(more);
    std::vector<std::string> found;
    for (std::size_t pos = 0;;) {
        const std::size_t start = text.find_first_not_of(separators, pos);
        if (start == std::string_view::npos) return found;
        pos = text.find_first_of(separators, start);
        found.emplace_back(text.substr(start, pos == std::string_view::npos ? pos : pos - start));
    }
}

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
    const std::vector<std::string> parts = words(*acted.control);
    std::string verb = parts.empty() ? "" : parts[0];
    for (char& c : verb) c = ascii_lower(c);
    if (verb == "newgroup" || verb == "rmgroup") {
        if (parts.size() > 1) add(acted.groups, parts[1]);
    } else if (verb == "checkgroups") {
        for (std::size_t i = 1; i < parts.size(); ++i)
            if (!parts[i].starts_with('!') && !parts[i].starts_with('#')) add(acted.groups, parts[i] + ".*");
        std::size_t pos = 0;
        for (std::string_view line; !(line = next_line(reading.body, pos)).empty();)
            if (const std::vector<std::string> on_line = words(line); !on_line.empty())
                add(acted.groups, on_line[0]);
    } else if (const std::optional<std::string> newsgroups = value_of(reading, "Newsgroups")) {
        for (std::string& group : words(*newsgroups, ",")) add(acted.groups, std::move(group));
    }
    return acted;
}

}  // namespace quillmar::verify
