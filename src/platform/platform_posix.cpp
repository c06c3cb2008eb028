#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/console.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/names.h"
#include "platform/processes.h"
#include "platform/temporary_system.h"

extern char** environ;

namespace quillmar::platform {

// A file an interrupt removes. Entries are made as they are needed and
// never freed, and an entry whose path is null is free for the next file;
// the handler only reads them.
struct interrupt_entry {
    std::atomic<char*> path{nullptr}; // a copy of the file's name, owned here
    interrupt_entry* next = nullptr;
};

namespace {

static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<interrupt_entry*>::is_always_lock_free,
              "the interrupt handler reads the entries");

// What the interrupt handler ends and removes. The handler may only read
// these and call async-signal-safe functions.
std::atomic<interrupt_entry*> interrupt_entries{nullptr};
volatile std::sig_atomic_t running_program = 0; // the pid run_program waits for, or 0

// Sleeps for `ms` milliseconds, from within a signal handler.
void pause_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// Ends the program run_program is running: SIGTERM, then SIGKILL when it is
// still there after five seconds; returns once it has ended.
void end_running_program() {
    const pid_t pid = static_cast<pid_t>(running_program);
    if (pid <= 0) return;
    const int saved = errno;
    kill(pid, SIGTERM);
    for (int waited = 0;; waited += 10) {
        if (waited == 5000) kill(pid, SIGKILL);
        pid_t done = waitpid(pid, nullptr, waited < 5000 ? WNOHANG : 0);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (waited < 5000) pause_ms(10);
    }
    running_program = 0;
    errno = saved;
}

void on_interrupt(int sig) {
    end_running_program();
    for (interrupt_entry* e = interrupt_entries; e != nullptr; e = e->next)
        if (const char* path = e->path) unlink(path);
    // End the process as the signal would have: it is delivered again, with
    // its default action, when the handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
}

const int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void prepare_process() {
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : interrupts) sigaddset(&action.sa_mask, sig);
    for (int sig : interrupts) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            sigaction(sig, &action, nullptr);
    }
}

interrupt_entry* remove_on_interrupt(const std::string& path) {
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    for (interrupt_entry* e = interrupt_entries; e != nullptr; e = e->next) {
        char* free_entry = nullptr;
        if (e->path.compare_exchange_strong(free_entry, copy)) return e;
    }
    // No free entry: a new one, complete before the handler can see it.
    auto* e = new interrupt_entry;
    e->path = copy;
    e->next = interrupt_entries;
    interrupt_entries = e;
    return e;
}

void keep_on_interrupt(interrupt_entry* entry) {
    if (entry != nullptr) delete[] entry->path.exchange(nullptr);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::FILE* open_file(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::filesystem::path file_path(const std::string& path) { return path; }
std::string path_name(const std::filesystem::path& path) { return path.string(); }

void write_message(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string ansi_to_utf8(std::string_view text) { return std::string(text); }

delete_result delete_file(const std::string& path) {
    errno = 0;
    if (std::remove(path.c_str()) == 0) return delete_result::deleted;
    return errno == ENOENT ? delete_result::absent : delete_result::failed;
}

namespace {

// posix_spawn's file actions, destroyed with the object.
struct spawn_actions {
    posix_spawn_file_actions_t actions;
    spawn_actions() { posix_spawn_file_actions_init(&actions); }
    ~spawn_actions() { posix_spawn_file_actions_destroy(&actions); }
};

// Reads everything from `fd` until its end into `text`.
void read_all(int fd, std::string& text) {
    char buffer[4096];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) return;
    }
}

}  // namespace

program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const program_options& options) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    program_result result;
    std::fflush(nullptr);
    spawn_actions files;
    int output[2] = {-1, -1};
    if (options.output) {
        if (pipe2(output, O_CLOEXEC) != 0) {
            result.error = std::strerror(errno);
            return result;
        }
        posix_spawn_file_actions_adddup2(&files.actions, output[1], STDOUT_FILENO);
    }
    // The lock's descriptor is made inheritable for the moment of the spawn.
    const int lock = options.lock ? static_cast<int>(options.lock->handle()) : -1;
    if (lock >= 0) fcntl(lock, F_SETFD, 0);

    // The interrupts wait until the program's id is known, so that they
    // always end it; the program starts with the signal mask as it was.
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int sig : interrupts) sigaddset(&blocked, sig);
    sigprocmask(SIG_BLOCK, &blocked, &before);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &before);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    int error = posix_spawnp(&pid, program.c_str(), &files.actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error == 0) running_program = pid;
    sigprocmask(SIG_SETMASK, &before, nullptr);

    if (lock >= 0) fcntl(lock, F_SETFD, FD_CLOEXEC);
    if (output[1] >= 0) close(output[1]);
    if (error != 0) {
        if (output[0] >= 0) close(output[0]);
        result.error = std::strerror(error);
        return result;
    }
    result.started = true;
    if (output[0] >= 0) {
        read_all(output[0], *options.output);
        close(output[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            running_program = 0;
            return result;
        }
    }
    running_program = 0;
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

std::string input_terminal_name() {
    if (!isatty(STDIN_FILENO)) return {};
    const char* name = ttyname(STDIN_FILENO);
    return name ? name : "";
}

bool set_environment(const std::string& name, const std::string& value) {
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool replaceable_or_absent(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
    return !S_ISDIR(st.st_mode) && access(path.c_str(), W_OK) == 0;
}

std::FILE* create_file_beside(const std::string& path, std::string& created_path) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path target(path);
    struct stat existing;
    bool copy_mode = stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".quillmar-";
    prefix += std::to_string(getpid());
    prefix += '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = prefix;
        leaf += std::to_string(serial++);
        std::filesystem::path name = target;
        name.replace_filename(leaf);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        created_path = name.string();
        if (copy_mode) (void)fchmod(fd, existing.st_mode & 07777);
        std::FILE* file = fdopen(fd, "w");
        if (file == nullptr) {
            close(fd);
            unlink(created_path.c_str());
        }
        return file;
    }
    return nullptr;
}

directory_made create_private_directory(const std::filesystem::path& path) {
    if (mkdir(path.c_str(), 0700) == 0) return directory_made::made;
    return errno == EEXIST ? directory_made::exists : directory_made::failed;
}

void prepare_buffer(void* data, std::size_t size) {
    // A small buffer takes a few page faults, fewer than a system call costs.
    if (size < 64 * 1024) return;
    auto whole_pages = [&](std::uintptr_t page, int advice) {
        std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
        std::uintptr_t first = (start + page - 1) & ~(page - 1);
        std::uintptr_t last = (start + size) & ~(page - 1);
        if (first < last) (void)madvise(reinterpret_cast<void*>(first), last - first, advice);
    };
#ifdef MADV_HUGEPAGE
    whole_pages(2 * 1024 * 1024, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    whole_pages(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#endif
}

std::FILE* create_new_file(const std::string& path) {
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Something stands under the name: a directory stays; anything else
        // goes, itself, never what it leads to; then once more.
        struct stat existing;
        if (lstat(path.c_str(), &existing) == 0) {
            if (S_ISDIR(existing.st_mode)) return nullptr;
            if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
        }
        fd = open(path.c_str(), flags, 0666);
    }
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) close(fd);
    return file;
}

namespace {

open_file_info describe(const struct stat& st) {
    open_file_info info;
    info.is_directory = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) info.size = static_cast<std::uintmax_t>(st.st_size);
    return info;
}

}  // namespace

readable_file open_for_reading(const std::string& path, file_rule rule) {
    struct stat st;
    if (rule == file_rule::any) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (file == nullptr) return {};
        return {file, fstat(fileno(file), &st) == 0 ? describe(st) : open_file_info{}};
    }
    // Non-blocking, so that opening a FIFO does not wait for a writer; the
    // flag is cleared once the file is known to be a regular one.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (rule == file_rule::regular_not_link) flags |= O_NOFOLLOW;
    int fd = open(path.c_str(), flags);
    if (fd < 0) return {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = regular ? errno : 0; // not a regular file: no system error to give
        close(fd);
        errno = error;
        return {};
    }
    std::FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        close(fd);
        return {};
    }
    // Read in pieces as large as the file: a buffer of the C library's own
    // would only copy, and cost a look at the file to size it.
    (void)setvbuf(file, nullptr, _IONBF, 0);
    return {file, describe(st)};
}

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

void binary_standard_input() {}

bool flush_to_disk(std::FILE* file) {
    while (fsync(fileno(file)) != 0)
        if (errno != EINTR) return false;
    return true;
}

void flush_directory_of(const std::string& path) {
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (dir.empty()) dir = ".";
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Some file systems cannot flush a directory (EINVAL); the rename stands.
    while (fsync(fd) != 0 && errno == EINTR) {
    }
    close(fd);
}

bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }

file_lock::file_lock(const std::string& path, const std::function<void()>& while_waiting) {
    // Never through a link (a dangling one would create a file elsewhere),
    // and never waiting for a FIFO's writer.
    constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // flock needs no write access: a lock file that another user made,
        // or one in a directory that is read-only now, locks as well.
        fd = open(path.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == ENOENT) state_ = state::cannot_create;
    }
    constexpr const char* not_plain = "it must be a regular file (not a link) this user may read or create";
    if (fd < 0) {
        error_ = errno == ELOOP ? not_plain : std::strerror(errno);
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = not_plain;
        close(fd);
        return;
    }
    // A few tries without waiting, for two seconds; then one wait that says so.
    bool locked = false;
    for (int tries = 0; tries < 100 && !locked; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) locked = true;
        else if (errno == EWOULDBLOCK) pause_ms(20);
        else if (errno != EINTR) break;
    }
    if (!locked && errno == EWOULDBLOCK && while_waiting) while_waiting();
    while (!locked && flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            error_ = std::strerror(errno);
            close(fd);
            return;
        }
    }
    handle_ = fd;
    state_ = state::held;
}

std::filesystem::path program_file() {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : file;
}

file_lock::~file_lock() {
    // Closing the only descriptor of the open file releases the lock.
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

}  // namespace quillmar::platform
