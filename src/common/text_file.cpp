#include "common/text_file.h"

#include <cerrno>
#include <new>

#include "common/messages.h"
#include "common/report.h"
#include "platform/memory.h"

namespace quillmar {

namespace {

// Reads `file` to its end into `read.text`, in one buffer first sized from
// the file's length when that is known, and stops once more than `limit`
// bytes have come: true when it ended within the limit.
bool read_within(std::FILE* file, const platform::open_file_info& info, std::size_t limit, file_text& read) {
    std::string& text = read.text;
    // One buffer sized from the file's length: one allocation and one read
    // call for a regular file. In text mode fewer bytes may arrive than the
    // file holds, and a file that grows is read to its new end. The buffer is
    // reserved and readied before it is first written: one page fault per
    // small page is most of the cost of reading a large article (see
    // bench/README.md).
    std::size_t chunk = info.size && *info.size < limit ? static_cast<std::size_t>(*info.size) + 1 : 64 * 1024;
    for (;;) {
        std::size_t old = text.size();
        if (limit - old < chunk) chunk = limit - old + 1; // one byte past the limit tells
        if (text.capacity() < old + chunk) {
            text.reserve(old + chunk);
            platform::prepare_buffer(text.data(), text.capacity());
        }
        text.resize(old + chunk);
        std::size_t got = std::fread(text.data() + old, 1, chunk, file);
        text.resize(old + got);
        if (text.size() > limit) return false;
        if (got < chunk) break;
        chunk = text.size();
    }
    if (std::ferror(file) != 0) {
        read.status = read_status::read_error;
        read.error = errno;
    }
    return true;
}

std::string too_large(std::size_t limit) {
    return messages::fill(messages::input::too_large, {std::to_string(limit >> 20)});
}

}  // namespace

input_text read_input(const std::string& name, std::size_t limit) {
    try {
        file_text read;
        const bool standard = name == "-";
        if (standard) platform::binary_standard_input();
        errno = 0;
        const platform::readable_file opened =
            standard ? platform::readable_file{stdin, {}} : platform::open_for_reading(name, platform::file_rule::regular);
        if (opened.file == nullptr) return {{}, report::file_failure(name, errno)};
        const bool larger = opened.info.size && *opened.info.size > limit;
        const bool within = !larger && read_within(opened.file, opened.info, limit, read);
        if (!standard) std::fclose(opened.file);
        if (!within) return {{}, too_large(limit)};
        if (!read.ok()) return {{}, report::file_failure(standard ? "" : name, read.error)};
        return {std::move(read.text), {}};
    } catch (const std::bad_alloc&) {
        return {{}, std::string(messages::input::no_memory)};
    }
}

file_text read_text_file(const std::string& path, platform::file_rule rule) {
    errno = 0;
    const platform::readable_file opened = platform::open_for_reading(path, rule);
    return read_opened_file(opened, errno);
}

file_text read_opened_file(const platform::readable_file& opened, int open_error) {
    file_text read;
    std::FILE* file = opened.file;
    if (file == nullptr) return {{}, read_status::cannot_open, open_error};
    const platform::open_file_info& info = opened.info;
    if (info.is_directory) {
        std::fclose(file);
        return {{}, read_status::cannot_open, EISDIR};
    }

    read_within(file, info, static_cast<std::size_t>(-1), read);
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
