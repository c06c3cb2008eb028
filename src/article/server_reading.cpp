#include "article/server_reading.h"

#include <utility>

#include "common/ascii.h"
#include "common/lines.h"

namespace quillmar {

namespace {

bool begins_with_blank(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// A field that begins with `line` (its line end excluded).
header_field field_of(std::string_view whole_line, std::string_view line, std::size_t number) {
    header_field field;
    field.text = whole_line;
    field.line = number;
    // Without a colon the value stays a default view that points nowhere, so has_colon must be
    // checked before its address is used. A line led by a blank gets here only when no field
    // precedes it.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || begins_with_blank(line)) {
        field.name = line;
        return field;
    }
    field.has_colon = true;
    field.name = line.substr(0, colon);
    std::size_t value = colon + 1;
    // Takes one space at most: "Subject:  two" keeps " two", so the second space stays visible to
    // later checks.
    if (value < line.size() && line[value] == ' ') ++value;
    field.value = line.substr(value);
    return field;
}

// A name as written, without the blanks between it and the colon.
std::string_view without_blanks_at_end(std::string_view written) {
    const std::size_t end = written.find_last_not_of(" \t");
    return written.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// A line end, a carriage return and a NUL, which the rules of a name and of a
// Control value leave to the refusals of their own.
bool refused_apart(unsigned char byte) { return byte == '\r' || byte == '\n' || byte == '\0'; }

}  // namespace

server_reading read_as_server(std::string_view text) {
    server_reading reading;
    std::size_t pos = 0, number = 0;
    for (;;) {
        const std::size_t start = pos;
        const std::string_view line = next_line(text, pos);
        if (line.empty()) break; // the text ended inside the header block
        ++number;
        const std::string_view content = without_line_end(line);
        // next_line has already moved `pos` past this empty line, so the body begins right there.
        if (content.empty()) {
            reading.end_line = number;
            reading.body_offset = pos;
            reading.body_line = number + 1;
            reading.body = text.substr(pos);
            return reading;
        }
        if (begins_with_blank(content) && !reading.fields.empty()) {
            // The field grows to the end of this line; its value with it.
            header_field& field = reading.fields.back();
            // The views point into `text`, so the difference of addresses is an offset, and the
            // field can grow in place without a copy.
            const std::size_t field_start = static_cast<std::size_t>(field.text.data() - text.data());
            field.text = text.substr(field_start, pos - field_start);
            if (field.has_colon) {
                const std::size_t value_start = static_cast<std::size_t>(field.value.data() - text.data());
                // Leaves out this line's end but keeps those before it: in "A: 1\r\n 2\r\n" the
                // value runs from 3 to 8, "1\r\n 2".
                const std::size_t content_end = start + content.size();
                field.value = text.substr(value_start, content_end - value_start);
            }
            ++field.lines;
            continue;
        }
        reading.fields.push_back(field_of(line, content, number));
    }
    // No empty line was found: end_line stays 0 and the body is empty, placed at the end of the
    // text.
    reading.body_offset = text.size();
    reading.body_line = number + 1;
    reading.body = text.substr(text.size());
    return reading;
}

bool same_field_name(std::string_view written, std::string_view name) {
    return equal_ignoring_case(without_blanks_at_end(written), name);
}

std::size_t unprintable_in_name(std::string_view written) {
    written = without_blanks_at_end(written);
    for (std::size_t at = 0; at < written.size(); ++at)
        if (const auto byte = static_cast<unsigned char>(written[at]); (byte < 33 || byte > 126) && !refused_apart(byte))
            return at;
    return std::string_view::npos;
}

std::size_t unprintable_in_control(std::string_view value) {
    for (std::size_t at = 0; at < value.size(); ++at)
        if (const auto byte = static_cast<unsigned char>(value[at]);
            (byte < 32 || byte > 126) && byte != '\t' && !refused_apart(byte))
            return at;
    return std::string_view::npos;
}

std::string_view missing_line_end(std::string_view text) {
    if (text.empty() || text.back() == '\n') return {};
    const std::size_t last = text.rfind('\n');
    const bool crlf = text.back() == '\r' || (last != std::string_view::npos && last > 0 && text[last - 1] == '\r');
    return crlf ? "\r\n" : "\n";
}

// The pointers lead into reading.fields and hold only while that vector lives unchanged.
std::vector<const header_field*> fields_named(const server_reading& reading, std::string_view name) {
    std::vector<const header_field*> found;
    for (const header_field& field : reading.fields)
        if (field.has_colon && same_field_name(field.name, name)) found.push_back(&field);
    return found;
}

std::string crlf_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    std::size_t pos = 0;
    for (;;) {
        const std::string_view line = next_line(text, pos);
        if (line.empty()) return out;
        out += without_line_end(line);
        if (line.back() == '\n') out += "\r\n";
    }
}

rebuilt_text rebuild_signed_text(const server_reading& reading, const std::vector<std::string>& names) {
    rebuilt_text rebuilt;
    std::string head = "X-Signed-Headers: ";
    for (std::size_t n = 0; n < names.size(); ++n) head += (n ? "," : "") + names[n];
    head += '\n';
    for (const std::string& name : names) {
        const std::vector<const header_field*> found = fields_named(reading, name);
        // Returns with head and body still empty, so callers must look at `missing` first.
        if (found.empty()) {
            rebuilt.missing = name;
            return rebuilt;
        }
        head += name;
        head += ": ";
        // A folded value brings its inner line ends along, so one name can take several lines.
        head += found.front()->value;
        head += '\n';
    }
    head += '\n';
    rebuilt.head = std::move(head);
    rebuilt.body = reading.body;
    return rebuilt;
}

std::size_t first_signed_line_longer_than(const server_reading& reading,
                                          const std::vector<std::string>& names, std::size_t limit) {
    std::size_t first = 0;
    auto look = [&](std::string_view text, std::size_t number) {
        for (std::size_t pos = 0; pos < text.size() && (first == 0 || number < first); ++number)
            if (without_line_end(next_line(text, pos)).size() > limit) {
                first = number;
                return;
            }
    };
    for (const std::string& name : names)
        for (const header_field* field : fields_named(reading, name)) look(field->text, field->line);
    look(reading.body, reading.body_line);
    return first;
}

std::size_t first_difference_as_crlf(std::string_view a, std::string_view b) {
    std::size_t pos_a = 0, pos_b = 0;
    for (std::size_t number = 1;; ++number) {
        const std::string_view line_a = next_line(a, pos_a), line_b = next_line(b, pos_b);
        if (line_a.empty() && line_b.empty()) return 0;
        if (without_line_end(line_a) != without_line_end(line_b) ||
            line_a.ends_with('\n') != line_b.ends_with('\n'))
            return number;
    }
}

}  // namespace quillmar
