// Text from outside (a user id, a news server's reply, a header name of an
// article) as the programs show it on a terminal: every byte shown so that
// nothing in it can start a line of its own, move the terminal's cursor or
// start a control sequence, reorder what is shown around it, pass for
// another text or break a reader of UTF-8. The one place where such text is
// escaped for display.
#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// `text` with every byte that is not part of a valid UTF-8 sequence
// written as \xNN; valid UTF-8 passes unchanged. The strings of the JSON
// verdicts are written so (and then with_json_escapes).
std::string utf8_or_hex(std::string_view text);

// `text` with every control byte (below 0x20, and 0x7F), every byte that
// is not valid UTF-8 (a lone 0x80 to 0x9F among them), every C1 control
// (U+0080 to U+009F) and every bidirectional control (U+202A to U+202E,
// U+2066 to U+2069) written as \xNN, a byte at a time, and every backslash
// as \\.
std::string escaped(std::string_view text);

// `text` with every byte that is not printable ASCII (32 to 126) written as
// \xNN, and every backslash as \\: a header name or a Control value shown
// with the very byte a refusal is about.
std::string ascii_or_hex(std::string_view text);

// `text` escaped as escaped() does, with every double quote as \", between
// double quotes: the user id at the end of a verdict line.
std::string quoted(std::string_view text);

// What quoted() puts between the quotes, for a message that holds them.
std::string quoted_text(std::string_view text);

// `json`, a JSON text in UTF-8, with every C1 and bidirectional control
// written as a JSON escape (\u009b, \u202e): the same strings when read as
// JSON, and nothing a terminal acts on when shown. JSON's structure is ASCII,
// so these characters stand only inside its strings.
std::string with_json_escapes(std::string_view json);

}  // namespace quillmar
