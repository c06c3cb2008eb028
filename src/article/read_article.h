// Reads an article and splits it into its header lines and its body.
#pragma once

#include <string>
#include <string_view>

#include "article/article.h"
#include "common/result.h"
#include "platform/files.h"

namespace quillmar {

// True when `line` (with its line feed) ends the header block for quillmar:
// at most three bytes counting its line feed, so an empty line with or
// without a carriage return before its line feed.
inline bool ends_header_block(std::string_view line) { return line.size() <= 3; }

// Splits `a.text` into header lines and body. The header block ends at the
// first line of at most three bytes counting its line feed (normally the
// empty line); that line belongs to neither part. An article that ends
// before such a line is all header lines with an empty body; a last header
// line without a line feed gets one, so that it stays a line of its own
// wherever it is written. A body whose last line has no line end gets the
// one NNTP ends it with (missing_line_end of article/server_reading.h), so
// that what is signed is what every news server receives.
void split_article(article& a);

// The article `path` as opened already (see platform::open_checked), read
// whole, closed and split. When it was not opened, the failure "cannot open
// file PATH for input."; when reading stopped at an error, "cannot read
// file PATH."; either with the cause "cannot read PATH: REASON." (see
// report::file_failure), `open_error` giving the reason when it was not
// opened.
result<article> read_opened_article(const std::string& path, const platform::readable_file& opened,
                                    int open_error);

}  // namespace quillmar
