// The floor of a small run: a process that starts the signer with the
// arguments a run gives it and waits for it, and, with --flushed-write, then
// writes BYTES bytes to a new file PATH and flushes it to the disk as a run
// does with the signed article: fsync of the file, then of its directory.
//   spawn_only PROGRAM USERID [--flushed-write PATH BYTES]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

int start_and_wait(char* program, char* user_id) {
    char u[] = "-u", verbose[] = "+verbose=0", sa[] = "-sa", input[] = "pgp.tmp";
    char* args[] = {program, u, user_id, verbose, sa, input, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, args, environ) != 0) return 1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

bool sync_path(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

bool flushed_write(const std::string& path, std::size_t bytes) {
    const std::string text(bytes, 'x');
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    bool ok = fsync(fd) == 0;
    if (close(fd) != 0 || !ok) return false;
    std::size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return sync_path(directory, O_RDONLY | O_DIRECTORY);
}

}  // namespace

int main(int argc, char** argv) {
    bool flush = argc == 6 && std::strcmp(argv[3], "--flushed-write") == 0;
    if (argc != 3 && !flush) return 2;
    int status = start_and_wait(argv[1], argv[2]);
    if (status != 0 || !flush) return status;
    char* end = nullptr;
    unsigned long long bytes = std::strtoull(argv[5], &end, 10);
    if (*argv[5] == '\0' || *end != '\0') return 2;
    return flushed_write(argv[4], static_cast<std::size_t>(bytes)) ? 0 : 1;
}
