// A unit test's own working directory: a new private directory that is the
// working directory for the object's span; then the old one is back and the
// directory is removed.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/temporary.h"

namespace quillmar {

class in_temporary_directory {
public:
    explicit in_temporary_directory(const std::string& prefix)
        : old_(std::filesystem::current_path()), directory_(prefix) {
        if (directory_.made()) std::filesystem::current_path(directory_.path());
    }
    ~in_temporary_directory() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    in_temporary_directory(const in_temporary_directory&) = delete;
    in_temporary_directory& operator=(const in_temporary_directory&) = delete;

    bool made() const { return directory_.made(); }
    const std::filesystem::path& path() const { return directory_.path(); }

private:
    std::filesystem::path old_;
    platform::temporary_directory directory_;
};

}  // namespace quillmar
