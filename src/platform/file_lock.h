// The working directory's lock: an exclusive lock of the operating system
// on a file, which ends with the processes that hold it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quillmar::platform {

// An exclusive lock of the operating system on the file at `path`, created
// empty when it does not exist and left in place afterwards. The file is
// opened without following a link and must be a regular file. The
// constructor waits while another process holds the lock, and calls
// `while_waiting` once when it has waited two seconds; the lock is released
// when the object is destroyed, and by the system when the process ends
// however it ends, so no lock outlives its holder. Only a program started
// with the lock in its program_options (processes.h) inherits it. POSIX:
// flock, on a file made with mode 600; one that another user owns, or that
// others may open (and so hold), is refused. Windows: LockFileEx.
class file_lock {
public:
    enum class state {
        held,
        cannot_create, // the file does not exist and its directory does not let it be made
        untrusted,     // another user owns it, or others may open it: why() says which
        failed,        // anything else: the lock is not held
    };
    // Why the lock is not held, for the caller to word.
    enum class reason {
        none,             // it is held
        system,           // the system's: detail() says it, in the system's words
        not_a_file,       // a link, or something else than a regular file
        owned_by_another, // detail() names the owner
        open_to_others,   // its permissions give its group or others some access: detail() is its mode, as 0644
    };

    explicit file_lock(const std::string& path, const std::function<void()>& while_waiting = {});
    ~file_lock();
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

    state status() const { return state_; }
    reason why() const { return why_; }
    const std::string& detail() const { return detail_; }
    std::intptr_t handle() const { return handle_; }

private:
    std::intptr_t handle_ = -1; // a file descriptor, or a Windows HANDLE
    state state_ = state::failed;
    reason why_ = reason::system;
    std::string detail_;
};

}  // namespace quillmar::platform
