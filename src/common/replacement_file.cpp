/*
 * Text goes through out_ into new_file_, and commit() either renames that file over target_ or
 * hands it to discard().
 */
#include "common/replacement_file.h"

#include <utility>

#include "platform/files.h"

namespace quillmar {

replacement_file::replacement_file(std::string target)
    : target_(std::move(target)), new_file_(target_), out_(new_file_.take_stream()) {}

replacement_file::~replacement_file() { discard(); }

void replacement_file::discard() {
    if (!new_file_.is_open()) return;
    out_.close();
    new_file_.remove();
}

bool replacement_file::commit(durability d) {
    if (!new_file_.is_open()) return false;
    const bool on_disk = d == durability::on_disk;
    // The order matters: the flush needs the open stream, and the rename must wait until close()
    // has written the last buffered bytes.
    if ((on_disk && !out_.flush_to_disk()) || !out_.close() ||
        !platform::replace_file(new_file_.path(), target_)) {
        discard();
        return false;
    }
    new_file_.keep();
    if (on_disk) platform::flush_directory_of(target_);
    return true;
}

}  // namespace quillmar
