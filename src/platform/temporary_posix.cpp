/*
 * Creates the file or directory in one exclusive call, so an entry that exists already is not
 * reused or followed as a link. A file name that is taken leads to the next serial, up to 100
 * tries; another error ends the search at once, with its cause in errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "platform/temporary_system.h"

namespace quillmar::platform {

std::FILE* create_file_beside(const std::string& path, std::string& created_path) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path target(path);
    struct stat existing;
    bool copy_mode = stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".quillmar-";
    prefix += std::to_string(getpid());
    prefix += '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = prefix;
        leaf += std::to_string(serial++);
        std::filesystem::path name = target;
        name.replace_filename(leaf);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        created_path = name.string();
        // The umask cuts the 0666 given to open but not this mode, so a target of 0640 gives 0640.
        // A failure is ignored and leaves the mode from open.
        if (copy_mode) (void)fchmod(fd, existing.st_mode & 07777);
        std::FILE* file = fdopen(fd, "w");
        if (file == nullptr) {
            close(fd);
            unlink(created_path.c_str());
        }
        return file;
    }
    return nullptr;
}

directory_made create_private_directory(const std::filesystem::path& path) {
    if (mkdir(path.c_str(), 0700) == 0) return directory_made::made;
    return errno == EEXIST ? directory_made::exists : directory_made::failed;
}

}  // namespace quillmar::platform
