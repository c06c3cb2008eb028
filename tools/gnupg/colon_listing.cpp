#include "gnupg/colon_listing.h"

#include "common/ascii.h"
#include "common/lines.h"

namespace quillmar::gnupg {

std::vector<std::string_view> colon_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t pos = 0;;) {
        const std::size_t colon = line.find(':', pos);
        fields.push_back(line.substr(pos, colon == std::string_view::npos ? colon : colon - pos));
        if (colon == std::string_view::npos) return fields;
        pos = colon + 1;
    }
}

std::string colon_record::user_id() const { return unescaped_colon_field(user_id_field); }

colon_record read_colon_record(std::string_view line) {
    const std::vector<std::string_view> fields = colon_fields(line);
    const auto field = [&](std::size_t number) {
        return number <= fields.size() ? fields[number - 1] : std::string_view();
    };
    colon_record record;
    record.type = field(1);
    record.validity = field(2);
    record.key_length = field(3);
    record.algorithm = field(4);
    record.key_id = field(5);
    record.expires = field(7);
    record.user_id_field = field(10);
    record.capabilities = field(12);
    record.field_count = fields.size();
    return record;
}

std::vector<colon_record> read_colon_listing(std::string_view listing) {
    std::vector<colon_record> records;
    std::size_t pos = 0;
    while (pos < listing.size()) records.push_back(read_colon_record(without_line_end(next_line(listing, pos))));
    return records;
}

std::string unescaped_colon_field(std::string_view field) { return hex_escapes_undone(field, "\\x"); }

}  // namespace quillmar::gnupg
