// A hierarchy's list of groups as checkgroups carries it: one newsgroups
// line a group (a name, tabs, a description ending in " (Moderated)" for a
// moderated group), each name once, each inside the scope.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "control/check_article.h"

namespace quillmar::control {

// One group of a list, as its line gives it. The views point into the
// list's text.
struct listed_group {
    std::string_view name;
    std::string_view description; // without the moderated marker
    bool moderated = false;
    std::string_view line;        // the whole line, without its line end
    std::size_t number = 0;       // the line's number, from 1
};

// Reads a list one line at a time, in the order of its lines.
class group_list_reader {
public:
    // `scope`: the hierarchies every group must lie in; none: any.
    explicit group_list_reader(std::vector<std::string_view> scope) : scope_(std::move(scope)) {}

    // Reads `line` (without its line end, not empty), line `number` of the
    // list, and adds its problems to `found`: those of a newsgroups line, a
    // group listed on an earlier line, a group outside the scope.
    void read(std::string_view line, std::size_t number, std::vector<finding>& found);

    // The groups read, in the order of their lines, each name once.
    const std::vector<listed_group>& groups() const { return groups_; }

private:
    std::vector<std::string_view> scope_;
    std::unordered_map<std::string_view, std::size_t> first_line_;
    std::vector<listed_group> groups_;
};

}  // namespace quillmar::control
