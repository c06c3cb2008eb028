#include "common/shown_text.h"

#include <algorithm>

namespace quillmar {

namespace {

void append_hex(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// The length of the valid UTF-8 sequence at `at` (1 for ASCII), or 0 when
// the byte there begins none: overlong forms, surrogates and code points
// past U+10FFFF are not valid.
std::size_t sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) return 1;
    std::size_t length = first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3
                       : first >= 0xF0 && first <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    const unsigned char second = byte(at + 1);
    if ((first == 0xE0 && second < 0xA0) || (first == 0xED && second > 0x9F) ||
        (first == 0xF0 && second < 0x90) || (first == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// The code point of the valid sequence of `length` bytes at the start of `text`.
char32_t code_point(std::string_view text, std::size_t length) {
    static constexpr unsigned char first_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t point = static_cast<unsigned char>(text[0]) & first_bits[length];
    for (std::size_t i = 1; i < length; ++i) point = point << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    return point;
}

// A character that a terminal acts on when it is shown: a C1 control (such
// as U+009B, a CSI) or one that reorders the text around it.
bool terminal_control(char32_t point) {
    return (point >= 0x80 && point <= 0x9F) || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069);
}

// `text` with the bytes that are not valid UTF-8, the single bytes for which
// `special` is true and the characters a terminal acts on (when `controls`)
// written as \xNN; `also` writes other characters its own way (true when it
// did).
template <class Special, class Also>
std::string shown(std::string_view text, bool controls, Special special, Also also) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequence_length(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 0 || (length == 1 && special(byte))) {
            append_hex(out, byte);
            ++at;
            continue;
        }
        if (controls && length > 1 && terminal_control(code_point(text.substr(at), length))) {
            for (std::size_t i = 0; i < length; ++i) append_hex(out, static_cast<unsigned char>(text[at + i]));
        } else if (length > 1 || !also(out, text[at])) {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

bool control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string utf8_or_hex(std::string_view text) {
    return shown(text, false, [](unsigned char) { return false; }, [](std::string&, char) { return false; });
}

std::string escaped(std::string_view text) {
    return shown(text, true, control, [](std::string& out, char c) {
        if (c != '\\') return false;
        out += "\\\\";
        return true;
    });
}

std::string ascii_or_hex(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) append_hex(out, byte);
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::string quoted_text(std::string_view text) {
    return shown(text, true, control, [](std::string& out, char c) {
        if (c != '\\' && c != '"') return false;
        out += '\\';
        out += c;
        return true;
    });
}

std::string quoted(std::string_view text) { return '"' + quoted_text(text) + '"'; }

std::string with_json_escapes(std::string_view json) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(json.size());
    for (std::size_t at = 0; at < json.size();) {
        const std::size_t length = std::max<std::size_t>(sequence_length(json, at), 1);
        const char32_t point = length > 1 ? code_point(json.substr(at), length) : 0;
        if (terminal_control(point)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += digits[(point >> shift) & 15];
        } else {
            out.append(json.substr(at, length));
        }
        at += length;
    }
    return out;
}

}  // namespace quillmar
