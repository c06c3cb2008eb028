#include "article/read_article.h"

#include "article/server_reading.h"
#include "common/lines.h"
#include "common/messages.h"
#include "common/report.h"
#include "common/text_file.h"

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
            // The body's last line is signed with the line end every news
            // server receives it with.
            a.text += missing_line_end(std::string_view(a.text).substr(pos));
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

namespace {

result<article> article_from(const std::string& path, file_text read) {
    if (!read.ok()) {
        const std::string_view message =
            read.status == read_status::cannot_open ? messages::cannot_open_article : messages::cannot_read_article;
        return failure{messages::fill(message, {path}), report::unreadable(path, read.error)};
    }
    article a;
    a.text = std::move(read.text);
    split_article(a);
    return a;
}

}  // namespace

result<article> read_opened_article(const std::string& path, const platform::readable_file& opened,
                                    int open_error) {
    return article_from(path, read_opened_file(opened, open_error));
}

}  // namespace quillmar
