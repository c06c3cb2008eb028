// A command line as a test's trace shows it: each argument in brackets, so
// that empty and blank arguments stand out.
#pragma once

#include <string>
#include <vector>

namespace quillmar {

inline std::string shown_arguments(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += "[" + arg + "]";
    return text;
}

}  // namespace quillmar
