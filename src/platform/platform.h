// What differs between POSIX and Windows: starting a program, deleting and
// replacing files, creating a new file beside another. Everything else uses
// the standard library, whose text mode already follows each platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::platform {

// How a program run went: whether it started (and if not, why), and how it
// ended.
struct program_result {
    bool started = false;
    std::string error;   // why it did not start, in the system's words
    bool exited = false; // it ended by itself, with exit_status
    int exit_status = -1;
    int signal = 0; // POSIX: the signal that ended it

    // The exit status, or -1 when the program did not start or did not end
    // by itself.
    int status() const { return exited ? exit_status : -1; }
};

class file_lock;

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
};

// Starts `program` with `args` directly, never through a shell, sharing the
// console, environment and working directory, and waits for it to end. A
// program named without a directory is looked for as the platform looks for
// programs. On Windows only an .exe is started: a batch file would run through
// cmd.exe. While it runs, SIGINT, SIGTERM and SIGHUP to this process (where
// prepare_process has set that up) end it first: SIGTERM, then SIGKILL after
// five seconds, and wait for it. On Windows a program is ended with the
// process that started it, however that ends.
program_result run_program(const std::string& program, const std::vector<std::string>& args,
                           const program_options& options = {});

// Files this process inherited (other than the standard streams) are not
// passed on to the programs it starts, such as a lock its caller holds.
// Windows passes on no handle that was not made inheritable: nothing to do.
void pass_on_no_inherited_files();

enum class delete_result { deleted, absent, failed };
delete_result delete_file(const std::string& path);

// True when `path` does not exist or may be written by this process.
bool writable_or_absent(const std::string& path);

// Creates a new, empty file in the directory of `path`, under a name no other
// file has, open for writing in text mode. Where `path` exists its access
// mode is copied. Returns nullptr when the file cannot be created.
std::FILE* create_file_beside(const std::string& path, std::string& created_path);

// Makes `path` a new, empty file open for writing in text mode: an entry of
// that name that is not a directory is removed first, without following it
// (a link, a FIFO, a file with other names: only this name goes), and the
// file is then created exclusively, never through a link. nullptr when
// that fails, or when `path` is a directory.
std::FILE* create_new_file(const std::string& path);

// What a file must be to be opened for reading by open_for_reading.
enum class file_rule {
    any,              // whatever fopen opens
    regular,          // a regular file, or a link to one
    regular_not_link, // a regular file itself, not a link to one
};

// Opens `path` for reading in text mode, or returns nullptr when it cannot
// be opened or is not what `rule` asks. Opening never waits for a writer:
// a FIFO is refused at once under the two regular rules.
std::FILE* open_for_reading(const std::string& path, file_rule rule);

// Renames `from` to `to`, replacing the file at `to`.
bool replace_file(const std::string& from, const std::string& to);

// Has the system write what was written to `file` (already flushed from the
// C library's buffer) to the disk, and waits for it: fsync on POSIX,
// FlushFileBuffers on Windows. False when the system reports a failure.
bool flush_to_disk(std::FILE* file);

// POSIX: has the system write the directory that holds `path` to the disk,
// so that a rename into it survives a power cut. Windows keeps no separate
// directory data to flush; there it does nothing.
void flush_directory_of(const std::string& path);

// True when the two absolute, normalised paths name the same file as the
// platform compares names: byte for byte on POSIX, without letter case on
// Windows.
bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b);

// An exclusive lock of the operating system on the file at `path`, created
// empty when it does not exist and left in place afterwards. The file is
// opened without following a link and must be a regular file. The
// constructor waits while another process holds the lock, and calls
// `while_waiting` once when it has waited two seconds; the lock is released
// when the object is destroyed, and by the system when the process ends
// however it ends, so no lock outlives its holder. Only a program started
// with the lock in its program_options inherits it. POSIX: flock; Windows:
// LockFileEx.
class file_lock {
public:
    enum class state {
        held,
        cannot_create, // the file does not exist and its directory does not let it be made
        failed,        // anything else: the lock is not held
    };

    explicit file_lock(const std::string& path, const std::function<void()>& while_waiting = {});
    ~file_lock();
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

    state status() const { return state_; }
    // Why the lock is not held, in the system's words ("" while it is held).
    const std::string& error() const { return error_; }
    std::intptr_t handle() const { return handle_; }

private:
    std::intptr_t handle_ = -1; // a file descriptor, or a Windows HANDLE
    state state_ = state::failed;
    std::string error_;
};

// The file of the running program, or an empty path where the system does
// not tell. POSIX: /proc/self/exe where there is one; Windows:
// GetModuleFileName.
std::filesystem::path program_file();

// The name of the terminal on standard input, or "" when standard input is
// not a terminal (or the platform has no names for terminals).
std::string input_terminal_name();

// Sets an environment variable of this process, which the programs it starts
// inherit. False when it cannot be set.
bool set_environment(const std::string& name, const std::string& value);

// What an open file is, from its handle, without looking its name up again:
// a directory, or a file whose length in bytes is known when it is a regular
// file.
struct open_file_info {
    bool is_directory = false;
    std::optional<std::uintmax_t> size;
};
open_file_info describe_open_file(std::FILE* file);

// Readies the memory of a buffer that is about to be filled at once: where
// the system offers it, the memory is backed by large pages and its pages are
// set up in one call, instead of one page fault for every small page the
// first write touches. Only a hint: the buffer is used the same way whether
// the system follows it or not.
void prepare_buffer(void* data, std::size_t size);

// One argument quoted for a Windows command line, so that the program's
// start-up code splits it back into exactly `arg`.
std::string quote_windows_argument(std::string_view arg);

}  // namespace quillmar::platform

namespace quillmar::platform {

// Process set-up before the run. POSIX: a write past a file size limit fails
// with an error the run reports, instead of ending the process half-way; and
// an interrupt (SIGINT, SIGTERM, SIGHUP, unless ignored from the start) ends
// the program run_program is running and waits for it, and removes the file
// named by remove_if_interrupted, before it ends the process by the signal.
// Windows: files and standard output are in text mode.
void prepare_process();

// Names the temporary file being written, to be removed if the process is
// interrupted before it is renamed or deleted; keep_if_interrupted forgets
// it. A path too long to keep is not removed. On Windows the file is open
// without delete sharing while it is written, so nothing is removed there.
void remove_if_interrupted(const std::string& path);
void keep_if_interrupted();

}  // namespace quillmar::platform
