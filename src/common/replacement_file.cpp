#include "common/replacement_file.h"

#include <utility>

namespace quillmar {

replacement_file::replacement_file(std::string target) : target_(std::move(target)) {
    std::string created;
    std::FILE* file = platform::create_file_beside(target_, created);
    if (file == nullptr) return;
    path_ = std::move(created);
    out_ = text_writer(file);
    platform::remove_if_interrupted(path_);
}

replacement_file::~replacement_file() { discard(); }

void replacement_file::discard() {
    if (path_.empty()) return;
    out_.close();
    platform::delete_file(path_);
    platform::keep_if_interrupted();
    path_.clear();
}

bool replacement_file::commit(durability d) {
    if (path_.empty()) return false;
    const bool on_disk = d == durability::on_disk;
    if ((on_disk && !out_.flush_to_disk()) || !out_.close() ||
        !platform::replace_file(path_, target_)) {
        discard();
        return false;
    }
    platform::keep_if_interrupted();
    path_.clear();
    if (on_disk) platform::flush_directory_of(target_);
    return true;
}

}  // namespace quillmar
