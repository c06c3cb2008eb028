// Names and text where they meet the system. Names and messages travel
// through the programs as UTF-8 on Windows (on POSIX as the bytes they
// are); the functions here and in the other platform headers turn them
// into the system's UTF-16 where they meet it, and nothing else converts
// them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmar::platform {

// `path` as the standard library's path, and a path back as a name.
std::filesystem::path file_path(const std::string& path);
std::string path_name(const std::filesystem::path& path);

// True when the two absolute, normalised paths name the same file as the
// platform compares names: byte for byte on POSIX, without letter case on
// Windows.
bool same_file_name(const std::filesystem::path& a, const std::filesystem::path& b);

// Text in the system's 8-bit encoding as UTF-8. Windows: from the ANSI code
// page; POSIX: the bytes as they stand.
std::string ansi_to_utf8(std::string_view text);

// The user's home directory, for every program alike: POSIX: HOME, else the
// user's entry in the password database (a job started with an empty
// environment has no HOME); Windows: %USERPROFILE%. Empty when neither tells.
std::string home_directory();

// The file of the user's passwords for servers, where curl and ftp look for
// it: .netrc in the home directory on POSIX, _netrc on Windows. Empty when
// the home is unknown.
std::string netrc_path();

}  // namespace quillmar::platform
