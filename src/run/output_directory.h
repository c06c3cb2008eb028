// Whether OUTPUT can be written, asked before the signer runs.
#pragma once

#include <string>

#include "common/result.h"

namespace quillmar {

// Whether the signed article can be written to `path`: its directory
// exists, is a directory, and this user may make files in it. Otherwise
// messages::cannot_open_output with `path` filled in, and the cause: "its
// directory D does not exist", "D is not a directory" or "you may not write
// in D".
result<void> check_output_directory(const std::string& path);

}  // namespace quillmar
