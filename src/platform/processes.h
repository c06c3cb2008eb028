// This process and the programs it starts: its arguments and set-up,
// starting a program and waiting for it, the environment it passes on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::platform {

// The arguments after the program's name. POSIX: argv as given. Windows: the
// command line as UTF-16, split by the C runtime's rules (as argv is) and
// turned into UTF-8; argv itself, in the ANSI code page, would have lost every
// character outside it. Every program's main begins with it.
std::vector<std::string> program_arguments(int argc, char** argv);

// Process set-up before the run. POSIX: a write past a file size limit fails
// with an error the run reports, instead of ending the process half-way; and
// an interrupt (SIGINT, SIGTERM, SIGHUP, unless ignored from the start) ends
// the program run_program is running and waits for it, and removes every
// temporary file still open (see temporary.h), before it ends the process
// by the signal. Windows: files and standard output are in text mode.
void prepare_process();

// Why a program was not started: the system's error, or a rule of this
// side. The words are the caller's (report::not_started).
enum class start_refusal {
    system,    // the system's error: `error` holds its words
    not_found, // Windows: no such program; `error` names the file looked for
    not_exe,   // Windows: only .exe programs are started
    no_job,    // Windows: no job object could be made to end it with this process
    no_inputs, // Windows: a program opens no inherited handle by a name (see fed_input)
};

// How a program run went: whether it started (and if not, why), and how it
// ended.
struct program_result {
    bool started = false;
    start_refusal refused = start_refusal::system;
    std::string error;   // see start_refusal
    bool exited = false; // it ended by itself, with exit_status
    int exit_status = -1;
    int signal = 0; // POSIX: the signal that ended it

    // The exit status, or -1 when the program did not start or did not end
    // by itself.
    int status() const { return exited ? exit_status : -1; }
};

class file_lock;

// A text a program reads through a pipe of its own rather than a file, so
// that no name another user could change lies between this process and the
// program: the pipe's reading end is the program's descriptor `descriptor`
// (3 or above), which it opens by input_name(descriptor).
struct fed_input {
    int descriptor;
    std::string_view text;
};

// The name a program opens its descriptor `descriptor` by: POSIX:
// "/dev/fd/N". Empty on Windows, where a program opens no inherited handle
// by a name, and run_program refuses inputs.
std::string input_name(int descriptor);

// What a program is given besides its arguments and the standard streams.
struct program_options {
    // A held lock that the program inherits, so that it stays held until the
    // program has ended too, even when this process is killed first (POSIX:
    // the program inherits the locked descriptor; Windows, where a lock
    // cannot be inherited: the program is ended with this process).
    const file_lock* lock = nullptr;
    // Where the program's standard output goes instead of this process's
    // own: a pipe, read as text in the platform's text mode, so that no
    // file name is involved. POSIX reads it until every writer has closed
    // it; Windows until then or until the program has ended, so that a
    // program it started and that kept the pipe does not hold the read up.
    std::string* output = nullptr;
    // Where the program's standard error goes instead of this process's
    // own: a pipe of its own, read as `output` is, at the same time.
    std::string* errors = nullptr;
    // Texts the program reads through pipes (see fed_input), written while
    // its output is read. A program that ends or closes one before reading
    // all of it leaves the rest unwritten, and this process goes on.
    std::vector<fed_input> inputs;
    // The name the program is started under (its argv[0]), when it is not
    // the path it is run from.
    std::string shown_name;
};

// The file that `program` names: itself when it has a directory, else the
// first of that name in PATH's directories named from the root (never the
// working directory, nor one named relative to it); nothing when there is none.
// On Windows, the program run_program would start.
std::optional<std::string> locate_program(const std::string& program);

// Starts `program` with `args` directly, never through a shell, sharing the
// console, environment and working directory, and waits for it to end. A
// program named without a directory is looked for as locate_program looks:
// in PATH's directories named from the root, never in the working
// directory. On Windows only an .exe is started: a batch file would run
// through cmd.exe. While it runs, SIGINT, SIGTERM and SIGHUP to this process (where
// prepare_process has set that up) end it first: SIGTERM, then SIGKILL after
// five seconds, and wait for it. On Windows a program is ended with the
// process that started it, however that ends.
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const program_options& options = {});

// Files this process inherited (other than the standard streams) are not
// passed on to the programs it starts, such as a lock its caller holds.
// Windows passes on no handle that was not made inheritable: nothing to do.
void pass_on_no_inherited_files();

// The value of the environment variable `name` (UTF-8), when it is set.
std::optional<std::string> environment_value(const std::string& name);

// Where GnuPG keeps its home when GNUPGHOME does not say: POSIX: .gnupg in
// the home directory (home_directory, names.h); Windows: %APPDATA%\gnupg.
// Empty when neither can be told.
std::string usual_gnupg_home();

// Whether GnuPG comes from Gpg4win, as on Windows, rather than from the
// system's packages.
bool gnupg_from_gpg4win();

// Sets an environment variable of this process, which the programs it starts
// inherit. False when it cannot be set.
bool set_environment(const std::string& name, const std::string& value);

// The file of the running program, or an empty path where the system does
// not tell. POSIX: /proc/self/exe where there is one; Windows:
// GetModuleFileName.
std::filesystem::path program_file();

// One argument quoted for a Windows command line, so that the program's
// start-up code splits it back into exactly `arg`.
std::string quote_windows_argument(std::string_view arg);

}  // namespace quillmar::platform
