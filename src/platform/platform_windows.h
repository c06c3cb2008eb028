// For the Windows side of the platform layer alone: what its files share.
// Nothing outside the Windows platform files includes this.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace quillmar::platform {

// A handle, closed with the object: every handle the Windows files hold.
class held_handle {
public:
    explicit held_handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~held_handle() {
        if (valid()) CloseHandle(handle_);
    }
    held_handle(const held_handle&) = delete;
    held_handle& operator=(const held_handle&) = delete;
    held_handle(held_handle&& other) noexcept : handle_(other.release()) {}
    // Closes the handle held, and holds `other`'s instead.
    held_handle& operator=(held_handle&& other) noexcept {
        if (this != &other) {
            if (valid()) CloseHandle(handle_);
            handle_ = other.release();
        }
        return *this;
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Hands the handle on; the object no longer closes it.
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    HANDLE handle_;
};

// UTF-8 to UTF-16, and back. The names converted come from the command line,
// the system, or a settings file read as UTF-8 only when it is valid UTF-8; a
// byte that is not valid, or a lone surrogate, would become U+FFFD.
// (names_windows.cpp)
std::wstring wide(std::string_view text);
std::string utf8(std::wstring_view text);

// The position after the last separator (\, / or :) in `path`: where the
// file name begins. (names_windows.cpp)
std::size_t file_name_start(const std::string& path);

// The system's words for a Windows error code about `file`, without the
// line end and the full stop. (names_windows.cpp)
std::string system_message(DWORD code, const std::string& file);

// True when `handle` is a file on a disk, neither a directory nor a reparse
// point (a symbolic link or a junction, opened itself): no device such as
// CON or NUL, no named pipe. (files_windows.cpp)
bool is_plain_file(HANDLE handle);

// errno for a Windows error code, as fopen would have set it: EACCES,
// ENOENT, or 0 for the others. (files_windows.cpp)
int errno_from(DWORD error);

// A handle of a plain file opened for reading, as a stream in text mode that
// owns it from then on, and what the file is; file is nullptr, and the
// handle closed, when that fails. (files_windows.cpp)
readable_file readable_from(HANDLE handle);

}  // namespace quillmar::platform
