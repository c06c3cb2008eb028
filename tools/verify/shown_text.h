// Text from a key (a user id) as quillmar-verify prints it: every byte shown
// so that nothing in it can start a line of its own, move the terminal's
// cursor, pass for another text or break a reader of UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quillmar::verify {

// `text` with every byte that is not part of a valid UTF-8 sequence
// written as \xNN; valid UTF-8 passes unchanged. The strings of the JSON
// verdicts are written so.
std::string utf8_or_hex(std::string_view text);

// `text` with every control byte (below 0x20, and 0x7F) and every byte that
// is not valid UTF-8 written as \xNN, and every backslash as \\.
std::string escaped(std::string_view text);

// `text` escaped as above, with every double quote as \", between double
// quotes: the user id at the end of a verdict line.
std::string quoted(std::string_view text);

}  // namespace quillmar::verify
