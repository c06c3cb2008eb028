/*
 * Writes and recognises the lines of a PGP armor. compose and marker_kind both rely on
 * marker_line, so the marker lines written are exactly those accepted. A version is cut out of a
 * line by version_text, joined into one word by one_word, and put back into a line by
 * version_line.
 */
#include "common/armor.h"

#include "common/lines.h"

namespace quillmar::pgp_armor {

namespace {

constexpr std::string_view dashes = "-----";

std::string_view label(kind k) { return k == kind::message ? "PGP MESSAGE" : "PGP SIGNATURE"; }

std::string_view word(edge e) { return e == edge::begin ? "BEGIN" : "END"; }

}  // namespace

std::string marker(edge e, kind k) {
    std::string text(word(e));
    text += ' ';
    text += label(k);
    return text;
}

std::string marker_line(edge e, kind k) {
    std::string line(dashes);
    line += marker(e, k);
    line += dashes;
    return line;
}

std::optional<kind> marker_kind(std::string_view line, edge e) {
    line = without_line_end(line);
    for (kind k : {kind::message, kind::signature})
        if (line == marker_line(e, k)) return k;
    return std::nullopt;
}

bool begins_with_armor(std::string_view text) {
    // Blanks are skipped even on the marker's own line, so an indented marker counts here, though
    // marker_kind refuses it.
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    std::string prefix(dashes);
    prefix += word(edge::begin);
    prefix += " PGP ";
    return text.substr(start).starts_with(prefix);
}

std::optional<std::string_view> version_text(std::string_view line) {
    line = without_line_end(line);
    std::size_t first_word = line.find_first_not_of(':');
    if (first_word == std::string_view::npos) return std::nullopt;
    std::size_t colon = line.find(':', first_word);
    if (colon == std::string_view::npos) return std::nullopt;
    // In "::Version:: 2.6: rest" the word starts at 2, its colon is at 9, the text starts at 11
    // and ends before the colon at 15, giving " 2.6".
    std::size_t start = line.find_first_not_of(':', colon);
    // A colon with nothing after it gives an empty text, which callers can tell from nullopt, the
    // answer for no colon.
    if (start == std::string_view::npos) return line.substr(line.size());
    std::size_t end = line.find(':', start);
    return line.substr(start, end == std::string_view::npos ? end : end - start);
}

bool is_version_header(std::string_view line) {
    return line.starts_with(version_header) && line.substr(version_header.size()).starts_with(':');
}

std::string one_word(std::string_view version) {
    std::string result;
    bool gap = false;
    for (char c : version) {
        if (c == ' ' || c == '\t' || c == '\r') {
            // A gap is noted only once a word has begun, and its '-' is written only before the
            // next character, so blanks at either end leave no trace.
            gap = !result.empty();
            continue;
        }
        if (gap) result += '-';
        gap = false;
        result += c;
    }
    return result;
}

std::string version_line(std::string_view version) {
    std::string line(version_header);
    line += ": ";
    line += version;
    return line;
}

std::string compose(kind k, std::string_view version, const std::vector<std::string>& data_lines) {
    std::string armor = marker_line(edge::begin, k) + "\n" + version_line(version) + "\n\n";
    for (const std::string& line : data_lines) armor += line + "\n";
    return armor + marker_line(edge::end, k) + "\n";
}

}  // namespace quillmar::pgp_armor
