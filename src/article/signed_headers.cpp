#include "article/signed_headers.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/text_file.h"

namespace quillmar {

std::string_view header_name(std::string_view line) {
    std::size_t first = line.find_first_not_of(':');
    if (first == std::string_view::npos) return line;
    std::size_t colon = line.find(':', first);
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

int pick_signed_headers(const article& a, signed_header_set& set) {
    for (std::size_t i = 0; i < a.headers.count(); ++i) {
        std::string_view line = a.header_line(i);
        std::string_view name = header_name(line);
        for (std::size_t n = 0; n < set.names.size(); ++n) {
            if (set.names[n] != name) continue;
            if (!set.found[n]) --set.missing;
            set.found[n].emplace(line);
            set.found_at[n] = i;
        }
    }
    return set.missing;
}

namespace {

bool begins_with_blank(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// The line after header line `i`: the next header line, or the line that
// ended the header block (empty when the article ended instead).
std::string_view line_after(const article& a, std::size_t i) {
    if (i + 1 < a.headers.count()) return a.header_line(i + 1);
    const text_span& last = a.headers.lines[i];
    const std::size_t end = last.offset + last.length;
    return std::string_view(a.text).substr(end, a.body_offset - end);
}

}  // namespace

std::optional<std::string> folded_signed_header(const article& a, const signed_header_set& set) {
    for (std::size_t n = 0; n < set.names.size(); ++n) {
        if (!set.found[n]) continue;
        std::string_view next = line_after(a, set.found_at[n]);
        if (begins_with_blank(next) && next.find_first_not_of(" \t\r\n") != std::string_view::npos)
            return set.names[n];
    }
    return std::nullopt;
}

bool has_header(const article& a, std::string_view name) {
    for (std::size_t i = 0; i < a.headers.count(); ++i)
        if (equal_ignoring_case(header_name(a.header_line(i)), name)) return true;
    return false;
}

std::vector<std::string> near_misses(const article& a, const signed_header_set& set) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < a.headers.count(); ++i) {
        std::string_view name = header_name(a.header_line(i));
        std::string_view bare = name.substr(0, name.find_last_not_of(" \t") + 1);
        for (std::size_t n = 0; n < set.names.size(); ++n)
            if (!set.found[n] && equal_ignoring_case(bare, set.names[n]) &&
                std::find(found.begin(), found.end(), name) == found.end())
                found.emplace_back(name);
    }
    return found;
}

std::string signing_input_head(const signed_header_set& set) {
    std::string head = "X-Signed-Headers: " + joined_names(set) + "\n";
    for (const auto& line : set.found)
        if (line) head += *line;
    head += '\n';
    return head;
}

write_status write_signing_input(const std::string& path, const signed_header_set& set,
                                 std::string_view body) {
    // Made new: whatever was left under the name is never written through.
    text_writer out(platform::create_new_file(path));
    if (!out.is_open()) return write_status::cannot_create;
    out.write(signing_input_head(set)).write(body);
    return out.close() ? write_status::written : write_status::write_failed;
}

}  // namespace quillmar
