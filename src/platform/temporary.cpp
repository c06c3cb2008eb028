#include "platform/temporary.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/names.h"
#include "platform/temporary_system.h"

namespace quillmar::platform {

namespace {

// Creates a new, empty file in the directory of `target` as temporary_file
// describes it, and names it in `created`; nullptr when it cannot be made.
std::FILE* create_file_beside(const std::string& target, std::string& created) {
    static std::atomic<unsigned> serial{0};
    std::filesystem::path name = file_path(target);
    std::string prefix(1, temporary_mark);
    prefix += path_name(name.filename());
    prefix += ".quillmar-";
    prefix += std::to_string(process_number());
    prefix += '-';
    for (int attempt = 0; attempt < 100; ++attempt) {
        name.replace_filename(file_path(prefix + std::to_string(serial++)));
        const std::string candidate = path_name(name);
        if (std::FILE* file = create_new_file(candidate, target)) {
            created = candidate;
            return file;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

}  // namespace

temporary_file::temporary_file(const std::string& target) {
    std::string created;
    stream_ = create_file_beside(target, created);
    if (stream_ == nullptr) {
        error_ = errno;
        return;
    }
    path_ = std::move(created);
    on_interrupt_ = remove_on_interrupt(path_);
}

temporary_file::~temporary_file() { remove(); }

std::FILE* temporary_file::take_stream() { return std::exchange(stream_, nullptr); }

void temporary_file::remove() {
    if (stream_ != nullptr) std::fclose(std::exchange(stream_, nullptr));
    if (path_.empty()) return;
    // Deleted before keep() takes it off the interrupt list, so an interrupt in between still
    // finds it there.
    delete_file(path_);
    keep();
}

void temporary_file::keep() {
    if (stream_ != nullptr) std::fclose(std::exchange(stream_, nullptr));
    keep_on_interrupt(std::exchange(on_interrupt_, nullptr));
    path_.clear();
}

temporary_directory::temporary_directory(const std::string& prefix, const std::filesystem::path& parent) {
    std::error_code ec;
    const std::filesystem::path where = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
    // Only temp_directory_path can set ec; a given parent leaves it clear.
    if (ec) return;
    constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        // sizeof counts the closing null, so the remainder is 0 to 35: 36 characters in 8 places
        // give about 2.8 trillion names.
        for (int i = 0; i < 8; ++i) name += digits[random() % (sizeof digits - 1)];
        const std::filesystem::path candidate = where / file_path(name);
        switch (create_private_directory(candidate)) {
        case directory_made::made: path_ = candidate; return;
        case directory_made::exists: continue;
        case directory_made::failed: return;
        }
    }
}

temporary_directory::~temporary_directory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string temporary_directory::operator/(std::string_view name) const {
    return path_name(path_ / file_path(std::string(name)));
}

}  // namespace quillmar::platform
