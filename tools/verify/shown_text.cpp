#include "verify/shown_text.h"

namespace quillmar::verify {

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

// `text` with the bytes that are not valid UTF-8, and the single bytes for
// which `special` is true, written as \xNN; `also` writes other characters
// its own way (true when it did).
template <class Special, class Also>
std::string shown(std::string_view text, Special special, Also also) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequence_length(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        if (length == 0 || (length == 1 && special(byte))) {
            append_hex(out, byte);
            ++at;
            continue;
        }
        if (length > 1 || !also(out, text[at])) out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

bool control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

std::string utf8_or_hex(std::string_view text) {
    return shown(text, [](unsigned char) { return false; }, [](std::string&, char) { return false; });
}

std::string escaped(std::string_view text) {
    return shown(text, control, [](std::string& out, char c) {
        if (c != '\\') return false;
        out += "\\\\";
        return true;
    });
}

std::string quoted(std::string_view text) {
    return '"' + shown(text, control, [](std::string& out, char c) {
        if (c != '\\' && c != '"') return false;
        out += '\\';
        out += c;
        return true;
    }) + '"';
}

}  // namespace quillmar::verify
