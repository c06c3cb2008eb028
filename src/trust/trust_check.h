// The run's trust boundary: only what this user alone controls may choose
// the signer or what it signs. Before a run takes its lock it checks that no
// other user may change the working directory, quillmar.ini, the signer
// program and its directory, or the article, and that the directories of
// the article and the output let nobody else rename or replace files in them.
#pragma once

#include <string>

#include "common/result.h"

namespace quillmar {

// Checks, in this order, the working directory, quillmar.ini (in it), the
// signer that `pgp_path` names (found on PATH when it is a bare name) and its
// directory, the article at `article_path` and its directory, and the
// directory of `output_path`. The first entry another user could change is
// refused: the failure's line names it and what is wrong with it, its cause
// why that matters and how to mend it. A signer or an output directory that
// does not exist is passed over: the run reports those as it meets them.
result<void> check_trust(const std::string& pgp_path, const std::string& article_path,
                         const std::string& output_path);

}  // namespace quillmar
