// The Windows side: files and standard output in the C runtime's text mode,
// the signer started with CreateProcess (never through cmd.exe), files
// replaced with MoveFileEx. Paths stay in the narrow (ANSI) form in which
// they arrive, so they name the same files that fopen opens.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/access.h"
#include "platform/platform.h"

namespace quillmar::platform {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The position after the last separator: where the file name begins.
std::size_t file_name_start(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !is_separator(path[i - 1])) --i;
    return i;
}

bool is_file(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A program name without an extension means the .exe file of that name.
std::string with_implied_extension(const std::string& program) {
    return program.find('.', file_name_start(program)) == std::string::npos ? program + ".exe"
                                                                            : program;
}

// Only .exe files are started. Windows would run a .bat or .cmd file through
// cmd.exe, which interprets the command line (& | < > ^ % ...), so that a
// user id could run commands; and it ignores dots and spaces at the end of a
// name, so "signer.bat." is a batch file too. Everything that is not plainly
// an .exe is refused.
bool is_exe(const std::string& path) {
    constexpr std::string_view ext = ".exe";
    if (path.size() < ext.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - ext.size() + i])) != ext[i])
            return false;
    return true;
}

// Finds the program as Windows finds one named on a command line: a name
// with a directory part as it stands, a bare name in the working directory
// and then in each directory of PATH.
std::optional<std::string> find_program(const std::string& program) {
    const std::string name = with_implied_extension(program);
    if (is_file(name)) return name;
    if (file_name_start(program) != 0) return std::nullopt;
    const char* search = std::getenv("PATH");
    std::string_view dirs = search ? search : "";
    while (!dirs.empty()) {
        std::size_t end = dirs.find(';');
        std::string dir(dirs.substr(0, end));
        dirs.remove_prefix(end == std::string_view::npos ? dirs.size() : end + 1);
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
            dir = dir.substr(1, dir.size() - 2);
        if (dir.empty()) continue;
        std::string candidate = dir + (is_separator(dir.back()) ? "" : "\\") + name;
        if (is_file(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

void prepare_process() {
    // Files the run opens, and standard output, are text: CR LF is read as a
    // line feed, Ctrl-Z ends a file, a line feed is written as CR LF. That is
    // the C runtime's default; it is set here so that no link option (such
    // as binary mode for all files) can change it.
    _fmode = _O_TEXT;
    _setmode(_fileno(stdout), _O_TEXT);
}

void remove_if_interrupted(const std::string&) {}
void keep_if_interrupted() {}

namespace {

// The system's words for a Windows error code about `file`, without the
// line end and the full stop.
std::string system_message(DWORD code, const std::string& file) {
    char* text = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length && text ? std::string(text, length) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    for (std::size_t at = 0; (at = message.find("%1", at)) != std::string::npos; at += file.size())
        message.replace(at, 2, file);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

program_result run_program(const std::string& program, const std::vector<std::string>& args) {
    program_result result;
    std::optional<std::string> found = find_program(program);
    if (!found) {
        result.error = "no such program (" + with_implied_extension(program) + ")";
        return result;
    }
    if (!is_exe(*found)) {
        result.error = "only .exe programs are started";
        return result;
    }

    // The program splits its command line back into arguments by the C
    // runtime's rules, so each argument is quoted to arrive whole.
    std::string command_line = quote_windows_argument(program);
    for (const std::string& arg : args) command_line += ' ' + quote_windows_argument(arg);

    // No new console and the handles inherited: the signer shares the
    // console and the standard handles, the environment and the directory.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::fflush(nullptr);
    if (!CreateProcessA(found->c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        result.error = system_message(GetLastError(), *found);
        return result;
    }
    result.started = true;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    result.exited = GetExitCodeProcess(process.hProcess, &status) != 0;
    if (result.exited) result.exit_status = static_cast<int>(status);
    CloseHandle(process.hProcess);
    return result;
}

// Console programs on Windows find their console without being told its name.
std::string input_terminal_name() { return {}; }

bool set_environment(const std::string& name, const std::string& value) {
    return _putenv_s(name.c_str(), value.c_str()) == 0;
}

bool writable_or_absent(const std::string& path) {
    return _access(path.c_str(), 2) == 0 || errno == ENOENT;
}

std::FILE* create_file_beside(const std::string& path, std::string& created_path) {
    static unsigned serial = 0;
    const std::size_t name_start = file_name_start(path);
    const std::string dir = path.substr(0, name_start);
    const std::string name = path.substr(name_start);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = dir + "~" + name + ".quillmar-" + std::to_string(_getpid()) + "-" +
                                std::to_string(serial++);
        int fd = _open(candidate.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        created_path = candidate;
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

bool flush_to_disk(std::FILE* file) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

// MoveFileEx with MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
void flush_directory_of(const std::string&) {}

// Windows file systems compare names without letter case, in the way that
// CompareStringOrdinal does when told to ignore case.
bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::wstring left = a.wstring(), right = b.wstring();
    if (left.size() > 0x7fffffff || right.size() > 0x7fffffff) return false;
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

file_lock::file_lock(const std::string& path) {
    // Not inheritable: the signer must not keep the lock after the run ends.
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        handle = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
            state_ = state::cannot_create;
    }
    if (handle == INVALID_HANDLE_VALUE) return;
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(handle);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    state_ = state::held;
}

file_lock::~file_lock() {
    // Closing the handle releases the lock.
    if (state_ == state::held) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace quillmar::platform

namespace quillmar::platform {

std::optional<std::string> locate_program(const std::string& program) { return find_program(program); }

}  // namespace quillmar::platform
