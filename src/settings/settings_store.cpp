#include "settings/settings_store.h"

#include "common/lines.h"
#include "common/text_file.h"

namespace quillmar {

settings_store settings_create(std::span<const settings_key> keys) {
    settings_store store;
    store.count = static_cast<int>(keys.size());
    store.values.assign(keys.size(), std::nullopt);
    store.keys = keys;
    return store;
}

const std::string* settings_get(const settings_store* store, int slot) {
    if (store == nullptr || slot < 0 || slot >= store->count) return nullptr;
    const std::optional<std::string>& value = store->values[static_cast<std::size_t>(slot)];
    return value ? &*value : nullptr;
}

bool settings_set(settings_store* store, int slot, const std::string_view* text) {
    if (store == nullptr || slot < 0 || slot >= store->count) return false;
    std::optional<std::string>& value = store->values[static_cast<std::size_t>(slot)];
    if (text == nullptr)
        value.reset();
    else
        value.emplace(*text);
    return true;
}

bool settings_destroy(settings_store* store) {
    if (store == nullptr) return false;
    for (std::optional<std::string>& value : store->values) value.reset();
    return true;
}

namespace {

bool is_skipped(std::string_view line) {
    if (line.size() < 3) return true;
    unsigned char first = static_cast<unsigned char>(line.front());
    return first == '#' || first <= 32;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void apply_line(settings_store& store, std::string_view line) {
    // The line ends at its first line feed, or the CR LF pair; only the
    // space separates.
    std::size_t space = line.find(' ');
    std::string key(line.substr(0, space));
    for (char& c : key) c = ascii_lower(c);

    std::optional<std::string_view> value;
    if (space != std::string_view::npos) {
        std::size_t start = line.find_first_not_of(' ', space);
        if (start != std::string_view::npos) {
            std::size_t end = line.find(' ', start);
            value = line.substr(start, end == std::string_view::npos ? end : end - start);
        }
    }
    for (std::size_t i = 0; i < store.keys.size(); ++i)
        if (store.keys[i].name == key)
            settings_set(&store, static_cast<int>(i), value ? &*value : nullptr);
}

}  // namespace

void apply_settings_text(settings_store& store, std::string_view text) {
    std::size_t pos = 0;
    for (std::string_view line; !(line = next_line(text, pos)).empty();)
        if (!is_skipped(line)) apply_line(store, without_line_end(line));
}

bool load_settings(settings_store* store, const std::string& path) {
    if (store == nullptr) return false;
    std::string text;
    if (read_text_file(path, text) == read_status::cannot_open) return false;
    apply_settings_text(*store, text);
    return true;
}

}  // namespace quillmar
