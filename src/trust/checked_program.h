// A program the run is to start: the file its name leads to (locate_program,
// processes.h), and that file checked from the root down as a file of this
// user's own. What the checked path says is worded by path_refusal.h.
#pragma once

#include <optional>
#include <string>

#include "platform/path_check.h"

namespace quillmar {

struct found_program {
    std::string file;
    platform::checked_path checked;
};

// The program `name` names; nothing when there is none.
std::optional<found_program> find_checked_program(const std::string& name);

}  // namespace quillmar
