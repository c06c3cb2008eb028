// Reading gpg's colon listings (--with-colons): one record a line, its
// fields split at every colon.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quillmar::gpg_adapter {

inline std::vector<std::string_view> colon_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t pos = 0;;) {
        std::size_t colon = line.find(':', pos);
        fields.push_back(line.substr(pos, colon == std::string_view::npos ? colon : colon - pos));
        if (colon == std::string_view::npos) return fields;
        pos = colon + 1;
    }
}

// Field `n` (from 0), or empty where the record is shorter.
inline std::string_view field(const std::vector<std::string_view>& fields, std::size_t n) {
    return n < fields.size() ? fields[n] : std::string_view();
}

}  // namespace quillmar::gpg_adapter
