// From two lists of a hierarchy's groups, the one last published and the
// edited one, to the control articles that bring servers in line with the
// second: a newgroup for each new group and for each group whose
// description or moderation changed, an rmgroup for each group gone, then
// the new list's checkgroups.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control/check_article.h"
#include "control/group_list.h"

namespace quillmar::control {

// A list as read from a list file or from the body of a checkgroups
// article. The views point into the text read.
struct read_group_list {
    std::vector<listed_group> groups;
    std::vector<finding> findings;     // at the lines of the text read
    std::optional<std::string> serial; // a checkgroups article's serial, its digits
};

// Reads `text` as a list of groups inside `scope` (the scope words;
// those that begin with "!" are passed over): a checkgroups article
// (signed or not: one with a Control header) gives its body, anything else
// is a list file, whose empty lines are passed over.
read_group_list read_groups(std::string_view text, const std::vector<std::string>& scope);

// Reads `text` as a list file, whatever it holds: each problem at its line
// of the file, a group listed twice at its later line.
read_group_list read_list_file(std::string_view text, const std::vector<std::string>& scope);

// One article of the batch.
struct change {
    std::string verb;        // newgroup, rmgroup or checkgroups
    std::string group;       // empty for the checkgroups
    bool moderated = false;  // newgroup
    std::string description; // newgroup, without the moderated marker
    std::string why;         // "new group", "description changed", ...
    std::string news;        // a changed group's newgroup: what its body tells; empty otherwise
};

// The newgroups (of new groups and of changed ones, sorted by name) and
// then the rmgroups (sorted by name) that turn `old` into `now`; no checkgroups.
// A description is compared byte for byte.
std::vector<change> plan_changes(const std::vector<listed_group>& old, const std::vector<listed_group>& now);

// The name of the `number`th (from 1) of `count` articles:
// "007-newgroup-GROUP", "012-checkgroups", the number as wide as `count`.
std::string batch_file_name(std::size_t number, std::size_t count, const change& c);

// The plan's line for `c`: "newgroup GROUP [moderated]: WHY",
// "rmgroup GROUP: WHY", "checkgroups: WHY".
std::string plan_line(const change& c);

// The serial that follows `old` (digits): `now` (digits), or `old` plus one
// where `now` is not greater.
std::string serial_after(std::string_view old, std::string_view now);

}  // namespace quillmar::control
