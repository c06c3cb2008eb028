#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>

#include "platform/platform.h"

namespace quillmar::platform {

void prepare_process() {}

int run_program(const std::string& program, const std::vector<std::string>& args) {
    // The C runtime joins the arguments with spaces as they are, so each one
    // is quoted here to arrive whole.
    std::vector<std::string> quoted;
    quoted.push_back(quote_windows_argument(program));
    for (const std::string& arg : args) quoted.push_back(quote_windows_argument(arg));
    std::vector<const char*> argv;
    for (const std::string& arg : quoted) argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    intptr_t status = _spawnvp(_P_WAIT, program.c_str(), argv.data());
    return status == -1 ? -1 : static_cast<int>(status);
}

bool writable_or_absent(const std::string& path) {
    return _access(path.c_str(), 2) == 0 || errno == ENOENT;
}

std::FILE* create_file_beside(const std::string& path, std::string& created_path) {
    static unsigned serial = 0;
    std::filesystem::path target(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = target;
        name.replace_filename("~" + target.filename().string() + ".quillmar-" +
                              std::to_string(_getpid()) + "-" + std::to_string(serial++));
        std::string name_text = name.string();
        int fd = _open(name_text.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT,
                       _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        created_path = name_text;
        std::FILE* file = _fdopen(fd, "w");
        if (file == nullptr) {
            _close(fd);
            _unlink(created_path.c_str());
        }
        return file;
    }
    return nullptr;
}

open_file_info describe_open_file(std::FILE* file) {
    open_file_info info;
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0) return info;
    info.is_directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    if ((st.st_mode & _S_IFMT) == _S_IFREG) info.size = static_cast<std::uintmax_t>(st.st_size);
    return info;
}

// Large pages on Windows need a privilege a user does not normally hold, and
// its page faults are cheap enough.
void prepare_buffer(void*, std::size_t) {}

bool replace_file(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace quillmar::platform
