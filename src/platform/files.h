// Opening, reading, replacing and deleting files where the platforms
// differ: opening without following a link or waiting for a FIFO's writer,
// making a file new, flushing it to the disk. Names are UTF-8 (see names.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace quillmar::platform {

// Opens the file at `path` as std::fopen does, with fopen's mode.
std::FILE* open_file(const std::string& path, const char* mode);

enum class delete_result { deleted, absent, failed };
delete_result delete_file(const std::string& path);

// 0 when `path` does not exist, or is not a directory and may be written
// by this process: a file may be put in its place. Else why not, as an
// errno value: EISDIR for a directory.
int replace_refusal(const std::string& path);

// True when `path` names an entry of another user's in a directory with
// the sticky bit that is not this user's either: there only the entry's
// owner may rename anything over it, so a file cannot take its place.
// Windows has no such directories: always false there.
bool others_entry_in_sticky_directory(const std::string& path);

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

// What an open file is, from its handle, without looking its name up again:
// a directory, or a file whose length in bytes is known when it is a regular
// file.
struct open_file_info {
    bool is_directory = false;
    std::optional<std::uintmax_t> size;
};

// A file open for reading in text mode, and what it is.
struct readable_file {
    std::FILE* file = nullptr;
    open_file_info info;
};

// Opens `path` for reading. `file` is nullptr, with errno telling why (0
// when the system reported no failure), when it cannot be opened or is not
// what `rule` asks. Opening never waits for a writer: a FIFO is refused at
// once under the two regular rules. Under those rules the stream has no
// buffer of its own: it is meant to be read in large pieces.
readable_file open_for_reading(const std::string& path, file_rule rule);

// Whether this process may make files in the directory `dir`. POSIX:
// faccessat(W_OK | X_OK, AT_EACCESS); Windows: opening it for FILE_ADD_FILE.
enum class directory_access { writable, missing, not_directory, denied };
directory_access may_add_files(const std::string& dir);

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

// Has standard input read in binary mode: on Windows a CR LF pair and a
// Ctrl-Z byte then arrive as they were sent. POSIX has no other mode.
void binary_standard_input();

}  // namespace quillmar::platform
