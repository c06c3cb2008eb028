#include "control/changes.h"

#include <algorithm>
#include <map>

#include "article/server_reading.h"
#include "common/lines.h"

namespace quillmar::control {

namespace {

// The words of scope that name a hierarchy (not those that exclude one).
std::vector<std::string_view> hierarchies(const std::vector<std::string>& scope) {
    std::vector<std::string_view> named;
    for (const std::string& word : scope)
        if (!word.starts_with('!')) named.push_back(word);
    return named;
}

bool greater_number(std::string_view a, std::string_view b) {
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

}  // namespace

read_group_list read_groups(std::string_view text, const std::vector<std::string>& scope) {
    read_group_list read;
    group_list_reader list(hierarchies(scope));
    const server_reading reading = read_as_server(text);
    const std::vector<const header_field*> control = fields_named(reading, "Control");
    std::string_view lines = text;
    std::size_t first = 1;
    if (reading.end_line != 0 && !control.empty()) {
        const std::string_view value = control.front()->value;
        std::size_t pos = 0;
        if (next_word(value, pos) != "checkgroups") {
            read.findings.push_back({control.front()->line, problem::level::error,
                                     "the article is a control article but not a checkgroups"});
            return read;
        }
        for (std::string_view word; !(word = next_word(value, pos)).empty();)
            if (word.starts_with('#')) read.serial = std::string(word.substr(1));
        lines = reading.body;
        first = reading.body_line;
    }
    std::size_t pos = 0, number = first;
    for (std::string_view line; !(line = next_line(lines, pos)).empty(); ++number)
        if (const std::string_view content = without_line_end(line); !content.empty())
            list.read(content, number, read.findings);
    read.groups = list.groups();
    return read;
}

std::vector<change> plan_changes(const std::vector<listed_group>& old, const std::vector<listed_group>& now) {
    std::map<std::string_view, const listed_group*> before, after;
    for (const listed_group& g : old) before.emplace(g.name, &g);
    for (const listed_group& g : now) after.emplace(g.name, &g);

    std::vector<change> added, changed, removed;
    for (const auto& [name, group] : after) {
        change c{"newgroup", std::string(name), group->moderated, std::string(group->description), "new group", ""};
        const auto was = before.find(name);
        if (was == before.end()) {
            added.push_back(std::move(c));
            continue;
        }
        std::vector<std::string> what;
        if (was->second->moderated != group->moderated)
            what.push_back(group->moderated ? "now moderated" : "now unmoderated");
        if (was->second->description != group->description) what.push_back("description changed");
        if (what.empty()) continue;
        c.why = what.front() + (what.size() > 1 ? ", " + what.back() : "");
        c.news = c.group + " has changed: " + c.why + ". Please update it.";
        changed.push_back(std::move(c));
    }
    for (const auto& [name, group] : before)
        if (!after.contains(name)) removed.push_back({"rmgroup", std::string(name), false, "", "no longer listed", ""});

    std::vector<change> plan = std::move(added);
    plan.insert(plan.end(), changed.begin(), changed.end());
    std::sort(plan.begin(), plan.end(), [](const change& a, const change& b) { return a.group < b.group; });
    plan.insert(plan.end(), removed.begin(), removed.end());
    return plan;
}

std::string batch_file_name(std::size_t number, std::size_t count, const change& c) {
    std::string digits = std::to_string(number);
    digits.insert(0, std::to_string(count).size() - std::min(digits.size(), std::to_string(count).size()), '0');
    return digits + "-" + c.verb + (c.group.empty() ? "" : "-" + c.group);
}

std::string plan_line(const change& c) {
    return c.verb + (c.group.empty() ? "" : " " + c.group) + (c.moderated ? " moderated" : "") + ": " + c.why;
}

std::string serial_after(std::string_view old, std::string_view now) {
    if (greater_number(now, old)) return std::string(now);
    std::string next(old);
    std::size_t i = next.size();
    while (i > 0 && next[i - 1] == '9') next[--i] = '0';
    if (i == 0)
        next.insert(next.begin(), '1');
    else
        ++next[i - 1];
    return next;
}

}  // namespace quillmar::control
