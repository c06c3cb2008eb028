#include "control/newsgroup_names.h"

#include <algorithm>
#include <initializer_list>

#include "control/check_findings.h"

namespace quillmar::control {

namespace findings = check_findings;
using findings::fill;

namespace {

bool is_component_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '_';
}

// A byte as a message shows it: printable ASCII as itself, others as \xNN.
void append_shown(std::string& out, char c) {
    if (c >= ' ' && c < 0x7f) {
        out += c;
        return;
    }
    constexpr char digits[] = "0123456789ABCDEF";
    // Must be unsigned: a negative char shifted right would give a negative index into digits.
    // Byte 0xE9 becomes \xE9, from indexes 14 and 9.
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
}

std::string shown(char c) {
    std::string out;
    append_shown(out, c);
    return out;
}

problem error(std::string text) { return {problem::level::error, std::move(text)}; }
problem warning(std::string text) { return {problem::level::warning, std::move(text)}; }

}  // namespace

std::string shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_shown(out, c);
    return out;
}

std::vector<problem> group_name_problems(std::string_view name, std::string_view what) {
    std::vector<problem> found;
    if (name.empty()) return {error(fill(findings::empty_name, {what}))};
    // A problem of the name: `text` filled with what it is, the name and
    // `more`; the name is shown only for a name that has one.
    const auto named = [&](std::string_view text, std::initializer_list<std::string_view> more = {}) {
        const std::string name_shown = shown(name);
        std::vector<std::string_view> values = {what, name_shown};
        values.insert(values.end(), more);
        return fill(text, values.begin(), values.end());
    };
    if (auto bad = std::find_if(name.begin(), name.end(), [](char c) { return c != '.' && !is_component_char(c); });
        bad != name.end())
        found.push_back(error(named(findings::name_character, {shown(*bad)})));
    if (name == "poster") found.push_back(error(std::string(findings::poster)));
    if (name == "junk") found.push_back(error(std::string(findings::junk)));

    bool upper = false, empty_component = false;
    for (std::size_t pos = 0, i = 0; pos <= name.size(); ++i) {
        const std::size_t dot = std::min(name.find('.', pos), name.size());
        const std::string_view c = name.substr(pos, dot - pos);
        pos = dot + 1;
        if (c.empty()) {
            empty_component = true;
            continue;
        }
        if (i == 0 && c == "example") found.push_back(error(named(findings::begins_with_example)));
        if (i == 0 && (c == "to" || c == "control")) found.push_back(error(named(findings::begins_reserved, {c})));
        if (c == "all" || c == "ctl") found.push_back(error(named(findings::component_reserved, {c})));
        if (std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            found.push_back(warning(named(findings::all_digit_component, {c})));
        else if (c.front() == '_')
            found.push_back(warning(named(findings::component_underscore, {c})));
        else if (c.front() == '+' || c.front() == '-')
            found.push_back(warning(named(findings::component_private, {c, c.substr(0, 1)})));
        upper = upper || std::any_of(c.begin(), c.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
    }
    if (empty_component) found.push_back(error(named(findings::empty_component)));
    if (upper) found.push_back(warning(named(findings::upper_case)));
    return found;
}

// Splits at commas and trims blanks. Empty entries are kept: "a, b," gives "a", "b" and "", and an
// empty list gives one empty name. The results are views into list, whose characters must outlive
// them.
std::vector<std::string_view> newsgroups_names(std::string_view list) {
    std::vector<std::string_view> names;
    for (std::size_t pos = 0; pos <= list.size();) {
        const std::size_t comma = std::min(list.find(',', pos), list.size());
        std::string_view name = list.substr(pos, comma - pos);
        name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
        // For a name of nothing but blanks, find_last_not_of gives npos, and npos + 1 wraps to 0,
        // leaving an empty view.
        name = name.substr(0, name.find_last_not_of(" \t") + 1);
        names.push_back(name);
        pos = comma + 1;
    }
    return names;
}

// True for the hierarchy itself and for names below it. The dot test keeps "computer" out of
// "comp": the character at index 4 is "u". The size comparison comes first so that the index is in
// range.
bool inside(std::string_view name, std::string_view hierarchy) {
    return name.starts_with(hierarchy) &&
           (name.size() == hierarchy.size() || name[hierarchy.size()] == '.');
}

newsgroups_line read_newsgroups_line(std::string_view line, std::vector<problem>& found) {
    newsgroups_line read;
    const std::size_t tab = line.find('\t');
    read.name = line.substr(0, tab);
    if (tab == std::string_view::npos) {
        const std::size_t space = line.find(' ');
        read.name = line.substr(0, space);
        found.push_back(error(space == std::string_view::npos ? fill(findings::no_tab_no_description, {shown(line)})
                                                              : fill(findings::spaces_not_tab, {shown(read.name)})));
    }
    for (problem& p : group_name_problems(read.name)) found.push_back(std::move(p));
    if (tab == std::string_view::npos) return read;

    std::string_view description = line.substr(tab);
    description.remove_prefix(std::min(description.find_first_not_of('\t'), description.size()));
    if (description.ends_with(moderated_marker)) {
        read.moderated = true;
        description.remove_suffix(moderated_marker.size());
    }
    read.description = description;
    const auto name = [&] { return shown(read.name); };
    if (description.find_first_not_of(' ') == std::string_view::npos)
        found.push_back(error(fill(findings::no_description, {name()})));
    if (description.find(moderated_marker.substr(1)) != std::string_view::npos)
        found.push_back(error(fill(findings::moderated_inside, {name()})));
    if (auto bad = std::find_if(description.begin(), description.end(),
                                [](char c) { return (c >= 0 && c < ' ' && c != '\t') || c == 0x7f; });
        bad != description.end())
        found.push_back(error(fill(findings::description_control, {name(), shown(*bad)})));
    return read;
}

}  // namespace quillmar::control
