#include "platform/file_lock_system.h"

namespace quillmar::platform {

bool take_lock(std::intptr_t handle, const std::function<void()>& while_waiting) {
    lock_attempt last = lock_attempt::busy;
    for (int tries = 0; tries < 100; ++tries) {
        last = try_lock(handle);
        if (last == lock_attempt::held) return true;
        if (last == lock_attempt::failed) break;
        pause_milliseconds(20);
    }
    // A failure other than another holder says its own error on the wait.
    if (last == lock_attempt::busy && while_waiting) while_waiting();
    return wait_for_lock(handle);
}

}  // namespace quillmar::platform
