#include "verify/hierarchies.h"

#include <algorithm>

#include "common/lines.h"
#include "verify/verify_messages.h"

namespace quillmar::verify {

namespace {


bool hex_digits(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Folds only a to f, which is enough for words that hex_digits has passed.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A group's name as a pattern holds it: components of letters, digits,
// '+', '-' and '_', separated by single dots.
bool group_name(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '-' || c == '_' || c == '.';
    });
}

bool valid_pattern(std::string_view pattern) {
    if (pattern == "*") return true;
    // The rest must be a group's name: ".*" alone fails as empty, and "larkspur.*.*" fails on the
    // star still left in it.
    if (pattern.ends_with(".*")) pattern.remove_suffix(2);
    return group_name(pattern);
}

// The fingerprints of the words after the pattern, or what is wrong.
std::string read_fingerprints(const std::vector<std::string_view>& parts, std::vector<std::string>& into) {
    std::string run; // four-digit groups gathered so far
    auto end_run = [&]() -> std::string {
        if (run.empty()) return {};
        if (run.size() != 40 && run.size() != 64)
            return verify_messages::fill(verify_messages::grouped_digits, {std::to_string(run.size())});
        into.push_back(upper(run));
        run.clear();
        return {};
    };
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view word = parts[i];
        if (!hex_digits(word))
            return verify_messages::fill(verify_messages::not_hex, {word});
        if (word.size() == 4) {
            run += word;
            continue;
        }
        if (std::string fault = end_run(); !fault.empty()) return fault;
        if (word.size() != 40 && word.size() != 64)
            return verify_messages::fill(verify_messages::not_whole_fingerprint, {word});
        into.push_back(upper(word));
    }
    if (std::string fault = end_run(); !fault.empty()) return fault;
    if (into.empty()) return std::string(verify_messages::no_fingerprint);
    return {};
}

// How specifically `pattern` matches `group`: 0 when it does not, 1 for
// "*", 2 and more for "name.*" by the length of name, the most for the
// exact name. `group` may be a hierarchy, "name.*", which only "*" and
// a "name.*" at or above it match.
std::size_t match_rank(std::string_view pattern, std::string_view group) {
    const bool whole = group.ends_with(".*");
    if (pattern == "*") return 1;
    if (pattern.ends_with(".*")) {
        const std::string_view top = pattern.substr(0, pattern.size() - 2);
        if (whole) group.remove_suffix(2);
        // The dot keeps "larkspur.private.*" off "larkspur.privateer". The index stays in range,
        // because a group that starts with top and differs from it is longer. "larkspur.*" ranks
        // 10 and "larkspur.private.*" 18, so the longer name wins.
        if (group == top || (group.starts_with(top) && group[top.size()] == '.')) return top.size() + 2;
        return 0;
    }
    // npos is the largest size_t, so an exact name outranks every prefix.
    return !whole && pattern == group ? std::string_view::npos : 0;
}

bool lists(const hierarchy_rule& rule, std::string_view fingerprint) {
    return std::find(rule.fingerprints.begin(), rule.fingerprints.end(), fingerprint) != rule.fingerprints.end();
}

// What the key may not sign for in `group`: nothing, the group, or, for a
// hierarchy, the pattern that does not list the key.
std::optional<std::string> denied_in(const hierarchy_pins& pins, std::string_view fingerprint, const std::string& group,
                                     const std::vector<std::string>& excluded) {
    const hierarchy_rule* decides = nullptr;
    std::size_t best = 0;
    for (const hierarchy_rule& rule : pins.rules)
        if (const std::size_t rank = match_rank(rule.pattern, group); rank > best) {
            best = rank;
            decides = &rule;
        }
    const bool whole = group.ends_with(".*");
    if (!decides) return group;
    if (!lists(*decides, fingerprint)) return whole ? decides->pattern : group;
    if (!whole) return std::nullopt;
    const auto left_out = [&](std::string_view pattern) {
        return std::any_of(excluded.begin(), excluded.end(),
                           [&](const std::string& hierarchy) { return within(pattern, hierarchy); });
    };
    for (const hierarchy_rule& rule : pins.rules)
        if (within(rule.pattern, group) && !left_out(rule.pattern) && !lists(rule, fingerprint)) return rule.pattern;
    return std::nullopt;
}

}  // namespace

bool within(std::string_view name, std::string_view hierarchy) {
    const std::string_view top = hierarchy.substr(0, hierarchy.size() - 2);
    if (name.ends_with(".*")) name.remove_suffix(2);
    return name != "*" && (name == top || (name.starts_with(top) && name[top.size()] == '.'));
}

result<hierarchy_pins> read_hierarchies(std::string_view text, const std::string& file) {
    hierarchy_pins pins;
    std::size_t pos = 0;
    for (std::size_t number = 1; pos < text.size(); ++number) {
        std::string_view line = without_line_end(next_line(text, pos));
        line = line.substr(0, line.find('#'));
        const std::vector<std::string_view> parts = words_of(line);
        if (parts.empty()) continue;
        auto malformed = [&](const std::string& what) {
            return failure{verify_messages::fill(verify_messages::hierarchy_line, {file, std::to_string(number), what}), {}};
        };
        if (!valid_pattern(parts[0]))
            return malformed(verify_messages::fill(verify_messages::not_a_pattern, {parts[0]}));
        std::vector<std::string> fingerprints;
        if (std::string fault = read_fingerprints(parts, fingerprints); !fault.empty()) return malformed(fault);
        auto rule = std::find_if(pins.rules.begin(), pins.rules.end(),
                                 [&](const hierarchy_rule& r) { return r.pattern == parts[0]; });
        if (rule == pins.rules.end()) rule = pins.rules.insert(pins.rules.end(), {std::string(parts[0]), {}});
        for (std::string& f : fingerprints)
            if (!lists(*rule, f)) rule->fingerprints.push_back(std::move(f));
    }
    return pins;
}

std::optional<std::string> first_not_allowed(const hierarchy_pins& pins, std::string_view fingerprint,
                                             const std::vector<std::string>& groups,
                                             const std::vector<std::string>& excluded) {
    if (groups.empty()) return "(no group)";
    const std::string key = upper(fingerprint);
    for (const std::string& group : groups)
        if (std::optional<std::string> denied = denied_in(pins, key, group, excluded)) return denied;
    return std::nullopt;
}

}  // namespace quillmar::verify
