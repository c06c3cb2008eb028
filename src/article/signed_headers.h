// Picking the signed header lines and writing the signing input.
#pragma once

#include <string>
#include <string_view>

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

enum class write_status { written, cannot_create, write_failed };

// The signing input: "X-Signed-Headers: " and the names, the found lines in
// the order of the names, an empty line, the body. The empty line stands
// where it stands in the posted article, between the headers and the body.
std::string signing_input_head(const signed_header_set& set);

// Writes the signing input to `path` (created, or emptied when it exists).
write_status write_signing_input(const std::string& path, const signed_header_set& set,
                                 std::string_view body);

}  // namespace quillmar
