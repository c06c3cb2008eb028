// Splitting text into lines. A line keeps its line feed; the last line of a
// text may lack one. Lines are views into the text, so nothing is copied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace quillmar {

// The longest line RFC 5322 allows, in octets, without its line end: news
// servers may reject an article with a longer one.
inline constexpr std::size_t message_line_limit = 998;

// Returns the line that starts at `pos` (with its line feed, if any) and
// moves `pos` past it. At the end of `text` it returns an empty view.
inline std::string_view next_line(std::string_view text, std::size_t& pos) {
    if (pos >= text.size()) return {};
    std::size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    return line;
}

// What separates words unless a caller names more: blanks and line ends.
inline constexpr std::string_view word_separators = " \t\r\n";

// Returns the word that starts at or after `pos`, words being separated by
// any of `separators`, and moves `pos` past it. After the last word it
// returns an empty view.
inline std::string_view next_word(std::string_view text, std::size_t& pos,
                                  std::string_view separators = word_separators) {
    const std::size_t start = text.find_first_not_of(separators, pos);
    if (start == std::string_view::npos) {
        pos = text.size();
        return {};
    }
    pos = std::min(text.find_first_of(separators, start), text.size());
    return text.substr(start, pos - start);
}

// The words of `text` (see next_word).
inline std::vector<std::string_view> words_of(std::string_view text, std::string_view separators = word_separators) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    for (std::string_view word; !(word = next_word(text, pos, separators)).empty();) words.push_back(word);
    return words;
}

// The line without its line feed.
inline std::string_view without_line_feed(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
}

// The line without its line end: the line feed and a carriage return just
// before it, as a file written with CR LF line ends has them. A carriage
// return anywhere else is kept.
inline std::string_view without_line_end(std::string_view line) {
    if (line.ends_with("\r\n")) line.remove_suffix(2);
    return without_line_feed(line);
}

// `text` without the blanks (spaces, tabs, carriage returns, line feeds)
// at either end.
inline std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// True when `text` has a carriage return that no line feed follows: line
// ends of a carriage return alone, as old Mac OS wrote them, which read as
// no line end at all.
inline bool has_lone_carriage_return(std::string_view text) {
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') return true;
    return false;
}

}  // namespace quillmar
