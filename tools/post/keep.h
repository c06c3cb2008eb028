// The copies that --keep keeps: each article fetched back, as the server
// gave it, in a directory of the user's, for a second verifier (gpgv or sqv
// on what quillmar-verify --export writes of it). A copy is named after the
// article's file as given, without its directories, so that each is found
// by the name the user gave and none needs a name made from the
// Message-ID, whose characters are not all fit for a file name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/path_check.h"

namespace quillmar::post {

// Where the copy of the article `article` goes in `dir`.
std::string kept_copy_path(const std::string& dir, const std::string& article);

// Refuses `dir` before anything is sent where another user could change it
// or anything on the way to it, checked as the signer's output directory is
// (owned by this user or root, written by nobody else but for the sticky
// bit, and every directory above it so), or where it is not there; and
// refuses two articles whose copies would share a name. The directory that
// passed is held open until the last copy is kept, so that the copies go
// into what was checked.
result<std::unique_ptr<platform::checked_directory>> open_keep_directory(const std::string& dir,
                                                                         const std::vector<std::string>& articles);

// Writes `text` as the copy of `article` in `held` (named `dir`): a new file
// renamed over the copy's name once whole, so that no half-written copy is
// ever left.
result<void> keep_copy(const platform::checked_directory& held, const std::string& dir, const std::string& article,
                       std::string_view text);

}  // namespace quillmar::post
