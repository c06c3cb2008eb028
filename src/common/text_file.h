// Whole-file reading and checked writing of text files. Files are opened in
// the platform's text mode, so on Windows a CR LF pair reads as one line
// feed, a Ctrl-Z byte ends the file, and every line feed is written as CR LF.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/files.h"

namespace quillmar {

enum class read_status { ok, cannot_open, read_error };

// A file's text as read, and what reading it came to.
// cannot_open: the file does not exist, cannot be opened, is a directory,
// or is not what the rule asks (see platform::open_for_reading).
// read_error: reading stopped at an error; `text` holds what was read.
// On either, `error` is the errno of the call that failed (EISDIR for a
// directory; 0 when the file was refused without a system error).
struct file_text {
    std::string text;
    read_status status = read_status::ok;
    int error = 0;
    bool ok() const { return status == read_status::ok; }
};

// Reads the whole file at `path` in one buffer.
file_text read_text_file(const std::string& path, platform::file_rule rule = platform::file_rule::any);

// Reads the whole of `opened` in one buffer and closes it. When it was not
// opened (its file is nullptr), cannot_open with `open_error`, the errno of
// the failed opening.
file_text read_opened_file(const platform::readable_file& opened, int open_error);

// The most bytes of one article that quillmar-verify, quillmar-control and
// quillmar-post read (256 MiB: far above any article a news server takes,
// and above what quillmar signs in its benchmark); their manual pages state
// it.
inline constexpr std::size_t input_limit = std::size_t{256} << 20;

// A file or standard input read whole by a program that checks articles.
// `reason` says why it could not be read (empty when it was), to follow
// "NAME: ": the system's words, "it is a directory", "it is not a regular
// file", that it holds more than the limit, or that memory ran out.
struct input_text {
    std::string text;
    std::string reason;
    bool ok() const { return reason.empty(); }
};

// Reads standard input for "-", else the regular file `name` (a device, a
// FIFO or a socket is refused at once, never waited on), up to `limit`
// bytes: more is refused, and so is a file the system says is larger,
// before anything is read.
input_text read_input(const std::string& name, std::size_t limit = input_limit);

// Writes `text` to the file at `path` (created, or emptied when it exists).
// True when every byte was written and the file closed.
bool write_text_file(const std::string& path, std::string_view text);

// A text file opened for writing whose every write is checked: after the
// first failure nothing more is written and `ok()` stays false.
class text_writer {
public:
    text_writer() = default;
    // The writer's own buffer, set before anything is written: to size one
    // of its own the C library would look the file up first.
    explicit text_writer(std::FILE* file)
        : file_(file), buffer_(file ? new char[buffer_size] : nullptr), ok_(file != nullptr) {
        if (file_) std::setvbuf(file_, buffer_.get(), _IOFBF, buffer_size);
    }
    text_writer(const text_writer&) = delete;
    text_writer& operator=(const text_writer&) = delete;
    // Taking another writer's file closes this one's first.
    text_writer& operator=(text_writer&& other) noexcept {
        if (this != &other) {
            close();
            file_ = std::exchange(other.file_, nullptr);
            buffer_ = std::move(other.buffer_);
            ok_ = other.ok_;
        }
        return *this;
    }
    ~text_writer() { close(); }

    bool is_open() const { return file_ != nullptr; }
    bool ok() const { return ok_; }

    text_writer& write(std::string_view text) {
        if (ok_ && !text.empty() &&
            std::fwrite(text.data(), 1, text.size(), file_) != text.size())
            ok_ = false;
        return *this;
    }

    // Flushes what was written to the disk (see platform::flush_to_disk);
    // false, and ok() false, when that fails.
    bool flush_to_disk();

    // Flushes and closes the file; true when every write, the flush and the
    // close succeeded.
    bool close() {
        if (file_ == nullptr) return ok_;
        if (std::fflush(file_) != 0) ok_ = false;
        if (std::fclose(file_) != 0) ok_ = false;
        file_ = nullptr;
        return ok_;
    }

private:
    static constexpr std::size_t buffer_size = 8192;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_; // outlives the stream: close() comes first
    bool ok_ = false;
};

}  // namespace quillmar
