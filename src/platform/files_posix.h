// Within the POSIX platform layer: how a file is opened for reading, shared
// by the plain open and the open through a checked path.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

namespace quillmar::platform::posix {

// The flags a file is opened with for reading: non-blocking, so that a FIFO
// does not wait for a writer, and never becoming the controlling terminal.
constexpr int reading_flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The stream of `fd`, opened with reading_flags and described by `st`, once
// it is a regular file: it reads blocking again, without a buffer of the C
// library's own (each read is as large as the reader asks). Otherwise `fd`
// is closed and nullptr returned, with errno 0 when the file is not a
// regular one and the system's error when it is.
std::FILE* regular_file_stream(int fd, const struct stat& st);

}  // namespace quillmar::platform::posix
