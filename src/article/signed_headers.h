// Picking the signed header lines and writing the signing input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/header_table.h"
#include "common/signed_header_set.h"

namespace quillmar {

// The name of a header line: the text up to the first colon that follows a
// byte other than a colon (so leading colons belong to the name), or the
// whole line when there is no such colon.
std::string_view header_name(std::string_view line);

// Records, for every signed name, the last header line of that name (names
// compared exactly, letter case included). Returns the count still missing.
int pick_signed_headers(const article& a, signed_header_set& set);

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

enum class write_status { written, cannot_create, write_failed };

// The signing input: "X-Signed-Headers: " and the names, the found lines in
// the order of the names, an empty line, the body. The empty line stands
// where it stands in the posted article, between the headers and the body.
std::string signing_input_head(const signed_header_set& set);

// Writes the signing input to `path`, a new file made by
// platform::create_new_file: an entry already there under that name (a
// link, a FIFO, another name of some file) is removed, never written
// through; a directory there makes it cannot_create.
write_status write_signing_input(const std::string& path, const signed_header_set& set,
                                 std::string_view body);

}  // namespace quillmar
