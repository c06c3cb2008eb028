// The settings store: one text value, or nothing, per entry of a fixed key
// table; and the reader of the settings file that fills it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_file.h"
#include "platform/files.h"

namespace quillmar {

struct settings_key {
    std::string_view name; // lowercase
    int slot;              // equals the entry's position in its table
};

// One value, or nothing, per entry of `keys`: values[i] belongs to keys[i].
// The store owns its values; it refers to its key table, which outlives it.
struct settings_store {
    std::vector<std::optional<std::string>> values;
    std::span<const settings_key> keys; // referred to, not owned
};

// A store with one empty slot per entry of `keys`.
settings_store settings_create(std::span<const settings_key> keys);

// The slot's text; nothing when the slot is empty or lies outside the store.
// The text stays the store's: it is valid until the slot is next set or the
// store is destroyed, and the caller copies what it keeps.
std::optional<std::string_view> settings_get(const settings_store& store, int slot);

// Replaces the slot's text with a copy of `text` (empties the slot when
// `text` is nothing). False, changing nothing, when the slot lies outside
// the store.
bool settings_set(settings_store& store, int slot, std::optional<std::string_view> text);

// Releases every value and the slots themselves: the store is left with no
// slot, so that settings_get finds nothing and settings_set sets nothing. A
// store releases its values by itself when it ends; this is for one that
// must give them up before.
void settings_destroy(settings_store& store);

// What read_settings_file read: the text as UTF-8 when status is ok, empty
// otherwise; `error` the errno of the failure when status is cannot_open (0
// when opening was refused with no system error, as for a FIFO refused by
// `rule`).
enum class settings_file_status { ok, cannot_open, utf16 };
struct settings_file_text {
    settings_file_status status = settings_file_status::ok;
    std::string text;
    int error = 0;
};

// Reads the settings file at `path` as UTF-8, deciding its encoding by its
// bytes: a file that is valid UTF-8 (after a UTF-8 byte order mark, which
// stays at the start for the readers below to pass over) is taken as it is;
// any other is in the system's 8-bit encoding (on Windows the ANSI code page)
// and is converted. A file in UTF-16 is not read (utf16). cannot_open also
// when it is not what `rule` asks (see platform::open_for_reading). A read
// error ends the text as the end of the file would.
settings_file_text read_settings_file(const std::string& path,
                                      platform::file_rule rule = platform::file_rule::any);

// The settings file as read_settings_file reads it, from a file read already.
settings_file_text settings_text_of(file_text file);

// How the settings file's bytes are read (see read_settings_file): utf16 for
// UTF-16 with its byte order mark, or without one where the first character
// is ASCII; utf8 for well-formed UTF-8 (no stray or missing continuation
// byte, no longer form than needed, no surrogate, nothing past U+10FFFF)
// after a UTF-8 byte order mark if there is one; otherwise system.
enum class settings_encoding { utf8, system, utf16 };
settings_encoding settings_encoding_of(std::string_view bytes);

// Applies the settings file at `path` (see read_settings_file). False when it
// cannot be opened, is not a regular file or a link to one, or is in UTF-16
// (the store stays as it was). A read error ends reading as the end of the
// file would; the lines read before it are applied.
bool load_settings(settings_store& store, const std::string& path);

// Applies settings text, line by line, as the file reader does. A UTF-8 byte
// order mark at its start is passed over.
void apply_settings_text(settings_store& store, std::string_view text);

// Why `key` (lowercase) has or has not a value once `text` is applied, for a
// user who expected one. `line` is the number of the line that tells (from
// 1), or 0 for no_line, lone_carriage_returns and has_value.
//   has_value      a value is set
//   no_value       the last line for the key has no value after it
//   no_line        no line sets the key
//   tab_after_key  a line has the key followed by a tab: only the space
//                  separates, so the tab and the value belong to the key
//   sign_after_key a line has the key followed by `sign` ('=' or ':')
//   indented       a line for the key begins with a space or a tab, and is
//                  skipped
//   lone_carriage_returns
//                  no line sets the key, and the text has carriage returns
//                  that no line feed follows: lines that end in a carriage
//                  return alone, which are not lines here
// A UTF-8 byte order mark at the start of the text is not part of the first
// key, here as when the text is applied.
struct setting_diagnosis {
    enum class kind { has_value, no_value, no_line, tab_after_key, sign_after_key, indented,
                      lone_carriage_returns };
    kind what = kind::no_line;
    std::size_t line = 0;
    char sign = 0;
};
setting_diagnosis diagnose_setting(std::string_view text, std::string_view key);

}  // namespace quillmar
