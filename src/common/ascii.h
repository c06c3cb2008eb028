// Letter case and hexadecimal digits in ASCII only: header names, setting
// keys and the digits of fingerprints are ASCII, and the bytes around them
// pass through whatever they are.
#pragma once

#include <string>
#include <string_view>

namespace quillmar {

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The value of a hexadecimal digit (either case), or -1 for any other byte:
// no blank, sign or "0x" is a digit.
inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// True for a text of one or more hexadecimal digits and nothing else.
inline bool all_hex_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (hex_value(c) < 0) return false;
    return true;
}

// `text` with every `mark` that two hexadecimal digits follow, and the
// digits, made the byte they give ("%41" or "\x41": "A"); a mark without
// two digits after it, and every other byte, is as written.
inline std::string hex_escapes_undone(std::string_view text, std::string_view mark) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t digits = i + mark.size();
        if (text.substr(i, mark.size()) == mark && digits + 1 < text.size() && hex_value(text[digits]) >= 0 &&
            hex_value(text[digits + 1]) >= 0) {
            out += static_cast<char>(hex_value(text[digits]) * 16 + hex_value(text[digits + 1]));
            i = digits + 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace quillmar
