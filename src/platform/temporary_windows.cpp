#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>

#include "platform/platform_windows.h"
#include "platform/temporary_system.h"

namespace quillmar::platform {

// An interrupt removes nothing here: see temporary_file.
interrupt_entry* remove_on_interrupt(const std::string&) { return nullptr; }
void keep_on_interrupt(interrupt_entry*) {}

const char temporary_mark = '~';

unsigned long process_number() { return static_cast<unsigned long>(_getpid()); }

std::FILE* create_new_file(const std::string& name, const std::string&) {
    const int fd = _wopen(wide(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "w");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        _wunlink(wide(name).c_str());
        errno = error;
    }
    return file;
}

directory_made create_private_directory(const std::filesystem::path& path) {
    // The new directory inherits the access list of the one it is made in:
    // for the user's temporary directory, the user's alone.
    if (CreateDirectoryW(path.c_str(), nullptr)) return directory_made::made;
    // Read straight after the failed call, before another call can replace the value.
    return GetLastError() == ERROR_ALREADY_EXISTS ? directory_made::exists : directory_made::failed;
}

}  // namespace quillmar::platform
