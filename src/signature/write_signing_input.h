// Writing the signing input, the file the signer signs.
#pragma once

#include <string>
#include <string_view>

#include "article/signed_header_set.h"
#include "common/result.h"

namespace quillmar {

// Writes the signing input (signing_input_head of article/signed_headers.h,
// then `body`) to `path`, a new file made by platform::create_new_file: an
// entry already there under that name (a link, a FIFO, another name of some
// file) is removed, never written through. When the file cannot be made (a
// directory there, a directory that takes no new file), the failure "could
// not open pgp.tmp for output."; when a write or the close fails, "could not
// write pgp.tmp.".
result<void> write_signing_input(const std::string& path, const signed_header_set& set, std::string_view body);

}  // namespace quillmar
