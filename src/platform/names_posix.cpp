#include "platform/names.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quillmar::platform {

std::filesystem::path file_path(const std::string& path) { return path; }
std::string path_name(const std::filesystem::path& path) { return path.string(); }

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

std::string ansi_to_utf8(std::string_view text) { return std::string(text); }

std::string home_directory() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* pw = getpwuid(geteuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    return home ? home : "";
}

std::string netrc_path() {
    const std::string home = home_directory();
    return home.empty() ? home : home + (home.ends_with('/') ? "" : "/") + ".netrc";
}

}  // namespace quillmar::platform
