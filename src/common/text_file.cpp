#include "common/text_file.h"

#include <cerrno>

#include "platform/memory.h"

namespace quillmar {

file_text read_text_file(const std::string& path, platform::file_rule rule) {
    errno = 0;
    const platform::readable_file opened = platform::open_for_reading(path, rule);
    return read_opened_file(opened, errno);
}

file_text read_opened_file(const platform::readable_file& opened, int open_error) {
    file_text read;
    std::string& text = read.text;
    std::FILE* file = opened.file;
    if (file == nullptr) return {{}, read_status::cannot_open, open_error};
    const platform::open_file_info& info = opened.info;
    if (info.is_directory) {
        std::fclose(file);
        return {{}, read_status::cannot_open, EISDIR};
    }

    // One buffer sized from the file's length: one allocation and one read
    // call for a regular file. In text mode fewer bytes may arrive than the
    // file holds, and a file that grows is read to its new end. The buffer is
    // reserved and readied before it is first written: one page fault per
    // small page is most of the cost of reading a large article (see
    // bench/README.md).
    std::size_t chunk = info.size ? static_cast<std::size_t>(*info.size) + 1 : 64 * 1024;
    for (;;) {
        std::size_t old = text.size();
        if (text.capacity() < old + chunk) {
            text.reserve(old + chunk);
            platform::prepare_buffer(text.data(), text.capacity());
        }
        text.resize(old + chunk);
        std::size_t got = std::fread(text.data() + old, 1, chunk, file);
        text.resize(old + got);
        if (got < chunk) break;
        chunk = text.size();
    }
    if (std::ferror(file) != 0) {
        read.status = read_status::read_error;
        read.error = errno;
    }
    std::fclose(file);
    return read;
}

bool text_writer::flush_to_disk() {
    if (file_ == nullptr) return ok_;
    if (ok_ && (std::fflush(file_) != 0 || !platform::flush_to_disk(file_))) ok_ = false;
    return ok_;
}

bool write_text_file(const std::string& path, std::string_view text) {
    text_writer out(platform::open_file(path, "w"));
    out.write(text);
    return out.close();
}

}  // namespace quillmar
