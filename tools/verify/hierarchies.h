// Keys pinned per hierarchy: which keys may sign control messages for which
// newsgroups. The file has one rule a line, "PATTERN FINGERPRINT...", and
// "#" starts a comment. A pattern is "*" (every group), "name.*" (name and
// every group below it) or a group's name (that group alone); the same
// pattern on several lines gathers their keys. A fingerprint is a primary
// key's, whole: 40 hexadecimal digits (v4 keys) or 64 (v5), in any letter
// case, written in one word or in groups of four separated by spaces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillmar::verify {

struct hierarchy_rule {
    std::string pattern;
    std::vector<std::string> fingerprints; // upper case
};

struct hierarchy_pins {
    std::vector<hierarchy_rule> rules; // one per pattern, in the order first given
};

// Reads the text of the file named `file`. A malformed line is the failure
// "FILE:LINE: what is wrong".
result<hierarchy_pins> read_hierarchies(std::string_view text, const std::string& file);

// What the key of `fingerprint` may not sign for among `groups`, or
// nothing when it may sign for every one. A group is decided by the most
// specific pattern that matches it (its exact name, then the longest
// "name.*", then "*"); a group that no pattern matches is allowed to no key,
// and the answer is the first group denied. "name.*" among the groups stands
// for a whole hierarchy (a checkgroups' scope): the key must be listed for
// the pattern that decides it and for every pattern inside it but those
// inside a hierarchy of `excluded` ("name.*", what the checkgroups leaves
// out); the answer is the first pattern that does not list the key (the
// hierarchy itself when no pattern decides it). With no groups at all, the
// answer is "(no group)": a control message that names no group is allowed
// to no key.
std::optional<std::string> first_not_allowed(const hierarchy_pins& pins, std::string_view fingerprint,
                                             const std::vector<std::string>& groups,
                                             const std::vector<std::string>& excluded = {});

// True when `name` (a group, or a hierarchy "name.*") is the hierarchy
// `hierarchy` ("name.*") or lies inside it; "*" lies inside none.
bool within(std::string_view name, std::string_view hierarchy);

}  // namespace quillmar::verify
