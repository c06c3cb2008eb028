// What differs between POSIX and Windows: starting a program, deleting and
// replacing files, creating a new file beside another. Everything else uses
// the standard library, whose text mode already follows each platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::platform {

// Starts `program` with `args` directly, never through a shell, sharing the
// console, environment and working directory, and waits for it to end. A
// program named without a directory is looked for as the platform looks for
// programs. Returns its exit status, or -1 when it could not be started.
int run_program(const std::string& program, const std::vector<std::string>& args);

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

// Process set-up before the run: a write past a file size limit fails with an
// error the run reports, instead of ending the process half-way.
void prepare_process();

}  // namespace quillmar::platform
