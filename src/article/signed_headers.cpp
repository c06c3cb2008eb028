/*
 * Finds the header lines that a signature covers, explains which are absent, and writes the head
 * of the text to be signed. pick_signed_headers starts from an empty set, has find_signed_headers
 * fill it in one pass over the article, and fails with the cause from missing_headers_cause when a
 * name is left without a line. folded_signed_header, near_misses and signing_input_head all work
 * on a set that has been filled this way.
 */
#include "article/signed_headers.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/lines.h"
#include "common/messages.h"
#include "common/report.h"

namespace quillmar {

std::string_view header_name(std::string_view line) {
    // Leading colons are stepped over: in "::Date::x" the first other byte is at 2 and the next
    // colon at 6, which gives "::Date".
    std::size_t first = line.find_first_not_of(':');
    if (first == std::string_view::npos) return line;
    std::size_t colon = line.find(':', first);
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

void find_signed_headers(const article& a, signed_header_set& set) {
    for (std::size_t i = 0; i < a.headers.count(); ++i) {
        std::string_view line = a.header_line(i);
        std::string_view name = header_name(line);
        for (signed_header& entry : set.entries) {
            if (entry.name != name) continue;
            // A later line of the same name overwrites the earlier one; line and place are set
            // together so that both describe the last match.
            entry.line.emplace(line);
            entry.place = i;
        }
    }
}

namespace {

std::string joined(const std::vector<std::string>& items, const char* between) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
    return text;
}

// Which signed headers are missing, and the header names that look meant for them.
std::string missing_headers_cause(const article& a, const signed_header_set& set) {
    std::vector<std::string> missing, seen;
    for (const signed_header& entry : set.entries)
        if (!entry.line) missing.push_back(entry.name);
    for (const std::string& name : near_misses(a, set))
        seen.push_back(std::string("\"").append(report::visible(name)).append(":\""));
    std::string cause = "not found: ";
    cause += joined(missing, ", ");
    cause += " (names are matched exactly, letter case included, with the colon right after the name";
    if (!seen.empty()) cause += "; the article has " + joined(seen, " and ");
    // Lines that end in a carriage return alone run together into one.
    if (has_lone_carriage_return(std::string_view(a.text).substr(0, a.body_offset)))
        cause += "; the article's lines end in a carriage return alone (CR), which quillmar "
                 "does not read as a line end: save it with LF or CR LF line ends";
    return cause + ")";
}

bool begins_with_blank(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

// The line after header line `i`: the next header line, or the line that
// ended the header block (empty when the article ended instead).
std::string_view line_after(const article& a, std::size_t i) {
    if (i + 1 < a.headers.count()) return a.header_line(i + 1);
    // For the last header line, the text between its end and the start of the body is taken. `i`
    // must be the index of an existing header line.
    const text_span& last = a.headers.lines[i];
    const std::size_t end = last.offset + last.length;
    return std::string_view(a.text).substr(end, a.body_offset - end);
}

}  // namespace

result<signed_header_set> pick_signed_headers(const article& a) {
    signed_header_set set = make_signed_header_set();
    find_signed_headers(a, set);
    if (const std::size_t missing = set.missing(); missing != 0)
        return failure{messages::fill(messages::headers_not_found, {std::to_string(missing)}),
                       missing_headers_cause(a, set)};
    return set;
}

std::optional<std::string> folded_signed_header(const article& a, const signed_header_set& set) {
    for (const signed_header& entry : set.entries) {
        // An entry without a line still has place 0, which would point at an unrelated header
        // line.
        if (!entry.line) continue;
        std::string_view next = line_after(a, entry.place);
        if (begins_with_blank(next) && next.find_first_not_of(" \t\r\n") != std::string_view::npos)
            return entry.name;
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
        // For a name of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so
        // `bare` is empty.
        std::string_view bare = name.substr(0, name.find_last_not_of(" \t") + 1);
        // The name is stored and checked for duplicates with its blanks, so "DATE" and "Date " are
        // both reported, but a second "Date " is not.
        for (const signed_header& entry : set.entries)
            if (!entry.line && equal_ignoring_case(bare, entry.name) &&
                std::find(found.begin(), found.end(), name) == found.end())
                found.emplace_back(name);
    }
    return found;
}

std::string signing_input_head(const signed_header_set& set) {
    // Every name is listed even if its entry has no line, so names and lines agree only for a set
    // with nothing missing, such as pick_signed_headers returns.
    std::string head = "X-Signed-Headers: " + joined_names(set) + "\n";
    for (const signed_header& entry : set.entries)
        if (entry.line) head += *entry.line;
    head += '\n';
    return head;
}

}  // namespace quillmar
