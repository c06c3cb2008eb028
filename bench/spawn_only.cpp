// The floor of a run's start-up: a process that starts the signer with the
// arguments a run gives it and waits for it, doing nothing else.
//   spawn_only PROGRAM USERID
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    char u[] = "-u", verbose[] = "+verbose=0", sa[] = "-sa", input[] = "pgp.tmp";
    char* args[] = {argv[1], u, argv[2], verbose, sa, input, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, argv[1], nullptr, nullptr, args, environ) != 0) return 1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
