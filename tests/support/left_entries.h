// Entries left under a file's name, for the tests of what the platform
// layer makes of them: a symbolic link, another name of a file, a FIFO, a
// directory.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/temporary.h"

namespace test_support {

// The entries, each named after what it is, beside a regular file "target".
struct left_entries {
    quillmar::platform::temporary_directory scratch;
    const std::filesystem::path& dir = scratch.path();
    explicit left_entries(const std::string& name) : scratch("quillmar-entries-" + name + "-") {
        if (!scratch.made()) throw std::runtime_error("no temporary directory");
        std::ofstream(dir / "target", std::ios::binary) << "the target's text\n";
        std::ofstream(dir / "regular", std::ios::binary) << "a regular file\n";
        std::filesystem::create_symlink("target", dir / "link");
        std::filesystem::create_symlink("missing", dir / "dangling-link");
        std::filesystem::create_hard_link(dir / "target", dir / "hard-link");
        if (mkfifo((dir / "fifo").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        std::filesystem::create_directory(dir / "directory");
    }
};

}  // namespace test_support
