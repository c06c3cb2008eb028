// The settings store: one text value, or nothing, per entry of a fixed key
// table; and the reader of the settings file that fills it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

struct settings_key {
    std::string_view name; // lowercase
    int slot;              // equals the entry's position in its table
};

struct settings_store {
    std::vector<std::optional<std::string>> values;
    int count = 0;
    std::span<const settings_key> keys; // referred to, not owned
};

settings_store settings_create(std::span<const settings_key> keys);

// The slot's text, or nullptr when the slot is empty, lies outside the store,
// or there is no store.
const std::string* settings_get(const settings_store* store, int slot);

// Replaces the slot's text with a copy of `text` (nothing when `text` is
// nullptr). False, changing nothing, when the slot lies outside the store or
// there is no store.
bool settings_set(settings_store* store, int slot, const std::string_view* text);

// Empties every slot. False when there is no store.
bool settings_destroy(settings_store* store);

// Applies the settings file at `path`. False when it cannot be opened (the
// store stays as it was) or there is no store. A read error ends reading as
// the end of the file would; the lines read before it are applied.
bool load_settings(settings_store* store, const std::string& path);

// Applies settings text, line by line, as the file reader does.
void apply_settings_text(settings_store& store, std::string_view text);

}  // namespace quillmar
