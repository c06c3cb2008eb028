// The articles that are not signed, or not passed as signed, because news
// servers could read them otherwise than the signer: the refusals, kept here
// alone, with their words from common/messages.h, so that quillmar,
// quillmar-verify and quillmar-control say the same.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "article/server_reading.h"

namespace quillmar {

// A refusal: the 1-based line of the article it is about, the message (its
// text is in common/messages.h; the program's prefix goes before it, and
// quillmar puts a full stop after it), and the fix, for standard error.
struct reading_refusal {
    std::size_t line = 0;
    std::string message;
    std::string fix;
};

// Each signed name that appears more than once, in any letter case and with
// or without blanks before the colon, even as identical lines: software that
// acts on another copy than the one checked acts on unsigned text. One
// refusal per name, at the line of its first field.
std::vector<reading_refusal> duplicate_signed_headers(const server_reading& reading,
                                                      const std::vector<std::string>& names);

// Each signed name whose field goes on over continuation lines (lines that
// begin with a space or a tab): a signature over the header's first line
// alone, while news servers rebuild it with its continuation, each in its own
// way. One refusal per field, at its line, in the order of `names`; the
// message says to write it on one line. quillmar refuses the same on its own
// reading of the article (folded_signed_header, signed_headers.h), with the
// same words.
std::vector<reading_refusal> folded_signed_headers(const server_reading& reading,
                                                   const std::vector<std::string>& names);

// Headers that news servers act on though they are not signed: where one
// appears twice, one server may act on the one, another on the other.
inline const std::vector<std::string> acted_on_unsigned = {"Newsgroups", "Approved"};

// Everything in the header block of `reading` that news software could read
// two ways, whichever names `names` are signed; one refusal per fault, in
// the order of their lines:
// - a signed name more than once (as duplicate_signed_headers), and
//   Newsgroups or Approved more than once;
// - a carriage return that does not end a line, or a NUL, in any header
//   field: software that splits lines at a carriage return, or ends a name
//   or a value at a NUL, reads another header there, one nobody signed.
// quillmar-verify refuses these as quillmar does.
std::vector<reading_refusal> two_way_headers(const server_reading& reading,
                                             const std::vector<std::string>& names);

// Everything in `text` (read as `reading`) that stops it from being signed
// with the signed names `names`: first a header block that ends otherwise for
// quillmar, then the others in the order of their lines:
// - what two_way_headers refuses;
// - a signed header not written as the name, a colon, one space and a value
//   that is not empty and neither begins nor ends with a space or a tab;
// - a carriage return that does not end a line in the body;
// - a header block that ends, for quillmar's reading (read_article.h), at a
//   line that is not empty, where news servers read on.
std::vector<reading_refusal> signing_refusals(std::string_view text, const server_reading& reading,
                                              const std::vector<std::string>& names);

// The refusal when the text to be signed, `signing_head` (the
// X-Signed-Headers line, the signed header lines, the empty line) and
// `signing_body`, differs from `rebuilt`, the text news servers rebuild from
// the article as it will be posted (line ends compared as CR LF): it names
// the first line of the text to be signed that differs. Nothing when the
// two are the same.
std::optional<reading_refusal> signing_input_mismatch(std::string_view signing_head,
                                                      std::string_view signing_body,
                                                      const rebuilt_text& rebuilt);

}  // namespace quillmar
