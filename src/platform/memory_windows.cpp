#include "platform/memory.h"

namespace quillmar::platform {

// Large pages on Windows need a privilege a user does not normally hold, and
// its page faults are cheap enough.
void prepare_buffer(void*, std::size_t) {}

}  // namespace quillmar::platform
