// The one answer to "could anyone but this user (or the system's own
// accounts) change what this path leads to?": every directory from the root
// down, each link on the way, and the entry itself. A path is resolved
// physically, one component at a time, each directory examined before the
// next is opened, so what is checked is what is then used.
#pragma once

#include <optional>
#include <string>

#include "platform/access.h"
#include "platform/files.h"

namespace quillmar::platform {

// What another account could change on the way to an entry, and where.
struct path_fault {
    // The entry at fault as the system names it, with no link in it: the
    // entry asked about, a directory above it, or a link on the way.
    std::string entry;
    enum class place {
        entry,     // the entry asked about
        directory, // a directory above it
        link,      // a symbolic link the path leads through
    } where = place::entry;
    entry_problem problem{}; // completes "ENTRY ...": "may be written by the shared group ctlshare"
    entry_fix fix{};       // how to mend it
    bool missing = false; // the entry, or a directory on its path, does not exist
    bool wrong_owner = false; // what is wrong is who owns it
};

// Where a path leads, and the first thing on the way that another account
// could change.
// The most directories a path may lead through, from the root down: a walk
// holds each open, and a deeper path is refused before descriptors run out.
inline constexpr int directory_depth_limit = 256;

struct checked_path {
    // The entry's full path with every link resolved (a link's own name when
    // the path ends at a link that `rule` does not follow). Empty when the
    // path could not be resolved.
    std::string physical;
    std::optional<path_fault> fault;
};

// Resolves `path` (a relative one from the working directory) from the root
// down. A symbolic link is an entry of its own: the directory that holds it
// is checked, in a directory with the sticky bit it must belong to this user
// or root, and its target is walked the same way (at most 40 links); ".." is
// the physical parent. Every directory above the entry must belong to this
// user or root and be written by nobody else (a private group of this user
// aside), unless it has the sticky bit and belongs to this user or root.
// The entry itself is then examined by `rule`. An entry that does not
// exist or cannot be examined is a fault too, naming the system's reason.
checked_path check_path(const std::string& path, entry_rule rule);

// A file opened for reading after every directory above it passed, with
// `rule` (a file rule: own_file or unshared_file) then applied to what was
// opened, by its descriptor or handle, so that what was checked is what is
// read. The final component is opened without following a link (a link on
// the way is walked as check_path walks it), and without waiting for a
// FIFO's writer. The walk goes on past the first fault, so that a file that
// exists is opened and read even where its path is not trusted: the caller
// reports what comes first.
struct checked_file {
    readable_file opened; // opened.file is nullptr when it could not be opened
    int error = 0;        // then the system's error number, 0 when none applies
    checked_path check;   // the fault, when the file or its path is not trusted
    // The walk stopped short of the file at check.fault, which says why: a
    // link that cannot be read or leads through too many, a path too deep.
    bool stopped = false;
};
checked_file open_checked(const std::string& path, entry_rule rule);

// A directory whose path passed the check, held open for as long as the
// object lives, so that the files made in it are made in what was checked
// even if a name on the way is changed afterwards. POSIX: the walk's own
// descriptor of the directory, and every entry named through it
// (/proc/self/fd/N/NAME), never through a link; where the system offers no
// such names, the physical path that passed. Windows: the directory held
// open without delete sharing, so that it can be neither renamed nor
// removed meanwhile, and its entries named by its physical path.
class checked_directory {
public:
    checked_directory(const std::string& path, entry_rule rule);
    ~checked_directory();
    checked_directory(const checked_directory&) = delete;
    checked_directory& operator=(const checked_directory&) = delete;

    // The fault, when the directory or its path is not trusted or it does
    // not exist; the check's physical path otherwise.
    const checked_path& check() const { return check_; }
    // True when it passed and is held open.
    bool is_open() const { return held_ != nullptr; }
    // The name by which the entry `name` of this very directory is reached
    // (a plain name: no separator). Only while is_open().
    std::string entry(const std::string& name) const;

private:
    checked_path check_;
    void* held_ = nullptr; // the platform's descriptor or handle
    std::string base_;     // the name the entries are reached under
};

// While one exists, the walks of check_path and open_checked keep every
// directory they open, and a later walk through the same directory takes
// it up again instead of looking its name up and opening it anew. Each walk
// still examines every directory it passes (by the descriptor it goes on
// from) and judges it before looking anything up in it: only the lookups
// are saved, for a program that checks several paths below the same
// directories, one after the other. One at a time; POSIX only (on Windows
// each walk looks every name up).
class walk_memory {
public:
    walk_memory();
    ~walk_memory();
    walk_memory(const walk_memory&) = delete;
    walk_memory& operator=(const walk_memory&) = delete;

private:
    bool owner_ = false; // false for one made while another exists
};

}  // namespace quillmar::platform
