#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/memory.h"

namespace quillmar::platform {

void prepare_buffer(void* data, std::size_t size) {
    // A small buffer takes a few page faults, fewer than a system call costs.
    if (size < 64 * 1024) return;
    auto whole_pages = [&](std::uintptr_t page, int advice) {
        std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
        std::uintptr_t first = (start + page - 1) & ~(page - 1);
        std::uintptr_t last = (start + size) & ~(page - 1);
        if (first < last) (void)madvise(reinterpret_cast<void*>(first), last - first, advice);
    };
#ifdef MADV_HUGEPAGE
    whole_pages(2 * 1024 * 1024, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    whole_pages(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#endif
}

}  // namespace quillmar::platform
