// The header fields of an article as the checker reads them: each field's
// name, its value with its folded lines, and the number of its first line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::control {

struct header_field {
    std::string_view name;  // up to the colon (the whole line when it has none)
    std::string_view value; // after the colon, up to the end of its last folded line
    std::size_t line = 0;   // from 1
    std::size_t lines = 1;  // the first line and its folded lines
    bool colon = true;
};

struct field_reading {
    std::vector<header_field> fields;
    std::size_t body_line = 0; // the body's first line; 0 when no empty line ends the headers
    std::string_view body;
};

// Reads the header block of `text`, which ends at the first empty line (a
// line feed alone, or a carriage return and a line feed).
field_reading read_fields(std::string_view text);

// The value on one line: each line end with the blanks around it becomes
// one space, and the blanks at either end are dropped.
std::string unfolded(std::string_view value);

}  // namespace quillmar::control
