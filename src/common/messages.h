// Every line quillmar prints on standard output, after its "quillmar.exe: "
// prefix: the one list of them, which quillmar(1) documents under
// DIAGNOSTICS (a test checks that every one is there). Scripts read these
// lines, so a text changes only with its manual page. A word in braces
// stands for what the run puts there, and is the word the manual page
// sets in italics. The working files' names are put into the texts when
// the program is built, from common/working_files.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/working_files.h"

namespace quillmar::messages {

// A piece of a message text: a literal or a working file's name.
template <std::size_t N>
struct piece {
    char chars[N]{};
    constexpr piece(const char (&text)[N]) { std::copy_n(text, N, chars); }
    constexpr std::string_view view() const { return {chars, N - 1}; }
};

// The pieces, one after the other, as one text made when the program is built.
template <piece... pieces>
inline constexpr auto joined_chars = [] {
    std::array<char, (pieces.view().size() + ...)> text{};
    auto at = text.begin();
    ((at = std::copy(pieces.view().begin(), pieces.view().end(), at)), ...);
    return text;
}();
template <piece... pieces>
inline constexpr std::string_view joined{joined_chars<pieces...>.data(), joined_chars<pieces...>.size()};

inline constexpr std::string_view usage = "usage: quillmar article output";
inline constexpr std::string_view cannot_open_article = "cannot open file {article} for input.";
inline constexpr std::string_view cannot_read_article = "cannot read file {article}.";
inline constexpr std::string_view headers_not_found = "{N} header(s) not found.";
inline constexpr std::string_view no_value = joined<"no value for {key} in ", settings_file, ".">;
inline constexpr std::string_view output_is_working_file =
    "cannot write output file {output}: it is the working file {name}.";
inline constexpr std::string_view input_is_working_file =
    "cannot sign input file {article}: it is the working file {name}.";
// What another user could change, and why: "the working directory DIR may
// be written by others." (see trust/trust_check.h).
inline constexpr std::string_view not_trusted = "{what path problem}.";
inline constexpr std::string_view already_signed =
    "the article is already signed: it has an X-PGP-Sig header.";
inline constexpr std::string_view header_folded = "signed header {name} is folded; write it on one line.";
// The refusals of an article that news servers could read otherwise than it
// is signed (article/reading_refusals.h). quillmar-verify and
// quillmar-control say them too, without the full stop.
inline constexpr std::string_view header_twice =
    "signed header {name} appears more than once, at lines {n and m}.";
// A header that news servers act on though it is not signed (Newsgroups,
// Approved), more than once: one of them could be read in place of the other.
inline constexpr std::string_view unsigned_header_twice = "header {name} appears more than once, at lines {n and m}.";
inline constexpr std::string_view header_blanks_before_colon =
    "signed header {name} at line {n} has blanks before its colon.";
inline constexpr std::string_view header_written_otherwise = "signed header {name} at line {n} is written {other-case}.";
inline constexpr std::string_view header_empty_value = "signed header {name} at line {n} has an empty value.";
inline constexpr std::string_view header_tab_after_colon = "signed header {name} at line {n} has a tab after its colon.";
inline constexpr std::string_view header_no_space_after_colon =
    "signed header {name} at line {n} has no space after its colon.";
inline constexpr std::string_view header_blanks_after_colon =
    "signed header {name} at line {n} has more than one blank after its colon.";
inline constexpr std::string_view header_blank_at_end =
    "signed header {name} at line {n} has a blank at the end of its value.";
inline constexpr std::string_view header_lone_carriage_return =
    "signed header {name} at line {n} has a carriage return that does not end the line.";
// The same in any other header field, and a NUL anywhere in the header block:
// software that splits lines at a carriage return, or ends a name or a value
// at a NUL, reads another header there.
inline constexpr std::string_view unsigned_header_lone_carriage_return =
    "header {name} at line {n} has a carriage return that does not end the line.";
inline constexpr std::string_view header_nul = "header {name} at line {n} has a NUL byte.";
inline constexpr std::string_view body_lone_carriage_return =
    "line {n}, in the body, has a carriage return that does not end the line.";
inline constexpr std::string_view headers_end_not_empty = "line {n} ends the headers but is not empty.";
inline constexpr std::string_view header_not_found_by_servers =
    "signed header {name} is not found as news servers read the article.";
inline constexpr std::string_view signed_text_differs =
    "line {n} of the text to be signed differs from what news servers rebuild from the article.";
inline constexpr std::string_view cannot_create_input =
    joined<"could not open ", signing_input_file, " for output.">;
inline constexpr std::string_view cannot_write_input = joined<"could not write ", signing_input_file, ".">;
inline constexpr std::string_view cannot_delete_stale_armor =
    joined<"could not delete ", armor_file, " left from an earlier run.">;
inline constexpr std::string_view cannot_open_armor = joined<"could not open ", armor_file, " for input.">;
inline constexpr std::string_view cannot_read_armor = joined<"could not read ", armor_file, ".">;
inline constexpr std::string_view armor_no_version =
    joined<armor_file, " has no version header on its second line.">;
inline constexpr std::string_view armor_no_header_end =
    joined<armor_file, " has no empty line after its armor headers.">;
inline constexpr std::string_view armor_no_data = joined<armor_file, " holds no signature lines.">;
inline constexpr std::string_view armor_no_end_line =
    joined<armor_file, " ends before its END PGP MESSAGE line.">;
inline constexpr std::string_view armor_blank_line =
    joined<armor_file, " has an empty line among its signature lines.">;
inline constexpr std::string_view cannot_open_output = "cannot open file {output} for output.";
inline constexpr std::string_view cannot_write_output = "cannot write file {output}; it is left as it was.";

inline constexpr std::array all = {
    usage, cannot_open_article, cannot_read_article, headers_not_found, no_value,
    output_is_working_file, input_is_working_file, not_trusted, already_signed, header_folded,
    header_twice, unsigned_header_twice, header_blanks_before_colon, header_written_otherwise, header_empty_value,
    header_tab_after_colon, header_no_space_after_colon, header_blanks_after_colon, header_blank_at_end,
    header_lone_carriage_return, unsigned_header_lone_carriage_return, header_nul, body_lone_carriage_return, headers_end_not_empty,
    header_not_found_by_servers, signed_text_differs, cannot_create_input,
    cannot_write_input, cannot_delete_stale_armor, cannot_open_armor, cannot_read_armor,
    armor_no_version, armor_no_header_end, armor_no_data, armor_no_end_line, armor_blank_line,
    cannot_open_output, cannot_write_output,
};

// `message` with its words in braces replaced, in order, by `values`.
inline std::string fill(std::string_view message, std::initializer_list<std::string_view> values) {
    std::string text;
    const std::string_view* value = values.begin();
    for (std::size_t pos = 0;;) {
        std::size_t open = message.find('{', pos);
        std::size_t close = open == std::string_view::npos ? open : message.find('}', open);
        if (close == std::string_view::npos || value == values.end()) {
            text += message.substr(pos);
            return text;
        }
        text.append(message.substr(pos, open - pos)).append(*value++);
        pos = close + 1;
    }
}

}  // namespace quillmar::messages
