// The rules for newsgroup names and for the newsgroups lines that newgroup
// and checkgroups articles carry (a name, tabs, a description).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmar::control {

// One problem found in a control article or in a part of one.
struct problem {
    enum class level { error, warning, note };
    level severity = level::error;
    std::string text;
};

// `text` as a message shows what the article holds: each byte that is not
// printable ASCII written as \xNN, since a terminal would act on a control
// character instead of showing it. The findings put it in double quotes.
std::string shown(std::string_view text);

// The problems of `name` as a newsgroup name: its syntax and the reserved
// names and components are errors, upper-case letters, all-digit
// components and components beginning with "_", "+" or "-" warnings.
// `what` names it in the messages ("group name", "scope word").
std::vector<problem> group_name_problems(std::string_view name, std::string_view what = "group name");

// The names of a Newsgroups list: separated by commas, the blanks around
// each name dropped (an empty name stays, for the checker to report).
std::vector<std::string_view> newsgroups_names(std::string_view list);

// True when `name` is `hierarchy` or lies below it.
bool inside(std::string_view name, std::string_view hierarchy);

// The marker that ends the newsgroups line of a moderated group.
inline constexpr std::string_view moderated_marker = " (Moderated)";

struct newsgroups_line {
    std::string_view name;
    std::string_view description; // without the moderated marker
    bool moderated = false;
};

// Reads `line` (without its line end) as a newsgroups line, adding its
// problems to `found`, the group name's among them.
newsgroups_line read_newsgroups_line(std::string_view line, std::vector<problem>& found);

}  // namespace quillmar::control
