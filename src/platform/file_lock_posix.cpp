#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/access_posix.h"
#include "platform/file_lock.h"
#include "platform/file_lock_system.h"
#include "platform/interrupt_posix.h"

namespace quillmar::platform {

file_lock::file_lock(const std::string& path, const std::function<void()>& while_waiting) {
    // Never through a link (a dangling one would create a file elsewhere),
    // and never waiting for a FIFO's writer.
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    // Only this user may open it: whoever can open it can hold it.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // flock needs no write access: a lock file of this user's that is
        // read-only, or in a directory that is read-only now, locks as well.
        fd = open(path.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == ENOENT) state_ = state::cannot_create;
    }
    if (fd < 0) {
        if (errno == ELOOP) why_ = reason::not_a_file;
        else detail_ = std::strerror(errno);
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why_ = reason::not_a_file;
        close(fd);
        return;
    }
    if (st.st_uid != posix::effective_user()) {
        state_ = state::untrusted;
        why_ = reason::owned_by_another;
        detail_ = posix::user_name(st.st_uid);
        close(fd);
        return;
    }
    if ((st.st_mode & 077) != 0) {
        state_ = state::untrusted;
        why_ = reason::open_to_others;
        detail_ = "0000";
        for (int digit = 3, bits = static_cast<int>(st.st_mode & 07777); digit >= 0; --digit, bits >>= 3)
            detail_[static_cast<std::size_t>(digit)] = static_cast<char>('0' + (bits & 7));
        close(fd);
        return;
    }
    if (!take_lock(fd, while_waiting)) {
        detail_ = std::strerror(errno);
        close(fd);
        return;
    }
    handle_ = fd;
    state_ = state::held;
    why_ = reason::none;
}

lock_attempt try_lock(std::intptr_t handle) {
    for (;;) {
        if (flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0) return lock_attempt::held;
        if (errno == EWOULDBLOCK) return lock_attempt::busy;
        if (errno != EINTR) return lock_attempt::failed;
    }
}

bool wait_for_lock(std::intptr_t handle) {
    while (flock(static_cast<int>(handle), LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

void pause_milliseconds(int milliseconds) { pause_ms(milliseconds); }

file_lock::~file_lock() {
    // Closing the only descriptor of the open file releases the lock.
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace quillmar::platform
