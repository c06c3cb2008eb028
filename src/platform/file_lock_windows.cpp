#include <windows.h>

#include "platform/file_lock.h"
#include "platform/file_lock_system.h"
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
    HANDLE opened = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, flags,
                                nullptr);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        opened = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) state_ = state::cannot_create;
    }
    held_handle handle(opened);
    if (!handle.valid()) {
        detail_ = system_message(GetLastError(), path);
        return;
    }
    if (!is_plain_file(handle.get())) {
        why_ = reason::not_a_file;
        return;
    }
    if (!take_lock(reinterpret_cast<std::intptr_t>(handle.get()), while_waiting)) {
        detail_ = system_message(GetLastError(), path);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle.release());
    state_ = state::held;
    why_ = reason::none;
}

lock_attempt try_lock(std::intptr_t handle) {
    OVERLAPPED whole{};
    if (LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &whole))
        return lock_attempt::held;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? lock_attempt::busy : lock_attempt::failed;
}

bool wait_for_lock(std::intptr_t handle) {
    OVERLAPPED whole{};
    return LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
}

void pause_milliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

file_lock::~file_lock() {
    // Closing the handle releases the lock.
    if (state_ == state::held) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace quillmar::platform
