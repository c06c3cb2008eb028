/* The floor of a small run: the file work every run must do, and nothing
 * else. It reads quillmar.ini and the article, takes the working
 * directory's lock (quillmar.lock, made 0600), creates pgp.tmp exclusively
 * and writes the article to it, starts the signer with the arguments a run
 * gives it and waits, reads pgp.asc, writes OUTPUT durably (a new file
 * beside it, written, flushed, renamed over OUTPUT, then the directory
 * flushed) and deletes pgp.tmp and pgp.asc.
 *   required_work SIGNER USERID ARTICLE OUTPUT
 * Plain C and system calls, no checks beyond what each call reports: what
 * a run costs that cannot be made cheaper by writing it better. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/* The whole file at `path`, its size in *size; NULL where it cannot be read. */
static char* read_file(const char* path, size_t* size) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NULL;
    struct stat st;
    char* text = NULL;
    if (fstat(fd, &st) == 0 && (text = malloc((size_t)st.st_size + 1)) != NULL) {
        size_t done = 0;
        for (ssize_t n; done < (size_t)st.st_size; done += (size_t)n)
            if ((n = read(fd, text + done, (size_t)st.st_size - done)) <= 0) break;
        *size = done;
    }
    close(fd);
    return text;
}

static int write_all(int fd, const char* text, size_t size) {
    for (size_t done = 0; done < size;) {
        ssize_t n = write(fd, text + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        done += (size_t)n;
    }
    return 0;
}

static int run_signer(char* signer, char* user_id) {
    char u[] = "-u", verbose[] = "+verbose=0", sa[] = "-sa", input[] = "pgp.tmp";
    char* args[] = {signer, u, user_id, verbose, sa, input, NULL};
    pid_t pid;
    if (posix_spawnp(&pid, signer, NULL, NULL, args, environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const char* output = argv[4];
    size_t settings_size = 0, article_size = 0, armor_size = 0;
    char* settings = read_file("quillmar.ini", &settings_size);
    char* article = read_file(argv[3], &article_size);
    if (!settings || !article) return 1;

    int lock = open("quillmar.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) return 1;

    int input = open("pgp.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (input < 0 || write_all(input, article, article_size) != 0 || close(input) != 0) return 1;
    if (run_signer(argv[1], argv[2]) != 0) return 1;
    char* armor = read_file("pgp.asc", &armor_size);
    if (!armor) return 1;

    /* OUTPUT's directory, and a new file there. */
    const char* slash = strrchr(output, '/');
    char directory[4096], fresh[4200];
    if (slash) {
        snprintf(directory, sizeof directory, "%.*s", (int)(slash - output + 1), output);
    } else {
        strcpy(directory, ".");
    }
    snprintf(fresh, sizeof fresh, "%s.new", output);
    int out = open(fresh, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0 || write_all(out, article, article_size) != 0 || write_all(out, armor, armor_size) != 0 ||
        fsync(out) != 0 || close(out) != 0 || rename(fresh, output) != 0)
        return 1;
    int dir = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0 || close(dir) != 0) return 1;

    if (unlink("pgp.tmp") != 0 || unlink("pgp.asc") != 0) return 1;
    close(lock);
    free(settings);
    free(article);
    free(armor);
    return 0;
}
