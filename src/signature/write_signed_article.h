// Writing the signed article to OUTPUT, in the shape article/signed_article.h
// gives it.
#pragma once

#include <string>
#include <string_view>

#include "article/article.h"
#include "article/signed_article.h"
#include "article/signed_header_set.h"
#include "common/result.h"

namespace quillmar {

// Writes the signed article to a new file beside `path` and renames it over
// `path` once every byte is written and on the disk (a replacement_file). On
// any failure the new file is removed and whatever was at `path` is left as
// it was; the failure is messages::cannot_open_output when no new file could
// be made there, with the cause ("P is a directory.", "you may not write
// P.", or the system's reason), messages::cannot_write_output when writing,
// flushing or renaming it failed, each with `path` filled in.
result<void> write_signed_article(const std::string& path, const article& a, const signed_header_set& set,
                                  std::string_view signature, std::string_view version);

}  // namespace quillmar
