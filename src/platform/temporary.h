// Temporary files and directories: the one way every program and test here
// makes a file or a directory under a new name that it removes again. Each
// object owns what it made and removes it when destroyed, unless told to
// keep it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillmar::platform {

struct interrupt_entry;

// A new, empty file in the directory of a target path, under a name that no
// other entry has (POSIX: ".TARGET.quillmar-PID-N", hidden; Windows:
// "~TARGET.quillmar-PID-N"), created exclusively and open for writing in
// text mode. Where the target is a regular file its access mode is copied.
// Until the file is kept or removed, SIGINT, SIGTERM and SIGHUP remove it
// before they end the process (where prepare_process has set that up),
// whatever other temporary files are open at the same time. On Windows the
// file is open without delete sharing while it is written, so an interrupt
// removes nothing there.
class temporary_file {
public:
    explicit temporary_file(const std::string& target);
    // Removes the file unless it was kept.
    ~temporary_file();
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;

    // False when the file could not be created, and once it is kept or
    // removed.
    bool is_open() const { return !path_.empty(); }
    // Why it could not be created, as an errno value; 0 when it was.
    int error() const { return error_; }
    // The file's name. Write it through its stream, never by opening it
    // again by name: the name could lead elsewhere by then.
    const std::string& path() const { return path_; }
    // The stream, which the caller closes from then on (before remove() on
    // Windows); nullptr when the file could not be created or the stream
    // was taken.
    std::FILE* take_stream();

    // Removes the file and forgets it. Both close the stream unless it was
    // taken.
    void remove();
    // Forgets the file without removing it, once it has been renamed to the
    // name it is for.
    void keep();

private:
    std::string path_;
    std::FILE* stream_ = nullptr;
    interrupt_entry* on_interrupt_ = nullptr;
    int error_ = 0;
};

// A new directory that only this user may use (POSIX: mode 700), in
// `parent` (the system's temporary directory when empty), named `prefix`
// followed by a unique ending. It is removed with everything in it when the
// object is destroyed; not by an interrupt.
class temporary_directory {
public:
    explicit temporary_directory(const std::string& prefix, const std::filesystem::path& parent = {});
    ~temporary_directory();
    temporary_directory(const temporary_directory&) = delete;
    temporary_directory& operator=(const temporary_directory&) = delete;

    // False when no directory could be made.
    bool made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // The name of the entry `name` in it, as the programs pass names on.
    std::string operator/(std::string_view name) const;

private:
    std::filesystem::path path_;
};

}  // namespace quillmar::platform
