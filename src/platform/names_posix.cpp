/*
 * Passes names through byte for byte, compares them as paths and finds the netrc file under HOME.
 */
#include "platform/names.h"

#include <cstdlib>

namespace quillmar::platform {

std::filesystem::path file_path(const std::string& path) { return path; }
std::string path_name(const std::filesystem::path& path) { return path.string(); }

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

std::string ansi_to_utf8(std::string_view text) { return std::string(text); }

// An empty HOME counts as unknown; otherwise the name would become /.netrc.
std::string netrc_file() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.netrc" : std::string();
}

}  // namespace quillmar::platform
