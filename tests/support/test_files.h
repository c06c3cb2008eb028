// What the tests do with files: read one whole, make one with the
// permissions a test needs, and write a text with the line ends a file
// edited on Windows has.
#pragma once

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>
#include <string_view>

namespace test_support {

// The whole file at `path`, byte for byte; with `mode` std::ios::in, read in
// text mode, as a file written in text mode was written. Empty when it cannot
// be read.
inline std::string read_file(const std::filesystem::path& path, std::ios::openmode mode = std::ios::binary) {
    std::ifstream in(path, mode | std::ios::in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `text` to the file at `path`, made with the permissions `mode`
// (a short script unless another text is given).
inline void make_file(const std::filesystem::path& path, std::filesystem::perms mode,
                      const std::string& text = "#!/bin/sh\n") {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, mode);
}

// `text` with every line feed written as CR LF.
inline std::string crlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace test_support
