#include "platform/interrupt_posix.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/temporary_system.h"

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

}  // namespace

void pause_ms(long ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : interrupt_signals) sigaddset(&action.sa_mask, sig);
    for (int sig : interrupt_signals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            sigaction(sig, &action, nullptr);
    }
}

void set_running_program(pid_t pid) { running_program = pid; }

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

}  // namespace quillmar::platform
