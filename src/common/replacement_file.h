// A new file beside a path that takes the path's place whole, or not at all.
// The signed article and quillmar-gpg's armor are written this way, so that
// a failure, an interrupt or a power cut never leaves a half-written file
// under the path.
#pragma once

#include <string>

#include "common/text_file.h"
#include "platform/temporary.h"

namespace quillmar {

class replacement_file {
public:
    // Creates the new file beside `target` (a platform::temporary_file),
    // open for writing. Until it is committed or destroyed, SIGINT, SIGTERM
    // and SIGHUP remove it before they end the process (where
    // platform::prepare_process has set that up), as they remove every
    // other new file open at the time.
    explicit replacement_file(std::string target);
    // Removes the new file unless it was committed.
    ~replacement_file();
    replacement_file(const replacement_file&) = delete;
    replacement_file& operator=(const replacement_file&) = delete;

    // False when the new file could not be created.
    bool is_open() const { return new_file_.is_open(); }
    // Why it could not be created, as an errno value; 0 when it was.
    int error() const { return new_file_.error(); }
    // The new file's name. It is written only through writer(), never
    // opened again by name: the name could lead elsewhere by then.
    const std::string& path() const { return new_file_.path(); }
    text_writer& writer() { return out_; }

    // Whether a commit waits until the new file is on the disk. The signed
    // article must outlast a power cut; a working file that the run reads
    // and deletes a moment later need not wait for the disk.
    enum class durability { on_disk, in_cache };

    // Closes the new file and renames it over the target. With on_disk the
    // new file is flushed to the disk before the rename and the target's
    // directory after it: after a power cut the target is the old file or
    // the whole new one. False when any of it fails; then the new file is
    // removed and the target is as it was.
    bool commit(durability d = durability::on_disk);

private:
    void discard();

    std::string target_;
    platform::temporary_file new_file_;
    text_writer out_; // writes new_file_'s stream
};

}  // namespace quillmar
