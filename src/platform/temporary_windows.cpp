/*
 * Makes the file and the directory with wide-character calls, and leaves interrupts alone.
 * Creation is exclusive: a file name already taken moves on to the next serial, up to 100 tries,
 * while another error ends the search at once.
 */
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

std::FILE* create_file_beside(const std::string& path, std::string& created_path) {
    static unsigned serial = 0;
    const std::size_t name_start = file_name_start(path);
    const std::string dir = path.substr(0, name_start);
    const std::string name = path.substr(name_start);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name stays in the target's directory, so a later rename onto the target does not
        // cross volumes.
        std::string candidate = dir + "~" + name + ".quillmar-" + std::to_string(_getpid()) + "-" +
                                std::to_string(serial++);
        // _O_NOINHERIT keeps the descriptor from child processes, which could otherwise hold the
        // file open.
        int fd = _wopen(wide(candidate).c_str(),
                        _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        created_path = candidate;
        std::FILE* file = _fdopen(fd, "w");
        if (file == nullptr) {
            // Closed before it is deleted, as a file open without delete sharing cannot be
            // removed.
            _close(fd);
            _wunlink(wide(created_path).c_str());
        }
        return file;
    }
    return nullptr;
}

directory_made create_private_directory(const std::filesystem::path& path) {
    // The new directory inherits the access list of the one it is made in:
    // for the user's temporary directory, the user's alone.
    if (CreateDirectoryW(path.c_str(), nullptr)) return directory_made::made;
    // Read straight after the failed call, before another call can replace the value.
    return GetLastError() == ERROR_ALREADY_EXISTS ? directory_made::exists : directory_made::failed;
}

}  // namespace quillmar::platform
