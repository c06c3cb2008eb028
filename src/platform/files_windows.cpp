// Files in the C runtime's text mode, opened by their wide names; files
// replaced with MoveFileEx.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/platform_windows.h"

namespace quillmar::platform {

std::FILE* open_file(const std::string& path, const char* mode) {
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

delete_result delete_file(const std::string& path) {
    errno = 0;
    if (_wremove(wide(path).c_str()) == 0) return delete_result::deleted;
    return errno == ENOENT ? delete_result::absent : delete_result::failed;
}

bool others_entry_in_sticky_directory(const std::string&) { return false; }

int replace_refusal(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(file_path(path), ec)) return EISDIR;
    return _waccess(wide(path).c_str(), 2) == 0 || errno == ENOENT ? 0 : errno;
}

namespace {

open_file_info describe_open_file(std::FILE* file) {
    open_file_info info;
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0) return info;
    info.is_directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    if ((st.st_mode & _S_IFMT) == _S_IFREG) info.size = static_cast<std::uintmax_t>(st.st_size);
    return info;
}

}  // namespace

void binary_standard_input() { _setmode(_fileno(stdin), _O_BINARY); }

bool replace_file(const std::string& from, const std::string& to) {
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool flush_to_disk(std::FILE* file) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

namespace {

// A C stream in text mode over `handle`, which it then owns; nullptr, and
// the handle closed, when that fails.
std::FILE* text_stream(HANDLE handle, int access, const char* mode) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), access | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (file == nullptr) _close(fd);
    return file;
}

}  // namespace

int errno_from(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
           : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                             : 0;
}

readable_file readable_from(HANDLE handle) {
    std::FILE* file = text_stream(handle, _O_RDONLY, "r");
    if (file == nullptr) return {};
    return {file, describe_open_file(file)};
}

bool is_plain_file(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

std::FILE* create_new_file(const std::string& path) {
    const std::wstring name = wide(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return nullptr;
        // DeleteFile removes a link itself, not what it leads to.
        if (!DeleteFileW(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
    }
    // CREATE_NEW: an entry that appeared meanwhile, a link among them, is
    // never opened.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return text_stream(handle, _O_WRONLY, "w");
}

readable_file open_for_reading(const std::string& path, file_rule rule) {
    if (rule == file_rule::any) {
        std::FILE* file = open_file(path, "r");
        if (file == nullptr) return {};
        return {file, describe_open_file(file)};
    }
    // Only a plain file (is_plain_file); for regular_not_link the name
    // itself, not what a reparse point leads to.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL |
                        (rule == file_rule::regular_not_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    held_handle handle(CreateFileW(wide(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   flags, nullptr));
    if (!handle.valid()) {
        errno = errno_from(GetLastError());
        return {};
    }
    if (!is_plain_file(handle.get())) {
        errno = 0; // no failure of the system: there is no cause to give
        return {};
    }
    return readable_from(handle.release());
}

// MoveFileEx with MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
void flush_directory_of(const std::string&) {}

directory_access may_add_files(const std::string& dir) {
    const DWORD attributes = GetFileAttributesW(wide(dir).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? directory_access::missing
                                                                                : directory_access::denied;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return directory_access::not_directory;
    // Opening it for the right to add a file asks the access list itself.
    const held_handle handle(CreateFileW(wide(dir).c_str(), FILE_ADD_FILE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The access list is asked before the sharing of the handles open on it:
    // a sharing violation (another process holds the directory open, for a
    // moment, in a way that excludes this opening) means the right was
    // granted.
    if (!handle.valid())
        return GetLastError() == ERROR_SHARING_VIOLATION ? directory_access::writable : directory_access::denied;
    return directory_access::writable;
}

}  // namespace quillmar::platform
