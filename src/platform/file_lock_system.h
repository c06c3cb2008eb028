// What the system does for file_lock.cpp, in file_lock_posix.cpp and
// file_lock_windows.cpp; nothing else includes this.
#pragma once

#include <cstdint>
#include <functional>

namespace quillmar::platform {

enum class lock_attempt { held, busy, failed };

// Takes the exclusive lock on the open file `handle` if no other process
// holds it, without waiting.
lock_attempt try_lock(std::intptr_t handle);
// Takes it, waiting as long as another process holds it; false when the
// system refuses it (its error is the system's last error).
bool wait_for_lock(std::intptr_t handle);
void pause_milliseconds(int milliseconds);

// The lock's waiting rule: a few tries without waiting, for two seconds;
// then one wait, which `while_waiting` announces. False when the system
// refuses the lock.
bool take_lock(std::intptr_t handle, const std::function<void()>& while_waiting);

}  // namespace quillmar::platform
