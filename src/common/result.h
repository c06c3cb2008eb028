// What a stage gives back: its value, or the failure that stopped it. The
// failure is built where the fault is known, as the words the user reads:
// the line for standard output and, where that line does not say why, the
// cause for standard error.
#pragma once

#include <string>

#include "platform/outcome.h"

namespace quillmar {

struct failure {
    std::string line;  // the message, without the program's prefix
    std::string cause = {}; // why, where `line` does not say it; empty otherwise
};

template <class T>
using result = platform::outcome<T, failure>;

}  // namespace quillmar
