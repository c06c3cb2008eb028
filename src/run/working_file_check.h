// Whether a path the user gave names one of the run's working files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace quillmar {

// The working file that `path` names, if any: the entry under that file's
// name in the working directory, reached by `path` itself or by a link it
// leads through. Links are followed as far as they lead to entries that
// exist; directories on the way are compared as the system finds them, so
// "sub/pgp.tmp" names pgp.tmp when sub leads back to the working directory.
// A working file is its own entry, never where a link left under its name
// leads: the run never follows one.
std::optional<std::string_view> working_file_named(const std::string& path);

// Refuses an article or an output that is one of the working files: the
// run writes pgp.tmp and deletes pgp.tmp and pgp.asc, and a file renamed
// over the lock file would part later runs from earlier ones. Where both
// are, the one naming the earlier working file of pgp.tmp, pgp.asc and
// quillmar.lock is reported, the output first.
result<void> check_apart_from_working_files(const std::string& input_path, const std::string& output_path);

}  // namespace quillmar
