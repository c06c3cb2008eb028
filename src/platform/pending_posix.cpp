/*
 * Answers questions about the user's surroundings: whether a directory takes new files, what an
 * environment variable holds and where GnuPG's home is by default. Each call asks the system
 * again, and nothing is kept between calls.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/processes.h"

namespace quillmar::platform {

directory_access may_add_files(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
        return errno == ENOENT ? directory_access::missing
               : errno == ENOTDIR ? directory_access::not_directory
                                  : directory_access::denied;
    if (!S_ISDIR(st.st_mode)) return directory_access::not_directory;
    // Making an entry needs search as well as write permission. AT_EACCESS asks for the effective
    // user, whose rights count when a file is created.
    return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? directory_access::writable
                                                                          : directory_access::denied;
}

std::optional<std::string> environment_value(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string default_gnupg_home() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* pw = getpwuid(geteuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || *home == '\0') return {};
    const std::string dir = home;
    // HOME as /home/u or /home/u/ gives /home/u/.gnupg either way.
    return dir + (dir.ends_with('/') ? "" : "/") + ".gnupg";
}

}  // namespace quillmar::platform
