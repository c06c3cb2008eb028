// A manual page as it reads: its sections (DIAGNOSTICS, OUTPUT ...), for
// the tests that every message a program prints is documented there word
// for word, and the titles of its sections, for the test of their order.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The words of a request line after its macro name: quoted strings whole.
inline std::vector<std::string> arguments(std::string_view rest) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < rest.size();) {
        if (rest[at] == ' ') {
            ++at;
        } else if (rest[at] == '"') {
            std::size_t end = rest.find('"', at + 1);
            if (end == std::string_view::npos) end = rest.size();
            words.emplace_back(rest.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            std::size_t end = rest.find(' ', at);
            if (end == std::string_view::npos) end = rest.size();
            words.emplace_back(rest.substr(at, end - at));
            at = end;
        }
    }
    return words;
}

// A line of the page as it reads: font macros (.B, .BI, .IR ...) joined as
// troff sets them, escapes for the minus, the space, the double and the
// single quote and fonts resolved.
inline std::string as_read(const std::string& line) {
    std::string text;
    if (line.starts_with(".")) {
        std::size_t space = line.find(' ');
        const std::string macro = line.substr(1, space == std::string::npos ? space : space - 1);
        if (space == std::string::npos || macro.find_first_not_of("BIR") != std::string::npos) return {};
        const std::vector<std::string> words = arguments(std::string_view(line).substr(space + 1));
        // One font: its words with spaces; alternating fonts: run together.
        const char* between = macro.size() == 1 ? " " : "";
        for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
    } else {
        text = line;
    }
    std::string read;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\' || at + 1 == text.size()) {
            read += text[at];
        } else if (text[at + 1] == 'f' && at + 2 < text.size()) {
            at += 2; // a font change
        } else if (text.compare(at + 1, 3, "(dq") == 0) {
            read += '"';
            at += 3;
        } else if (text.compare(at + 1, 3, "(aq") == 0) {
            read += '\'';
            at += 3;
        } else {
            read += text[++at]; // \- and "\ "
        }
    }
    return read;
}

// The title of a section or subsection line (.SH or .SS `macro`), or
// nothing for any other line.
inline std::optional<std::string> heading(const std::string& line, std::string_view macro) {
    if (!line.starts_with(macro) || line.size() <= macro.size() || line[macro.size()] != ' ') return std::nullopt;
    std::string title;
    for (const std::string& word : arguments(std::string_view(line).substr(macro.size() + 1)))
        title += (title.empty() ? "" : " ") + word;
    return title;
}

// The lines of the page's section `title`, as they read, or, given a
// `subsection`, of that subsection (.SS) of it; empty when the page cannot
// be read or has none.
inline std::vector<std::string> section_of(const char* page_path, std::string_view title,
                                           std::string_view subsection = {}) {
    std::ifstream page(page_path);
    std::vector<std::string> lines;
    bool in_section = false, inside = false;
    for (std::string line; std::getline(page, line);) {
        if (const std::optional<std::string> section = heading(line, ".SH")) {
            in_section = *section == title;
            inside = in_section && subsection.empty();
        } else if (const std::optional<std::string> part = heading(line, ".SS"); part && in_section) {
            inside = subsection.empty() || *part == subsection;
        } else if (inside) {
            lines.push_back(as_read(line));
        }
    }
    return lines;
}

// The lines of the page's DIAGNOSTICS section, as they read.
inline std::vector<std::string> diagnostics_of(const char* page_path) { return section_of(page_path, "DIAGNOSTICS"); }

// The titles of the page's sections (its .SH lines), in the page's order;
// empty when the page cannot be read.
inline std::vector<std::string> section_titles(const char* page_path) {
    std::ifstream page(page_path);
    std::vector<std::string> titles;
    for (std::string line; std::getline(page, line);)
        if (std::optional<std::string> title = heading(line, ".SH")) titles.push_back(std::move(*title));
    return titles;
}

// A message as its page shows it: the words in braces are set in italics,
// without the braces.
inline std::string as_documented(std::string_view message) {
    std::string expected;
    for (char c : message)
        if (c != '{' && c != '}') expected += c;
    return expected;
}

// True when one line of `diagnostics` is `message` as documented.
inline bool documented(const std::vector<std::string>& diagnostics, std::string_view message) {
    const std::string expected = as_documented(message);
    for (const std::string& line : diagnostics)
        if (line == expected) return true;
    return false;
}

// The messages among `messages` that the page's section `section` lacks, as
// the page would show them; every one where the page has no such section.
template <class Messages>
std::vector<std::string> undocumented(const char* page_path, const Messages& messages,
                                      std::string_view section = "DIAGNOSTICS") {
    const std::vector<std::string> diagnostics = section_of(page_path, section);
    std::vector<std::string> missing;
    for (std::string_view message : messages)
        if (!documented(diagnostics, message)) missing.push_back(as_documented(message));
    return missing;
}

}  // namespace test_support
