#include "article/signed_article.h"

#include <utility>

namespace quillmar {

std::string signature_headers(const signed_header_set& set, std::string_view signature,
                              std::string_view version) {
    std::string host(documentation_host);
    std::string lines = "X-Info:\tftp://" + host + "/pub/tessaridon/README.html\n";
    lines += "\tftp://" + host + "/pub/tessaridon/README\n";
    lines += "X-PGP-Sig: ";
    lines += version;
    lines += ' ';
    lines += joined_names(set);
    lines += '\n';
    lines += signature;
    lines += '\n';
    return lines;
}

bool header_lines_end_in_crlf(const article& a) {
    if (a.headers.count() == 0) return false;
    for (std::size_t i = 0; i < a.headers.count(); ++i)
        if (!a.header_line(i).ends_with("\r\n")) return false;
    return true;
}

signed_article_pieces compose_signed_article(const article& a, const signed_header_set& set,
                                             std::string_view signature, std::string_view version) {
    std::string added = signature_headers(set, signature, version);
    if (header_lines_end_in_crlf(a)) added = crlf_line_ends(added);
    return {a.header_block(), std::move(added), a.body()};
}

posted_article read_as_posted(const article& a, const signed_header_set& set) {
    const signed_article_pieces pieces = compose_signed_article(a, set, "\tstand-in\n", "stand-in");
    auto posted = std::make_unique<std::string>(pieces.header_lines);
    posted->append(pieces.added);
    server_reading reading = read_as_server(*posted);
    // The body, however large, is then read where it stands.
    if (reading.body_offset == posted->size()) {
        reading.body = pieces.body;
    } else {
        posted->append(pieces.body);
        reading = read_as_server(*posted);
    }
    return {std::move(posted), std::move(reading)};
}

}  // namespace quillmar
