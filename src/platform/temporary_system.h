// What the system does for temporary.cpp, in temporary_posix.cpp and
// temporary_windows.cpp (the entries an interrupt removes: in
// interrupt_posix.cpp); nothing else includes this.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace quillmar::platform {

struct interrupt_entry;

// Creates a new, empty file in the directory of `target` as temporary_file
// describes it, and names it in `created`; nullptr when it cannot be made.
std::FILE* create_file_beside(const std::string& target, std::string& created);

enum class directory_made { made, exists, failed };
// Creates the directory `path`, that only this user may use.
directory_made create_private_directory(const std::filesystem::path& path);

// Puts `path` among the files that an interrupt removes (see
// prepare_process), and takes it out again. Any number may be there at
// once. Windows removes nothing on an interrupt: a null entry.
interrupt_entry* remove_on_interrupt(const std::string& path);
void keep_on_interrupt(interrupt_entry* entry);

}  // namespace quillmar::platform
