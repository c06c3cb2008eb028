#include "article/signed_headers.h"

#include "common/text_file.h"

namespace quillmar {

std::string_view header_name(std::string_view line) {
    std::size_t first = line.find_first_not_of(':');
    if (first == std::string_view::npos) return line;
    std::size_t colon = line.find(':', first);
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

int pick_signed_headers(const article& a, signed_header_set& set) {
    for (std::size_t i = 0; i < a.headers.count(); ++i) {
        std::string_view line = a.header_line(i);
        std::string_view name = header_name(line);
        for (std::size_t n = 0; n < set.names.size(); ++n) {
            if (set.names[n] != name) continue;
            if (!set.found[n]) --set.missing;
            set.found[n].emplace(line);
        }
    }
    return set.missing;
}

std::string signing_input_head(const signed_header_set& set) {
    std::string head = "X-Signed-Headers: " + joined_names(set) + "\n";
    for (const auto& line : set.found)
        if (line) head += *line;
    head += '\n';
    return head;
}

write_status write_signing_input(const std::string& path, const signed_header_set& set,
                                 std::string_view body) {
    text_writer out(std::fopen(path.c_str(), "w"));
    if (!out.is_open()) return write_status::cannot_create;
    out.write(signing_input_head(set)).write(body);
    return out.close() ? write_status::written : write_status::write_failed;
}

}  // namespace quillmar
