// Memory the system can set up faster than page by page.
#pragma once

#include <cstddef>

namespace quillmar::platform {

// Readies the memory of a buffer that is about to be filled at once: where
// the system offers it, the memory is backed by large pages and its pages are
// set up in one call, instead of one page fault for every small page the
// first write touches. Only a hint: the buffer is used the same way whether
// the system follows it or not. A buffer under 64 KB is left as it is.
void prepare_buffer(void* data, std::size_t size);

}  // namespace quillmar::platform
