// The Windows side: files and standard output in the C runtime's text mode,
// the signer started with CreateProcess (never through cmd.exe), files
// replaced with MoveFileEx. Names arrive as UTF-16 and travel inside as
// UTF-8; every call that takes a name or gives text to the system is the
// wide one, so that no character outside the ANSI code page is lost.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/access.h"
#include "platform/console.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/names.h"
#include "platform/platform_windows.h"
#include "platform/processes.h"
#include "platform/temporary_system.h"

namespace quillmar::platform {

namespace {

// Text in `code_page` (UTF-8, or the ANSI code page) as UTF-16.
std::wstring utf16_from(UINT code_page, std::string_view text) {
    if (text.empty() || text.size() > 0x7fffffff) return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), size, result.data(), length);
    return result;
}

}  // namespace

std::wstring wide(std::string_view text) { return utf16_from(CP_UTF8, text); }

std::string utf8(std::wstring_view text) {
    if (text.empty() || text.size() > 0x7fffffff) return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

namespace {

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The position after the last separator: where the file name begins.
std::size_t file_name_start(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !is_separator(path[i - 1])) --i;
    return i;
}

bool is_file(const std::string& path) {
    DWORD attributes = GetFileAttributesW(wide(path).c_str());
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
    const wchar_t* search = _wgetenv(L"PATH");
    const std::string path_variable = search ? utf8(search) : "";
    std::string_view dirs = path_variable;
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

// The C runtime's own splitting of the command line, the wide twin of the
// one that fills argv; the startup code calls it only for a wmain.
struct crt_startup_info {
    int new_mode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards,
                              crt_startup_info* info);

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** args = nullptr;
    wchar_t** env = nullptr;
    crt_startup_info info{0};
    // No wildcards expanded, as for argv.
    if (__wgetmainargs(&count, &args, &env, 0, &info) < 0 || args == nullptr)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) result.push_back(utf8(args[i]));
    return result;
}

std::FILE* open_file(const std::string& path, const char* mode) {
    return _wfopen(wide(path).c_str(), wide(mode).c_str());
}

std::filesystem::path file_path(const std::string& path) { return wide(path); }
std::string path_name(const std::filesystem::path& path) { return utf8(path.native()); }

void write_message(std::FILE* stream, std::string_view text) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // What the stream holds comes first. The console is given each line
        // end as CR LF, as text mode writes it.
        std::fflush(stream);
        std::wstring lines;
        for (wchar_t c : wide(text)) {
            if (c == L'\n') lines += L'\r';
            lines += c;
        }
        std::wstring_view rest = lines;
        for (DWORD written = 0; !rest.empty(); rest.remove_prefix(written)) {
            const auto part = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!WriteConsoleW(handle, rest.data(), part, &written, nullptr) || written == 0) break;
        }
        if (rest.size() < lines.size() || lines.empty()) return;
        // The console took nothing: the bytes go the ordinary way.
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string ansi_to_utf8(std::string_view text) { return utf8(utf16_from(CP_ACP, text)); }

delete_result delete_file(const std::string& path) {
    errno = 0;
    if (_wremove(wide(path).c_str()) == 0) return delete_result::deleted;
    return errno == ENOENT ? delete_result::absent : delete_result::failed;
}

void prepare_process() {
    // Files the run opens, and standard output, are text: CR LF is read as a
    // line feed, Ctrl-Z ends a file, a line feed is written as CR LF. That is
    // the C runtime's default; it is set here so that no link option (such
    // as binary mode for all files) can change it.
    _fmode = _O_TEXT;
    _setmode(_fileno(stdout), _O_TEXT);
}

// An interrupt removes nothing here: see temporary_file.
interrupt_entry* remove_on_interrupt(const std::string&) { return nullptr; }
void keep_on_interrupt(interrupt_entry*) {}

namespace {

// The system's words for a Windows error code about `file`, without the
// line end and the full stop.
std::string system_message(DWORD code, const std::string& file) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length && text ? utf8(std::wstring_view(text, length))
                                         : "error " + std::to_string(code);
    if (text) LocalFree(text);
    for (std::size_t at = 0; (at = message.find("%1", at)) != std::string::npos; at += file.size())
        message.replace(at, 2, file);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

namespace {

// The job every program this process starts runs in. Closing its last
// handle ends what is still in it, and the system closes the handle when
// this process ends however it ends: a signer never outlives its run, and
// the lock the run held is never needed by it afterwards. Programs the
// signer starts (gpg, its agent) are left out of the job.
HANDLE program_job() {
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made == nullptr) return made;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
        if (!SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(made);
            return HANDLE(nullptr);
        }
        return made;
    }();
    return job;
}

// Reads what `process` writes to the pipe `pipe` until every writer has
// closed it or the process has ended, whichever comes first: a program it
// started that inherited the pipe (an agent) does not hold the read up. The
// text is taken in text mode: CR LF as a line feed, a Ctrl-Z ends it.
void read_output(HANDLE pipe, HANDLE process, std::string& text) {
    std::string bytes;
    char buffer[4096];
    for (bool ended = false; !ended;) {
        ended = WaitForSingleObject(process, 10) == WAIT_OBJECT_0;
        DWORD available = 0;
        bool open = true;
        while ((open = PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) != 0) &&
               available > 0) {
            DWORD got = 0;
            if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &got,
                          nullptr) ||
                got == 0)
                break;
            bytes.append(buffer, got);
        }
        if (!open) break; // every writer has closed it, and it is read
    }
    CloseHandle(pipe);
    if (std::size_t end = bytes.find('\x1a'); end != std::string::npos) bytes.resize(end);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
}

}  // namespace

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const program_options& options) {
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
    // Its standard output may go to a pipe of this process's own. Quoting
    // touches only ASCII characters, which UTF-16 keeps as they are.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE output_read = nullptr, output_write = nullptr;
    if (options.output) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        if (!CreatePipe(&output_read, &output_write, &inheritable, 0) ||
            !SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0)) {
            result.error = system_message(GetLastError(), *found);
            if (output_read) CloseHandle(output_read);
            if (output_write) CloseHandle(output_write);
            return result;
        }
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output_write;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    }
    // A program that holds the run's lock is started in the job, and runs
    // only once it is in it.
    HANDLE job = options.lock ? program_job() : nullptr;
    if (options.lock && job == nullptr) {
        result.error = "no job object could be made to end it with this run";
        if (output_read) CloseHandle(output_read);
        if (output_write) CloseHandle(output_write);
        return result;
    }
    PROCESS_INFORMATION process{};
    std::wstring wide_command_line = wide(command_line);
    std::fflush(nullptr);
    const BOOL created = CreateProcessW(wide(*found).c_str(), wide_command_line.data(), nullptr, nullptr,
                                        TRUE, job ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup,
                                        &process);
    const DWORD create_error = GetLastError();
    if (output_write) CloseHandle(output_write);
    if (!created) {
        if (output_read) CloseHandle(output_read);
        result.error = system_message(create_error, *found);
        return result;
    }
    if (job) {
        // Outside the job the program could outlive this process unnoticed:
        // it is not run then.
        if (!AssignProcessToJobObject(job, process.hProcess)) {
            result.error = system_message(GetLastError(), *found);
            TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            if (output_read) CloseHandle(output_read);
            return result;
        }
        ResumeThread(process.hThread);
    }
    result.started = true;
    CloseHandle(process.hThread);
    if (output_read) read_output(output_read, process.hProcess, *options.output);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    result.exited = GetExitCodeProcess(process.hProcess, &status) != 0;
    if (result.exited) result.exit_status = static_cast<int>(status);
    CloseHandle(process.hProcess);
    return result;
}

void pass_on_no_inherited_files() {}

// Console programs on Windows find their console without being told its name.
std::string input_terminal_name() { return {}; }

bool set_environment(const std::string& name, const std::string& value) {
    return _wputenv_s(wide(name).c_str(), wide(value).c_str()) == 0;
}

bool replaceable_or_absent(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(file_path(path), ec)) return false;
    return _waccess(wide(path).c_str(), 2) == 0 || errno == ENOENT;
}

std::FILE* create_file_beside(const std::string& path, std::string& created_path) {
    static unsigned serial = 0;
    const std::size_t name_start = file_name_start(path);
    const std::string dir = path.substr(0, name_start);
    const std::string name = path.substr(name_start);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = dir + "~" + name + ".quillmar-" + std::to_string(_getpid()) + "-" +
                                std::to_string(serial++);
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
    return GetLastError() == ERROR_ALREADY_EXISTS ? directory_made::exists : directory_made::failed;
}

namespace {

open_file_info describe_open_file(std::FILE* file) {
    open_file_info info;
    struct _stat64 st;
    if (_fstat64(_fileno(file), &st) != 0) return info;
    info.is_directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    if ((st.st_mode & _S_IFMT) == _S_IFREG) info.size = static_cast<std::uintmax_t>(st.st_size);
    return info;
}

}  // namespace

// Large pages on Windows need a privilege a user does not normally hold, and
// its page faults are cheap enough.
void prepare_buffer(void*, std::size_t) {}

bool replace_file(const std::string& from, const std::string& to) {
    return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void binary_standard_input() { _setmode(_fileno(stdin), _O_BINARY); }

bool flush_to_disk(std::FILE* file) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
}

namespace {

// A C stream in text mode over `handle`, which it then owns; nullptr, and
// the handle closed, when that fails.
std::FILE* text_stream(HANDLE handle, int access, const char* mode) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), access | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (file == nullptr) _close(fd);
    return file;
}

// True when `handle` is a file on a disk, neither a directory nor a reparse
// point (a symbolic link or a junction, opened itself): no device such as
// CON or NUL, no named pipe.
bool is_plain_file(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// errno for what CreateFile reports, as fopen would have set it.
void set_errno_from(DWORD error) {
    errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
            : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                              : 0;
}

}  // namespace

std::FILE* create_new_file(const std::string& path) {
    const std::wstring name = wide(path);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return nullptr;
        // DeleteFile removes a link itself, not what it leads to.
        if (!DeleteFileW(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
    }
    // CREATE_NEW: an entry that appeared meanwhile, a link among them, is
    // never opened.
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    return text_stream(handle, _O_WRONLY, "w");
}

readable_file open_for_reading(const std::string& path, file_rule rule) {
    if (rule == file_rule::any) {
        std::FILE* file = open_file(path, "r");
        if (file == nullptr) return {};
        return {file, describe_open_file(file)};
    }
    // Only a plain file (is_plain_file); for regular_not_link the name
    // itself, not what a reparse point leads to.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL |
                        (rule == file_rule::regular_not_link ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        set_errno_from(GetLastError());
        return {};
    }
    if (!is_plain_file(handle)) {
        CloseHandle(handle);
        errno = 0; // no failure of the system: there is no cause to give
        return {};
    }
    std::FILE* file = text_stream(handle, _O_RDONLY, "r");
    if (file == nullptr) return {};
    return {file, describe_open_file(file)};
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

file_lock::file_lock(const std::string& path, const std::function<void()>& while_waiting) {
    // Not inheritable: a lock belongs to the handle of the process that took
    // it, so the signer could not hold it anyway; it is ended with the run
    // instead (see program_job). A reparse point is opened itself and
    // refused: a link never leads the lock, or a new file, elsewhere.
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    const std::wstring name = wide(path);
    HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                OPEN_ALWAYS, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        handle = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND)
            state_ = state::cannot_create;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = system_message(GetLastError(), path);
        return;
    }
    if (!is_plain_file(handle)) {
        error_ = "it must be a regular file (not a link) this user may read or create";
        CloseHandle(handle);
        return;
    }
    // A few tries without waiting, for two seconds; then one wait that says so.
    bool locked = false, busy = true;
    for (int tries = 0; tries < 100 && !locked && busy; ++tries) {
        OVERLAPPED whole{};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                       MAXDWORD, &whole))
            locked = true;
        else if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING)
            Sleep(20);
        else
            busy = false;
    }
    if (!locked) {
        if (busy && while_waiting) while_waiting();
        OVERLAPPED whole{};
        if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
            error_ = system_message(GetLastError(), path);
            CloseHandle(handle);
            return;
        }
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    state_ = state::held;
}

std::filesystem::path program_file() {
    std::wstring name(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0 || length >= name.size()) return {};
    name.resize(length);
    return std::filesystem::path(name);
}

file_lock::~file_lock() {
    // Closing the handle releases the lock.
    if (state_ == state::held) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace quillmar::platform

namespace quillmar::platform {

std::optional<std::string> locate_program(const std::string& program) { return find_program(program); }

}  // namespace quillmar::platform
