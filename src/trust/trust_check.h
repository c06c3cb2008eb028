// The run's trust boundary: only what this user alone controls may choose
// the signer or what it signs. Before a run takes its lock it checks that no
// other user may change the working directory, quillmar.ini, the signer
// program and its directory, the article, or the directory of the output,
// nor any directory or link on the way to them from the root.
#pragma once

#include <string>

#include "common/result.h"
#include "platform/path_check.h"

namespace quillmar {

// What the run trusts: the paths it was given, and what opening quillmar.ini
// and the article found on the way to them (they are checked as they are
// read, so that what is checked is what is read).
struct trusted_inputs {
    const platform::checked_path& settings;
    const std::string& pgp_path;
    const std::string& article_path;
    const platform::checked_path& article;
    const std::string& output_path;
};

// Checks, in this order, the working directory, quillmar.ini, the signer's
// directory and the signer that `pgp_path` names (found on PATH's
// directories named from the root when it is a bare name, never in the
// working directory), the article, and the directory of the output. The
// first entry another user could change is refused: the failure's line
// names it and what is wrong with it or with the directory or link on its
// way, its cause why that matters and how to mend it. The article,
// quillmar.ini and the output's directory must belong to this user or root.
// A signer or an output directory that does not exist is passed over: the
// run reports those as it meets them. On success, the signer's file to run,
// with every link resolved; empty when there is none.
result<std::string> check_trust(const trusted_inputs& in);

}  // namespace quillmar
