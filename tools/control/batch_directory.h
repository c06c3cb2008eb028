// Writing a batch of articles into a directory of its own: one that is new,
// or empty, and that no one but this user (or the system) can change, so
// that an earlier batch is never mixed in and no one adds to it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/result.h"

namespace quillmar::control {

// The files of a batch: each name (no directory in it) and its text.
using batch_files = std::vector<std::pair<std::string, std::string>>;

// Makes `dir` (its parent must exist) or takes it where it is an empty
// directory, checks that no other user could change it or the way to it,
// then writes every file into it, each whole and on the disk. Any failure
// leaves nothing behind: the files written so far are removed, and `dir`
// too when it was made here.
result<void> write_batch(const std::string& dir, const batch_files& files);

}  // namespace quillmar::control
