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
    // With SIGXFSZ ignored, a write past the file size limit fails with EFBIG instead of killing
    // the process. Programs started from here inherit the ignored signal.
    signal(SIGXFSZ, SIG_IGN);
    catch_interrupts();
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    // An argc of 0 gives an empty range, since nothing is skipped; an argc of 3 gives two
    // arguments.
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
// each has ended, into the texts beside them, from whichever has something,
// while it writes each of `inputs` into the pipe beside it (non-blocking):
// a writer never waits on a full pipe while another is read. A pipe the
// program has closed is given up, SIGPIPE held back meanwhile.
void exchange(const int (&fds)[2], std::string* const (&texts)[2], const std::vector<fed_input>& inputs,
              const std::vector<int>& writers) {
    std::vector<pollfd> polled = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    std::vector<std::size_t> written(inputs.size(), 0);
    for (int fd : writers) polled.push_back({fd, POLLOUT, 0});
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    const auto done = [](int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    };
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].text.empty()) done(polled[2 + i].fd);
    char buffer[4096];
    const auto open = [&polled] {
        return std::any_of(polled.begin(), polled.end(), [](const pollfd& p) { return p.fd >= 0; });
    };
    while (open()) {
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (polled[i].fd < 0 || polled[i].revents == 0) continue;
            const ssize_t got = read(polled[i].fd, buffer, sizeof buffer);
            if (got > 0) texts[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR) polled[i].fd = -1;
        }
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            pollfd& p = polled[2 + i];
            if (p.fd < 0 || p.revents == 0) continue;
            const std::string_view rest = inputs[i].text.substr(written[i]);
            const ssize_t put = write(p.fd, rest.data(), rest.size());
            if (put > 0) written[i] += static_cast<std::size_t>(put);
            if ((put < 0 && errno != EINTR && errno != EAGAIN) || written[i] == inputs[i].text.size()) done(p.fd);
        }
    }
    for (std::size_t i = 2; i < polled.size(); ++i) done(polled[i].fd);
    // A SIGPIPE the writes caused is taken, not left to end this process.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1 && sigismember(&before, SIGPIPE) != 1) {
        const timespec now{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// A pipe whose writing end the program gets as `target`, when `text` asks
// for one; false when it could not be made.
bool pipe_for(std::string* text, int (&ends)[2], int target, spawn_actions& files) {
    if (!text) return true;
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_adddup2(&files.actions, ends[1], target);
    return true;
}

// A pipe for each input, its reading end the program's descriptor, its
// writing end non-blocking here. Both ends stay above the descriptors the
// program is given, so that giving one never closes another.
bool inputs_for(const std::vector<fed_input>& inputs, std::vector<int>& readers, std::vector<int>& writers,
                spawn_actions& files) {
    constexpr int above = 64;
    for (const fed_input& input : inputs) {
        int ends[2];
        if (input.descriptor < 3 || input.descriptor >= above) {
            errno = EBADF;
            return false;
        }
        if (pipe2(ends, O_CLOEXEC) != 0) return false;
        const int reader = fcntl(ends[0], F_DUPFD_CLOEXEC, above), writer = fcntl(ends[1], F_DUPFD_CLOEXEC, above);
        close(ends[0]);
        close(ends[1]);
        if (reader >= 0) readers.push_back(reader);
        if (writer >= 0) writers.push_back(writer);
        if (reader < 0 || writer < 0) return false;
        fcntl(writer, F_SETFL, fcntl(writer, F_GETFL) | O_NONBLOCK);
        posix_spawn_file_actions_adddup2(&files.actions, reader, input.descriptor);
    }
    return true;
}

}  // namespace

std::string input_name(int descriptor) { return "/dev/fd/" + std::to_string(descriptor); }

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
    // The inputs' ends: read by the program, written here.
    std::vector<int> readers, writers;
    const auto close_all = [](std::vector<int>& fds) {
        for (int fd : fds)
            if (fd >= 0) close(fd);
        fds.clear();
    };
    if (!pipe_for(options.output, output, STDOUT_FILENO, files) ||
        !pipe_for(options.errors, errors, STDERR_FILENO, files) ||
        !inputs_for(options.inputs, readers, writers, files)) {
        result.error = std::strerror(errno);
        for (int fd : {output[0], output[1], errors[0], errors[1]})
            if (fd >= 0) close(fd);
        close_all(readers);
        close_all(writers);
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
    close_all(readers);
    if (error != 0) {
        for (int fd : {output[0], errors[0]})
            if (fd >= 0) close(fd);
        close_all(writers);
        result.error = std::strerror(error);
        return result;
    }
    result.started = true;
    exchange({output[0], errors[0]}, {options.output, options.errors}, options.inputs, writers);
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
    // A limit of 1024 checks descriptors 3 to 1023; an unlimited or unreadable one checks up to
    // 65535.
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
    // A variable that is set but empty gives an empty string, not nullopt.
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
