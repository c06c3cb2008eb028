#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "platform/files_posix.h"
#include "platform/names.h"

namespace quillmar::platform {

std::FILE* open_file(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

delete_result delete_file(const std::string& path) {
    errno = 0;
    if (std::remove(path.c_str()) == 0) return delete_result::deleted;
    return errno == ENOENT ? delete_result::absent : delete_result::failed;
}

int replace_refusal(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

bool others_entry_in_sticky_directory(const std::string& path) {
    const uid_t me = geteuid();
    struct stat entry;
    struct stat dir;
    if (me == 0 || lstat(path.c_str(), &entry) != 0 || entry.st_uid == me) return false;
    const std::string parent = path_name(file_path(path).parent_path());
    if (stat(parent.empty() ? "." : parent.c_str(), &dir) != 0) return false;
    return (dir.st_mode & S_ISVTX) != 0 && dir.st_uid != me;
}

std::FILE* create_new_file(const std::string& path) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Something stands under the name: a directory stays; anything else
        // goes, itself, never what it leads to; then once more.
        struct stat existing;
        if (lstat(path.c_str(), &existing) == 0) {
            if (S_ISDIR(existing.st_mode)) return nullptr;
            if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
        }
        fd = open(path.c_str(), flags, 0666);
    }
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) close(fd);
    return file;
}

namespace {

open_file_info describe(const struct stat& st) {
    open_file_info info;
    info.is_directory = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) info.size = static_cast<std::uintmax_t>(st.st_size);
    return info;
}

}  // namespace

readable_file open_for_reading(const std::string& path, file_rule rule) {
    struct stat st;
    if (rule == file_rule::any) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (file == nullptr) return {};
        return {file, fstat(fileno(file), &st) == 0 ? describe(st) : open_file_info{}};
    }
    int flags = posix::reading_flags;
    if (rule == file_rule::regular_not_link) flags |= O_NOFOLLOW;
    int fd = open(path.c_str(), flags);
    if (fd < 0) return {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return {};
    }
    std::FILE* file = posix::regular_file_stream(fd, st);
    if (file == nullptr) return {};
    return {file, describe(st)};
}

namespace posix {

std::FILE* regular_file_stream(int fd, const struct stat& st) {
    const bool regular = S_ISREG(st.st_mode);
    std::FILE* file = regular && fcntl(fd, F_SETFL, reading_flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        const int error = regular ? errno : 0; // not a regular file: no system error to give
        close(fd);
        errno = error;
        return nullptr;
    }
    (void)setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

}  // namespace posix

void binary_standard_input() {}

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool flush_to_disk(std::FILE* file) {
    while (fsync(fileno(file)) != 0)
        if (errno != EINTR) return false;
    return true;
}

void flush_directory_of(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (dir.empty()) dir = ".";
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a directory (EINVAL); the rename stands.
    while (fsync(fd) != 0 && errno == EINTR) {
    }
    close(fd);
}

directory_access may_add_files(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0)
        return errno == ENOENT ? directory_access::missing
               : errno == ENOTDIR ? directory_access::not_directory
                                  : directory_access::denied;
    if (!S_ISDIR(st.st_mode)) return directory_access::not_directory;
    return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? directory_access::writable
                                                                          : directory_access::denied;
}

}  // namespace quillmar::platform
