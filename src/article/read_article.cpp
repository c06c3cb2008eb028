#include "article/read_article.h"

#include "common/lines.h"

namespace quillmar {

void split_article(article& a) {
    a.headers.lines.clear();
    std::string_view text(a.text);
    std::size_t pos = 0;
    for (;;) {
        std::size_t start = pos;
        std::string_view line = next_line(text, pos);
        if (line.empty()) break; // the file ended inside the header block
        if (ends_header_block(line)) {
            a.body_offset = pos;
            return;
        }
        a.headers.lines.push_back({start, line.size()});
    }
    if (!a.text.empty() && a.text.back() != '\n' && !a.headers.lines.empty()) {
        a.text.push_back('\n');
        ++a.headers.lines.back().length;
    }
    a.body_offset = a.text.size();
}

read_status read_article(const std::string& path, article& a, platform::file_rule rule) {
    read_status status = read_text_file(path, a.text, rule);
    if (status == read_status::ok) split_article(a);
    return status;
}

}  // namespace quillmar
