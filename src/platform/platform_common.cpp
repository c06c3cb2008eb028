/*
 * Deletes a file through the C library, telling a name that was already gone from a failure.
 */
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace quillmar::platform {

delete_result delete_file(const std::string& path) {
    errno = 0;
    if (std::remove(path.c_str()) == 0) return delete_result::deleted;
    return errno == ENOENT ? delete_result::absent : delete_result::failed;
}

}  // namespace quillmar::platform
