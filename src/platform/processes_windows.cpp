// Programs are started with CreateProcess, never through cmd.exe.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/access.h"
#include "platform/file_lock.h"
#include "platform/platform_windows.h"
#include "platform/processes.h"

namespace quillmar::platform {

namespace {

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

// True when `dir` is named from a drive's root or a share (C:\x, \\host\share),
// not relative to the working directory or the current drive.
bool named_from_root(const std::string& dir) {
    const bool drive = dir.size() >= 3 && std::isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':' &&
                       (dir[2] == '\\' || dir[2] == '/');
    return drive || dir.starts_with("\\\\") || dir.starts_with("//");
}

// Finds the program: a name with a directory part as it stands, a bare name
// in each directory of PATH named from the root. Unlike Windows' own search,
// never in the working directory, nor in a directory of PATH relative to it.
std::optional<std::string> find_program(const std::string& program) {
    const std::string name = with_implied_extension(program);
    if (file_name_start(program) != 0) return is_file(name) ? std::optional(name) : std::nullopt;
    const wchar_t* search = _wgetenv(L"PATH");
    const std::string path_variable = search ? utf8(search) : "";
    std::string_view dirs = path_variable;
    while (!dirs.empty()) {
        std::size_t end = dirs.find(';');
        std::string dir(dirs.substr(0, end));
        dirs.remove_prefix(end == std::string_view::npos ? dirs.size() : end + 1);
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
            dir = dir.substr(1, dir.size() - 2);
        if (!named_from_root(dir)) continue;
        std::string candidate = dir + (file_name_start(dir) == dir.size() ? "" : "\\") + name;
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

void prepare_process() {
    // Files the run opens, and standard output, are text: CR LF is read as a
    // line feed, Ctrl-Z ends a file, a line feed is written as CR LF. That is
    // the C runtime's default; it is set here so that no link option (such
    // as binary mode for all files) can change it.
    _fmode = _O_TEXT;
    _setmode(_fileno(stdout), _O_TEXT);
}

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

// Reads what `process` writes to the pipes `pipes` (nullptr where there is
// none) into the texts beside them, from whichever has something, so that a
// writer never waits on a full pipe while another is read, until every
// writer has closed them or the process has ended, whichever comes first: a
// program it started that inherited a pipe (an agent) does not hold the
// read up. The text is taken in text mode: CR LF as a line feed, a Ctrl-Z
// ends it.
void read_outputs(const HANDLE (&pipes)[2], HANDLE process, std::string* const (&texts)[2]) {
    std::string bytes[2];
    bool open[2] = {pipes[0] != nullptr, pipes[1] != nullptr};
    char buffer[4096];
    for (bool ended = false; !ended && (open[0] || open[1]);) {
        ended = WaitForSingleObject(process, 10) == WAIT_OBJECT_0;
        for (int i = 0; i < 2; ++i) {
            DWORD available = 0;
            while (open[i] && (open[i] = PeekNamedPipe(pipes[i], nullptr, 0, nullptr, &available, nullptr) != 0) &&
                   available > 0) {
                DWORD got = 0;
                if (!ReadFile(pipes[i], buffer, available < sizeof buffer ? available : sizeof buffer, &got,
                              nullptr) ||
                    got == 0)
                    break;
                bytes[i].append(buffer, got);
            }
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!pipes[i]) continue;
        if (std::size_t end = bytes[i].find('\x1a'); end != std::string::npos) bytes[i].resize(end);
        for (std::size_t at = 0; at < bytes[i].size(); ++at)
            if (!(bytes[i][at] == '\r' && at + 1 < bytes[i].size() && bytes[i][at + 1] == '\n'))
                *texts[i] += bytes[i][at];
    }
}

// The ends of a pipe, held; neither is valid where there is none.
struct held_pipe {
    held_handle read_end, write_end;
    // The end the program writes to, or `otherwise` where there is none.
    HANDLE writer_or(HANDLE otherwise) const { return write_end.valid() ? write_end.get() : otherwise; }
    HANDLE reader() const { return read_end.valid() ? read_end.get() : nullptr; }
};

// A pipe whose writing end the program inherits, when `text` asks for one;
// false when it could not be made.
bool pipe_for(const std::string* text, held_pipe& pipe) {
    if (!text) return true;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return false;
    pipe.read_end = held_handle(read_end);
    pipe.write_end = held_handle(write_end);
    return SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

std::string input_name(int) { return {}; }

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const program_options& options) {
    program_result result;
    if (!options.inputs.empty()) {
        result.refused = start_refusal::no_inputs;
        return result;
    }
    std::optional<std::string> found = find_program(program);
    if (!found) {
        result.refused = start_refusal::not_found;
        result.error = with_implied_extension(program);
        return result;
    }
    // Messages name the program as it was given.
    const std::string shown = with_implied_extension(options.shown_name.empty() ? program : options.shown_name);
    if (!is_exe(*found)) {
        result.refused = start_refusal::not_exe;
        return result;
    }

    // The program splits its command line back into arguments by the C
    // runtime's rules, so each argument is quoted to arrive whole.
    std::string command_line = quote_windows_argument(options.shown_name.empty() ? program : options.shown_name);
    for (const std::string& arg : args) command_line += ' ' + quote_windows_argument(arg);

    // No new console and the handles inherited: the signer shares the
    // console and the standard handles, the environment and the directory.
    // Its standard output may go to a pipe of this process's own. Quoting
    // touches only ASCII characters, which UTF-16 keeps as they are.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    held_pipe output, errors;
    if (!pipe_for(options.output, output) || !pipe_for(options.errors, errors)) {
        result.error = system_message(GetLastError(), shown);
        return result;
    }
    if (options.output || options.errors) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output.writer_or(GetStdHandle(STD_OUTPUT_HANDLE));
        startup.hStdError = errors.writer_or(GetStdHandle(STD_ERROR_HANDLE));
    }
    // A program that holds the run's lock is started in the job, and runs
    // only once it is in it.
    HANDLE job = options.lock ? program_job() : nullptr;
    if (options.lock && job == nullptr) {
        result.refused = start_refusal::no_job;
        return result;
    }
    PROCESS_INFORMATION process{};
    std::wstring wide_command_line = wide(command_line);
    std::fflush(nullptr);
    const BOOL created = CreateProcessW(wide(*found).c_str(), wide_command_line.data(), nullptr, nullptr,
                                        TRUE, job ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup,
                                        &process);
    const DWORD create_error = GetLastError();
    // The program holds the writing ends now: the pipes end when it (and
    // whatever it handed them on to) has closed them.
    output.write_end = held_handle();
    errors.write_end = held_handle();
    if (!created) {
        result.error = system_message(create_error, shown);
        return result;
    }
    const held_handle thread(process.hThread), started(process.hProcess);
    if (job) {
        // Outside the job the program could outlive this process unnoticed:
        // it is not run then.
        if (!AssignProcessToJobObject(job, started.get())) {
            result.error = system_message(GetLastError(), shown);
            TerminateProcess(started.get(), 1);
            return result;
        }
        ResumeThread(thread.get());
    }
    result.started = true;
    read_outputs({output.reader(), errors.reader()}, started.get(), {options.output, options.errors});
    WaitForSingleObject(started.get(), INFINITE);
    DWORD status = 0;
    result.exited = GetExitCodeProcess(started.get(), &status) != 0;
    if (result.exited) result.exit_status = static_cast<int>(status);
    return result;
}

void pass_on_no_inherited_files() {}

bool set_environment(const std::string& name, const std::string& value) {
    return _wputenv_s(wide(name).c_str(), wide(value).c_str()) == 0;
}

std::filesystem::path program_file() {
    std::wstring name(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0 || length >= name.size()) return {};
    name.resize(length);
    return std::filesystem::path(name);
}

std::optional<std::string> locate_program(const std::string& program) { return find_program(program); }

std::optional<std::string> environment_value(const std::string& name) {
    const wchar_t* value = _wgetenv(wide(name).c_str());
    if (value == nullptr) return std::nullopt;
    return utf8(value);
}

std::string usual_gnupg_home() {
    const std::optional<std::string> appdata = environment_value("APPDATA");
    if (!appdata || appdata->empty()) return {};
    return *appdata + (file_name_start(*appdata) == appdata->size() ? "" : "\\") + "gnupg";
}

bool gnupg_from_gpg4win() { return true; }

}  // namespace quillmar::platform
