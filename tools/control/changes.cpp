#include "control/changes.h"

#include <algorithm>

#include "article/server_reading.h"
#include "common/lines.h"
#include "control/check_findings.h"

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

namespace {

// The groups of the lines of `lines`, the first of them line `first` of the
// text read; empty lines are passed over.
void read_lines(std::string_view lines, std::size_t first, const std::vector<std::string>& scope,
                read_group_list& read) {
    group_list_reader list(hierarchies(scope));
    std::size_t pos = 0, number = first;
    for (std::string_view line; !(line = next_line(lines, pos)).empty(); ++number)
        if (const std::string_view content = without_line_end(line); !content.empty())
            list.read(content, number, read.findings);
    read.groups = list.groups();
}

}  // namespace

read_group_list read_groups(std::string_view text, const std::vector<std::string>& scope) {
    read_group_list read;
    const server_reading reading = read_as_server(text);
    const std::vector<const header_field*> control = fields_named(reading, "Control");
    if (reading.end_line == 0 || control.empty()) return read_list_file(text, scope);
    const std::string_view value = control.front()->value;
    std::size_t pos = 0;
    if (next_word(value, pos) != "checkgroups") {
        read.findings.push_back({control.front()->line, problem::level::error,
                                 std::string(check_findings::not_checkgroups)});
        return read;
    }
    for (std::string_view word; !(word = next_word(value, pos)).empty();)
        if (word.starts_with('#')) read.serial = std::string(word.substr(1));
    read_lines(reading.body, reading.body_line, scope, read);
    return read;
}

read_group_list read_list_file(std::string_view text, const std::vector<std::string>& scope) {
    read_group_list read;
    read_lines(text, 1, scope, read);
    return read;
}

namespace {

// The groups of a list in the order of their names, which a list that was
// read without errors holds once each.
std::vector<const listed_group*> by_name(const std::vector<listed_group>& groups) {
    std::vector<const listed_group*> sorted;
    sorted.reserve(groups.size());
    for (const listed_group& g : groups) sorted.push_back(&g);
    const auto named_before = [](const listed_group* a, const listed_group* b) { return a->name < b->name; };
    // A published list is sorted already.
    if (!std::is_sorted(sorted.begin(), sorted.end(), named_before)) std::sort(sorted.begin(), sorted.end(), named_before);
    return sorted;
}

}  // namespace

std::vector<change> plan_changes(const std::vector<listed_group>& old, const std::vector<listed_group>& now) {
    const std::vector<const listed_group*> before = by_name(old), after = by_name(now);
    const auto newgroup = [](const listed_group& g, std::string why) {
        return change{"newgroup", std::string(g.name), g.moderated, std::string(g.description), std::move(why), ""};
    };
    // Both lists walked side by side in name order: a name in NEW alone is
    // a new group, in OLD alone a group gone, in both perhaps a change.
    std::vector<change> plan, removed;
    auto was = before.begin(), is = after.begin();
    while (was != before.end() || is != after.end()) {
        if (is == after.end() || (was != before.end() && (*was)->name < (*is)->name)) {
            removed.push_back({"rmgroup", std::string((*was++)->name), false, "", "no longer listed", ""});
            continue;
        }
        const listed_group& group = **is++;
        if (was == before.end() || group.name < (*was)->name) {
            plan.push_back(newgroup(group, "new group"));
            continue;
        }
        const listed_group& earlier = **was++;
        // Most groups stay as they were: nothing is made for them.
        const bool moderation = earlier.moderated != group.moderated;
        const bool description = earlier.description != group.description;
        if (!moderation && !description) continue;
        const std::string now_is = group.moderated ? "now moderated" : "now unmoderated";
        change c = newgroup(group, moderation && description ? now_is + ", description changed"
                                   : moderation              ? now_is
                                                             : "description changed");
        c.news = c.group + " has changed: " + c.why + ". Please update it.";
        plan.push_back(std::move(c));
    }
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
