// For the POSIX side of the platform layer alone: what an interrupt
// (SIGINT, SIGTERM, SIGHUP) acts on, which the programs run_program starts
// and the temporary files share. Defined in interrupt_posix.cpp; the
// temporary files' entries are declared in temporary_system.h.
#pragma once

#include <sys/types.h>

#include <csignal>

namespace quillmar::platform {

// The signals that count as an interrupt.
inline constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Has each interrupt signal that was not ignored from the start end the
// running program (see set_running_program), remove every temporary file
// still open, and then end this process by the signal.
void catch_interrupts();

// The program an interrupt ends first, and waits for: the one run_program
// waits for, or 0 when none. Set while the interrupts are blocked.
void set_running_program(pid_t pid);

// Sleeps for `ms` milliseconds; may be called from a signal handler.
void pause_ms(long ms);

}  // namespace quillmar::platform
