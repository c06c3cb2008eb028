#include <windows.h>

#include "platform/file_lock.h"
#include "platform/platform_windows.h"

namespace quillmar::platform {

file_lock::file_lock(const std::string& path, const std::function<void()>& while_waiting) {
    // Not inheritable: a lock belongs to the handle of the process that took
    // it, so the signer could not hold it anyway; it is ended with the run
    // instead (see program_job). A reparse point is opened itself and
    // refused: a link never leads the lock, or a new file, elsewhere.
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    const std::wstring name = wide(path);
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                OPEN_ALWAYS, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        handle = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
            state_ = state::cannot_create;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        detail_ = system_message(GetLastError(), path);
        return;
    }
    if (!is_plain_file(handle)) {
        why_ = reason::not_a_file;
        CloseHandle(handle);
        return;
    }
    // A few tries without waiting, for two seconds; then one wait that says so.
    bool locked = false, busy = true;
    for (int tries = 0; tries < 100 && !locked && busy; ++tries) {
        OVERLAPPED whole{};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole))
            locked = true;
        else if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
            Sleep(20);
        else
            busy = false;
    }
    if (!locked) {
        if (busy && while_waiting) while_waiting();
        OVERLAPPED whole{};
        if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
            detail_ = system_message(GetLastError(), path);
            CloseHandle(handle);
            return;
        }
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    state_ = state::held;
    why_ = reason::none;
}

file_lock::~file_lock() {
    // Closing the handle releases the lock.
    if (state_ == state::held) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace quillmar::platform
