/*
 * Passes message bytes to stdio unchanged and asks the system for the name of standard input's
 * terminal.
 */
#include <unistd.h>

#include <cstdio>

#include "platform/console.h"

namespace quillmar::platform {

void write_message(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string input_terminal_name() {
    if (!isatty(STDIN_FILENO)) return {};
    const char* name = ttyname(STDIN_FILENO);
    // ttyname can return null even for a terminal, and a std::string must not be built from null.
    return name ? name : "";
}

}  // namespace quillmar::platform
