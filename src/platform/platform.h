// What differs between POSIX and Windows: starting a program, deleting and
// replacing files, creating a new file beside another. Everything else uses
// the standard library, whose text mode already follows each platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

// Starts `program` with `args` directly, never through a shell, sharing the
// console, environment and working directory, and waits for it to end. A
// program named without a directory is looked for as the platform looks for
// programs. On Windows only an .exe is started: a batch file would run through
// cmd.exe.
program_result run_program(const std::string& program, const std::vector<std::string>& args);

enum class delete_result { deleted, absent, failed };
delete_result delete_file(const std::string& path);

// True when `path` does not exist or may be written by this process.
bool writable_or_absent(const std::string& path);

// Creates a new, empty file in the directory of `path`, under a name no other
// file has, open for writing in text mode. Where `path` exists its access
// mode is copied. Returns nullptr when the file cannot be created.
std::FILE* create_file_beside(const std::string& path, std::string& created_path);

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
// empty when it does not exist and left in place afterwards. The constructor
// waits while another process holds the lock; it is released when the object
// is destroyed, and by the system when the process ends however it ends, so
// no lock outlives its holder. Programs that the holder starts do not
// inherit it. POSIX: flock; Windows: LockFileEx.
class file_lock {
public:
    enum class state {
        held,
        cannot_create, // the file does not exist and its directory does not let it be made
        failed,        // anything else: the lock is not held
    };

    explicit file_lock(const std::string& path);
    ~file_lock();
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

    state status() const { return state_; }
    // Why the lock is not held, in the system's words ("" while it is held).
    const std::string& error() const { return error_; }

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
// an interrupt (SIGINT, SIGTERM, SIGHUP, unless ignored from the start)
// removes the file named by remove_if_interrupted before it ends the process.
// Windows: files and standard output are in text mode.
void prepare_process();

// Names the temporary file being written, to be removed if the process is
// interrupted before it is renamed or deleted; keep_if_interrupted forgets
// it. A path too long to keep is not removed. On Windows the file is open
// without delete sharing while it is written, so nothing is removed there.
void remove_if_interrupted(const std::string& path);
void keep_if_interrupted();

}  // namespace quillmar::platform
