#include "common/text_file.h"

#include <filesystem>
#include <system_error>

namespace quillmar {

read_status read_text_file(const std::string& path, std::string& text) {
    text.clear();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return read_status::cannot_open;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return read_status::cannot_open;

    // One buffer sized from the file's length: one allocation and one read
    // call for a regular file. In text mode fewer bytes may arrive than the
    // file holds, and a file that grows is read to its new end.
    std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::size_t chunk = ec ? 64 * 1024 : static_cast<std::size_t>(size) + 1;
    for (;;) {
        std::size_t old = text.size();
        text.resize(old + chunk);
        std::size_t got = std::fread(text.data() + old, 1, chunk, file);
        text.resize(old + got);
        if (got < chunk) break;
        chunk = text.size();
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? read_status::read_error : read_status::ok;
}

}  // namespace quillmar
