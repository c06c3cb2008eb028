// The console: messages written so that every character shows as typed,
// and the terminal a program is started from.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace quillmar::platform {

// Writes `text` (whole lines) to `stream` and flushes it. Windows: on a
// console through the wide console functions, so that every character shows
// as typed; to a file or a pipe as UTF-8, in text mode. POSIX: the bytes.
void write_message(std::FILE* stream, std::string_view text);

// The name of the terminal on standard input, or "" when standard input is
// not a terminal (or the platform has no names for terminals).
std::string input_terminal_name();

}  // namespace quillmar::platform
