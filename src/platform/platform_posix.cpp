#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"

extern char** environ;

namespace quillmar::platform {

namespace {

// What the interrupt handler removes. The handler may only read these and
// call async-signal-safe functions.
char interrupted_path[4096];
volatile std::sig_atomic_t remove_on_interrupt = 0;

void on_interrupt(int sig) {
    if (remove_on_interrupt) unlink(interrupted_path);
    // End the process as the signal would have: it is delivered again, with
    // its default action, when the handler returns.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void prepare_process() {
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            sigaction(sig, &action, nullptr);
    }
}

void remove_if_interrupted(const std::string& path) {
    remove_on_interrupt = 0;
    if (path.size() >= sizeof interrupted_path) return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(interrupted_path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    remove_on_interrupt = 1;
}

void keep_if_interrupted() { remove_on_interrupt = 0; }

program_result run_program(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    program_result result;
    std::fflush(nullptr);
    pid_t pid;
    if (int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        error != 0) {
        result.error = std::strerror(error);
        return result;
    }
    result.started = true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string input_terminal_name() {
    if (!isatty(STDIN_FILENO)) return {};
    const char* name = ttyname(STDIN_FILENO);
    return name ? name : "";
}

bool set_environment(const std::string& name, const std::string& value) {
    return setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool writable_or_absent(const std::string& path) {
    return access(path.c_str(), W_OK) == 0 || errno == ENOENT;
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

open_file_info describe_open_file(std::FILE* file) {
    open_file_info info;
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return info;
    info.is_directory = S_ISDIR(st.st_mode);
    if (S_ISREG(st.st_mode)) info.size = static_cast<std::uintmax_t>(st.st_size);
    return info;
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

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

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

file_lock::file_lock(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        // flock needs no write access: a lock file that another user made,
        // or one in a directory that is read-only now, locks as well.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == ENOENT) state_ = state::cannot_create;
    }
    if (fd < 0) {
        error_ = std::strerror(errno);
        return;
    }
    while (flock(fd, LOCK_EX) != 0) {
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
