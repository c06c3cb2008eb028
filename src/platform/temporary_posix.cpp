#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/temporary_system.h"

namespace quillmar::platform {

const char temporary_mark = '.';

unsigned long process_number() { return static_cast<unsigned long>(getpid()); }

std::FILE* create_new_file(const std::string& name, const std::string& target) {
    struct stat existing;
    const bool copy_mode = stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    if (copy_mode) (void)fchmod(fd, existing.st_mode & 07777);
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        unlink(name.c_str());
        errno = error;
    }
    return file;
}

directory_made create_private_directory(const std::filesystem::path& path) {
    if (mkdir(path.c_str(), 0700) == 0) return directory_made::made;
    return errno == EEXIST ? directory_made::exists : directory_made::failed;
}

}  // namespace quillmar::platform
