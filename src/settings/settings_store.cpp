#include "settings/settings_store.h"

#include "common/ascii.h"
#include "common/lines.h"
#include "common/text_file.h"
#include "platform/files.h"
#include "platform/names.h"

namespace quillmar {

settings_store settings_create(std::span<const settings_key> keys) {
    return settings_store{std::vector<std::optional<std::string>>(keys.size()), keys};
}

namespace {

// The slot's place in the store's values, or nothing outside them.
std::optional<std::size_t> index_of(const settings_store& store, int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= store.values.size()) return std::nullopt;
    return static_cast<std::size_t>(slot);
}

}  // namespace

std::optional<std::string_view> settings_get(const settings_store& store, int slot) {
    const std::optional<std::size_t> i = index_of(store, slot);
    if (!i || !store.values[*i]) return std::nullopt;
    return std::string_view(*store.values[*i]);
}

bool settings_set(settings_store& store, int slot, std::optional<std::string_view> text) {
    const std::optional<std::size_t> i = index_of(store, slot);
    if (!i) return false;
    store.values[*i] = text ? std::optional<std::string>(*text) : std::nullopt;
    return true;
}

void settings_destroy(settings_store& store) {
    store.values = {};
    store.keys = {};
}

namespace {

// The text without a UTF-8 byte order mark at its start, which Windows
// editors such as Notepad write: it belongs to no key.
std::string_view without_byte_order_mark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

bool is_skipped(std::string_view line) {
    if (line.size() < 3) return true;
    unsigned char first = static_cast<unsigned char>(line.front());
    return first == '#' || first <= 32;
}

struct setting_line {
    std::string key; // lowercased
    std::optional<std::string_view> value;
};

// One line without its line end: the key up to the first space, the value
// the next word. The line ends at its first line feed, or at the CR LF pair;
// only the space separates.
setting_line parse_line(std::string_view line) {
    setting_line parsed;
    std::size_t space = line.find(' ');
    parsed.key = line.substr(0, space);
    for (char& c : parsed.key) c = ascii_lower(c);
    if (space != std::string_view::npos) {
        std::size_t start = line.find_first_not_of(' ', space);
        if (start != std::string_view::npos) {
            std::size_t end = line.find(' ', start);
            parsed.value = line.substr(start, end == std::string_view::npos ? end : end - start);
        }
    }
    return parsed;
}

void apply_line(settings_store& store, std::string_view line) {
    setting_line parsed = parse_line(line);
    for (std::size_t i = 0; i < store.keys.size(); ++i)
        if (store.keys[i].name == parsed.key)
            settings_set(store, static_cast<int>(i), parsed.value);
}

}  // namespace

void apply_settings_text(settings_store& store, std::string_view text) {
    text = without_byte_order_mark(text);
    std::size_t pos = 0;
    for (std::string_view line; !(line = next_line(text, pos)).empty();)
        if (!is_skipped(line)) apply_line(store, without_line_end(line));
}

setting_diagnosis diagnose_setting(std::string_view text, std::string_view key) {
    using kind = setting_diagnosis::kind;
    text = without_byte_order_mark(text);
    std::optional<setting_diagnosis> last_line, near_miss;
    std::size_t pos = 0, number = 0;
    for (std::string_view line; !(line = next_line(text, pos)).empty();) {
        ++number;
        if (is_skipped(line)) {
            std::size_t start = line.find_first_not_of(" \t");
            if ((line.front() == ' ' || line.front() == '\t') && start != std::string_view::npos &&
                parse_line(without_line_end(line.substr(start))).key == key)
                near_miss = setting_diagnosis{kind::indented, number, 0};
            continue;
        }
        setting_line parsed = parse_line(without_line_end(line));
        if (parsed.key == key) {
            last_line = setting_diagnosis{parsed.value ? kind::has_value : kind::no_value, number, 0};
        } else if (parsed.key.size() > key.size() && parsed.key.starts_with(key)) {
            char next = parsed.key[key.size()];
            if (next == '\t') near_miss = setting_diagnosis{kind::tab_after_key, number, 0};
            if (next == '=' || next == ':') near_miss = setting_diagnosis{kind::sign_after_key, number, next};
        }
    }
    if (last_line) {
        if (last_line->what == kind::has_value) last_line->line = 0;
        return *last_line;
    }
    if (near_miss) return *near_miss;
    // With lines that end in a carriage return alone the whole file is one
    // line: only its first key can be found.
    if (has_lone_carriage_return(text)) return setting_diagnosis{kind::lone_carriage_returns, 0, 0};
    return setting_diagnosis{};
}

namespace {

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The sequence's length by its lead byte; 0 for a byte that leads none.
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC2 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                   : lead < 0xF5 ? 4
                                                 : 0;
        if (length == 0 || text.size() - i < length) return false;
        // The second byte's range narrows where the lead byte alone allows
        // an overlong form, a surrogate or a code point too large.
        const unsigned char second = static_cast<unsigned char>(text[i + (length > 1)]);
        const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (length > 1 && (second < low || second > high)) return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

bool is_utf16(std::string_view text) {
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return true;
    return text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0');
}

}  // namespace

settings_encoding settings_encoding_of(std::string_view bytes) {
    if (is_utf16(bytes)) return settings_encoding::utf16;
    return is_utf8(without_byte_order_mark(bytes)) ? settings_encoding::utf8 : settings_encoding::system;
}

settings_file_text read_settings_file(const std::string& path, platform::file_rule rule) {
    return settings_text_of(read_text_file(path, rule));
}

settings_file_text settings_text_of(file_text file) {
    settings_file_text read;
    if (file.status == read_status::cannot_open) {
        read.error = file.error;
        read.status = settings_file_status::cannot_open;
        return read;
    }
    read.text = std::move(file.text);
    const settings_encoding encoding = settings_encoding_of(read.text);
    if (encoding == settings_encoding::utf16) {
        read.text.clear();
        read.status = settings_file_status::utf16;
        return read;
    }
    // The byte order mark stays for the readers to pass over; only the text
    // after it is in the ANSI code page.
    if (encoding == settings_encoding::system) {
        const std::size_t mark = read.text.size() - without_byte_order_mark(read.text).size();
        read.text = read.text.substr(0, mark) +
                    platform::ansi_to_utf8(std::string_view(read.text).substr(mark));
    }
    return read;
}

bool load_settings(settings_store& store, const std::string& path) {
    const settings_file_text read = read_settings_file(path, platform::file_rule::regular);
    if (read.status != settings_file_status::ok) return false;
    apply_settings_text(store, read.text);
    return true;
}

}  // namespace quillmar
