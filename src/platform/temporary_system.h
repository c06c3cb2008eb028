// What the system does for temporary.cpp, in temporary_posix.cpp and
// temporary_windows.cpp (the entries an interrupt removes: in
// interrupt_posix.cpp); nothing else includes this.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace quillmar::platform {

struct interrupt_entry;

// What begins a temporary file's name: "." (hidden) on POSIX, "~" on
// Windows; and the number of this process, which goes into it.
extern const char temporary_mark;
unsigned long process_number();

// Creates the file `name` exclusively, empty and open for writing in text
// mode, with the access mode of `target` where that is a regular file and
// the system has modes; nullptr with errno set when it cannot (EEXIST:
// the name is taken).
std::FILE* create_new_file(const std::string& name, const std::string& target);

enum class directory_made { made, exists, failed };
// Creates the directory `path`, that only this user may use.
directory_made create_private_directory(const std::filesystem::path& path);

// Puts `path` among the files that an interrupt removes (see
// prepare_process), and takes it out again. Any number may be there at
// once. Windows removes nothing on an interrupt: a null entry.
interrupt_entry* remove_on_interrupt(const std::string& path);
void keep_on_interrupt(interrupt_entry* entry);

}  // namespace quillmar::platform
