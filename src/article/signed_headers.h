// Picking the signed header lines of an article, and what is read from them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"
#include "article/signed_header_set.h"
#include "common/result.h"

namespace quillmar {

// The name of a header line: the text up to the first colon that follows a
// byte other than a colon (so leading colons belong to the name), or the
// whole line when there is no such colon.
std::string_view header_name(std::string_view line);

// Records, for every name of `set`, the last header line of `a` of that name
// (names compared exactly, letter case included), and its place.
void find_signed_headers(const article& a, signed_header_set& set);

// The six signed names with their lines found in `a`. When any is missing,
// the failure "N header(s) not found." with the cause that names the missing
// ones, the header names that look meant for them (see near_misses), and
// lines that end in a carriage return alone.
result<signed_header_set> pick_signed_headers(const article& a);

// The first signed name, in signing order, whose found line is followed by a
// continuation line (one that begins with a space or a tab), or nullopt. The
// signature would cover the found line alone, while a news server rebuilds
// the header with its continuation. The line that ends the header block
// counts too when it begins with a space or a tab and holds more than blanks.
std::optional<std::string> folded_signed_header(const article& a, const signed_header_set& set);

// True when `a` has a header line named `name`, letter case ignored.
bool has_header(const article& a, std::string_view name);

// The header names of `a` that look meant for a signed name that was not
// found: equal to it but for letter case or blanks before the colon. Each
// name once, in the article's order.
std::vector<std::string> near_misses(const article& a, const signed_header_set& set);

// The head of the signing input: "X-Signed-Headers: " and the names, the
// found lines in the order of the names, an empty line. The body follows it;
// the empty line stands where it stands in the posted article, between the
// headers and the body.
std::string signing_input_head(const signed_header_set& set);

}  // namespace quillmar
