/*
 * Splits an article into header fields and body without copying: names, values and body are views
 * into the text passed in, which has to outlive them. unfolded makes a separate one-line string
 * from such a value.
 */
#include "control/header_fields.h"

#include "common/lines.h"

namespace quillmar::control {

field_reading read_fields(std::string_view text) {
    field_reading reading;
    std::size_t pos = 0, number = 0;
    for (;;) {
        const std::size_t start = pos;
        std::string_view line = next_line(text, pos);
        if (line.empty()) break;
        ++number;
        if (without_line_end(line).empty()) {
            reading.body_line = number + 1;
            reading.body = text.substr(pos);
            break;
        }
        if ((line[0] == ' ' || line[0] == '\t') && !reading.fields.empty()) {
            header_field& field = reading.fields.back();
            // Widens the view from its old start to the end of this line: for "A: b\n c\n" the
            // value grows from 3 characters to 6.
            field.value = text.substr(field.value.data() - text.data(),
                                      pos - static_cast<std::size_t>(field.value.data() - text.data()));
            ++field.lines;
            continue;
        }
        header_field field;
        field.line = number;
        const std::size_t colon = line.find(':');
        field.colon = colon != std::string_view::npos;
        field.name = field.colon ? line.substr(0, colon) : without_line_end(line);
        // With no colon the value is empty but placed at the next line, so a folded line can still
        // extend it.
        field.value = field.colon ? text.substr(start + colon + 1, pos - start - colon - 1) : text.substr(pos, 0);
        reading.fields.push_back(field);
    }
    return reading;
}

std::string unfolded(std::string_view value) {
    std::string one;
    bool blank = false;
    for (char c : value) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        // The blank is written only before another character, so trailing ones vanish, and a run
        // inside a line shrinks to one too.
        if (blank && !one.empty()) one += ' ';
        blank = false;
        one += c;
    }
    return one;
}

}  // namespace quillmar::control
