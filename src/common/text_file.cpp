#include "common/text_file.h"

#include <cerrno>

#include "platform/memory.h"

namespace quillmar {

read_outcome read_text_file(const std::string& path, std::string& text, platform::file_rule rule) {
    text.clear();
    errno = 0;
    std::FILE* file = platform::open_for_reading(path, rule);
    if (file == nullptr) return {read_status::cannot_open, errno};
    platform::open_file_info info = platform::describe_open_file(file);
    if (info.is_directory) {
        std::fclose(file);
        errno = EISDIR;
        return {read_status::cannot_open, EISDIR};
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
    bool failed = std::ferror(file) != 0;
    int error = errno;
    std::fclose(file);
    errno = error;
    if (failed) return {read_status::read_error, error};
    return {};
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
