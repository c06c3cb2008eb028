// The signed article's shape: the article's header lines, X-Info, X-PGP-Sig
// with the armor lines as its continuation lines, an empty line, the body;
// and that article as news servers will read it once posted, which is
// checked before anything is signed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "article/article.h"
#include "article/server_reading.h"
#include "article/signed_header_set.h"

namespace quillmar {

// The host that publishes the documentation of the signing convention.
inline constexpr std::string_view documentation_host = "ftp.tessaridon.org";

// The lines added after the article's header lines, and the empty line that
// separates them from the body.
std::string signature_headers(const signed_header_set& set, std::string_view signature,
                              std::string_view version);

// True when every header line of `a` ends in CR LF (as read: on Windows
// the text-mode reader has made each CR LF of the file one line feed).
bool header_lines_end_in_crlf(const article& a);

// The signed article as the pieces that are written one after the other:
// the article's header lines, the added lines with the empty line, the body.
// The added lines end as the header lines do: in CR LF when every header
// line does, else in a line feed, so that the article keeps one convention.
struct signed_article_pieces {
    std::string_view header_lines;
    std::string added;
    std::string_view body;
};

signed_article_pieces compose_signed_article(const article& a, const signed_header_set& set,
                                             std::string_view signature, std::string_view version);

// The signed article as news servers will read it once posted, with a
// stand-in for the signature lines, to be checked before the article is
// signed: the reading, and the text its views point into (the part before
// the body, or the whole article where the servers' header block would not
// end at the empty line after the added headers), which stays where it is
// when the value moves. The body is read where it stands in the article, so
// the value must not outlive it.
struct posted_article {
    std::unique_ptr<const std::string> text;
    server_reading reading;
};

posted_article read_as_posted(const article& a, const signed_header_set& set);

}  // namespace quillmar
