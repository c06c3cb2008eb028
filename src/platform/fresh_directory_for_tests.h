// For the unit tests of the platform layer: an empty directory of its own
// under the temporary directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace quillmar::platform {

// `kind` and `name` tell the directories of different tests apart.
inline std::filesystem::path fresh_directory(const std::string& kind, const std::string& name) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("quillmar-" + kind + "-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

}  // namespace quillmar::platform
