#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/access.h"
#include "platform/file_lock.h"
#include "platform/interrupt_posix.h"
#include "platform/names.h"
#include "platform/processes.h"

extern char** environ;

namespace quillmar::platform {

void prepare_process() {
    signal(SIGXFSZ, SIG_IGN);
    catch_interrupts();
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

namespace {

// posix_spawn's file actions, destroyed with the object.
struct spawn_actions {
    posix_spawn_file_actions_t actions;
    spawn_actions() { posix_spawn_file_actions_init(&actions); }
    ~spawn_actions() { posix_spawn_file_actions_destroy(&actions); }
};

// Reads everything from the pipes `fds` (-1 where there is none) until
// each has ended, into the texts beside them, from whichever has something:
// a writer never waits on a full pipe while another is read.
void read_all(const int (&fds)[2], std::string* const (&texts)[2]) {
    pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    char buffer[4096];
    while (polled[0].fd >= 0 || polled[1].fd >= 0) {
        if (poll(polled, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            const ssize_t got = read(polled[i].fd, buffer, sizeof buffer);
            if (got > 0) texts[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR) polled[i].fd = -1;
        }
    }
}

// A pipe whose writing end the program gets as `target`, when `text` asks
// for one; false when it could not be made.
bool pipe_for(std::string* text, int (&ends)[2], int target, spawn_actions& files) {
    if (!text) return true;
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_adddup2(&files.actions, ends[1], target);
    return true;
}

}  // namespace

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const program_options& options) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.shown_name.empty() ? program.c_str() : options.shown_name.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    program_result result;
    std::fflush(nullptr);
    spawn_actions files;
    int output[2] = {-1, -1}, errors[2] = {-1, -1};
    if (!pipe_for(options.output, output, STDOUT_FILENO, files) ||
        !pipe_for(options.errors, errors, STDERR_FILENO, files)) {
        result.error = std::strerror(errno);
        for (int fd : {output[0], output[1]})
            if (fd >= 0) close(fd);
        return result;
    }
    // The lock's descriptor is made inheritable for the moment of the spawn.
    const int lock = options.lock ? static_cast<int>(options.lock->handle()) : -1;
    if (lock >= 0) fcntl(lock, F_SETFD, 0);

    // The interrupts wait until the program's id is known, so that they
    // always end it; the program starts with the signal mask as it was.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int sig : interrupt_signals) sigaddset(&blocked, sig);
    sigprocmask(SIG_BLOCK, &blocked, &before);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    // A bare name is looked for as locate_program looks, never in the
    // working directory: posix_spawnp would search every entry of PATH.
    const std::optional<std::string> file = locate_program(program);
    int error = file ? posix_spawn(&pid, file->c_str(), &files.actions, &attributes, argv.data(), environ) : ENOENT;
    posix_spawnattr_destroy(&attributes);
    if (error == 0) set_running_program(pid);
    sigprocmask(SIG_SETMASK, &before, nullptr);

    if (lock >= 0) fcntl(lock, F_SETFD, FD_CLOEXEC);
    for (int fd : {output[1], errors[1]})
        if (fd >= 0) close(fd);
    if (error != 0) {
        for (int fd : {output[0], errors[0]})
            if (fd >= 0) close(fd);
        result.error = std::strerror(error);
        return result;
    }
    result.started = true;
    read_all({output[0], errors[0]}, {options.output, options.errors});
    for (int fd : {output[0], errors[0]})
        if (fd >= 0) close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            set_running_program(0);
            return result;
        }
    }
    set_running_program(0);
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

void pass_on_no_inherited_files() {
#ifdef CLOSE_RANGE_CLOEXEC
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    rlimit limit{};
    int last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                   ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 16))
                   : 1 << 16;
    for (int fd = 3; fd < last; ++fd) {
        int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

bool set_environment(const std::string& name, const std::string& value) {
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

std::filesystem::path program_file() {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : file;
}

std::optional<std::string> environment_value(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string usual_gnupg_home() {
    const std::string home = home_directory();
    if (home.empty()) return {};
    return home + (home.ends_with('/') ? "" : "/") + ".gnupg";
}

std::optional<std::string> locate_program(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    // Each directory of PATH in turn; without PATH, the system's default.
    // Only a directory named from the root: an empty entry, "." or any
    // other relative one would look in whatever directory the run is in.
    const char* search = std::getenv("PATH");
    std::string_view dirs = search ? search : "/bin:/usr/bin";
    for (;;) {
        const std::size_t end = dirs.find(':');
        const std::string dir(dirs.substr(0, end));
        if (dir.starts_with('/')) {
            const std::string candidate = dir + "/" + program;
            struct stat st;
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (end == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(end + 1);
    }
}

bool gnupg_from_gpg4win() { return false; }

}  // namespace quillmar::platform
