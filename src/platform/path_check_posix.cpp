// The whole-path check on POSIX: a walk from "/" with one descriptor per
// directory, each directory examined (fstat) before anything in it is
// looked up, links read and walked by hand, the final entry opened without
// following a link.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/access_posix.h"
#include "platform/files_posix.h"
#include "platform/path_check.h"

namespace quillmar::platform {

namespace {

#ifdef O_PATH
constexpr int directory_flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// As the system limits links on one path.
constexpr int link_limit = 40;

// The components of `path`, in order; empty ones and "." left out.
void push_components(std::deque<std::string>& into, std::string_view path, bool front) {
    std::vector<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (front) into.insert(into.begin(), parts.begin(), parts.end());
    else into.insert(into.end(), parts.begin(), parts.end());
}

// An entry that could not be examined, for the system's reason `error`.
entry_problem examination_failed(int error) { return {problem_kind::cannot_be_examined, {std::strerror(error)}}; }

// The directories that walks have opened while a walk_memory exists, by
// their physical paths, held open until it ends.
std::optional<std::map<std::string, int>> remembered;

// The directory at the physical path `path` that an earlier walk opened, or
// -1.
int remembered_directory(const std::string& path) {
    if (!remembered) return -1;
    const auto found = remembered->find(path);
    return found == remembered->end() ? -1 : found->second;
}

// The directories from "/" down to the one the walk stands in, each held
// open, and each judged before anything in it is looked up.
class directory_chain {
public:
    directory_chain() { to_root(); }
    ~directory_chain() { close_all(); }
    directory_chain(const directory_chain&) = delete;
    directory_chain& operator=(const directory_chain&) = delete;

    bool ok() const { return !steps_.empty() && steps_.back().fd >= 0; }
    // How many directories below the root the walk stands.
    std::size_t depth() const { return steps_.empty() ? 0 : steps_.size() - 1; }
    int fd() const { return steps_.back().fd; }
    const struct stat& status() const { return steps_.back().st; }
    std::string path() const { return path_of(steps_.size()); }
    std::string path_of_child(const std::string& name) const {
        const std::string dir = path();
        return dir == "/" ? "/" + name : dir + "/" + name;
    }

    void to_root() {
        close_all();
        const int held = remembered_directory("/");
        steps_.push_back({held >= 0 ? held : open("/", directory_flags), "", {}, false, held >= 0});
        if (steps_.back().fd >= 0 && fstat(steps_.back().fd, &steps_.back().st) != 0) close_last();
        else if (held < 0) remember();
    }
    // Into the directory `name`, opened as `fd` and described by `st`.
    void enter(int fd, const std::string& name, const struct stat& st) {
        steps_.push_back({fd, name, st, false, false});
        remember();
    }
    // Into the directory `name` that an earlier walk opened as `fd`, when
    // it can still be examined (`st`). False when it cannot.
    bool enter_again(int fd, const std::string& name, struct stat& st) {
        if (fstat(fd, &st) != 0) return false;
        steps_.push_back({fd, name, st, false, true});
        return true;
    }
    // To the physical parent; "/" is its own parent.
    void leave() {
        if (steps_.size() > 1) {
            release(steps_.back());
            steps_.pop_back();
        }
    }
    // The directory the walk stands in is judged as a directory above what
    // is looked up in it, once; its fault, if any.
    std::optional<entry_fault> judge_as_above() {
        step& here = steps_.back();
        if (here.judged) return std::nullopt;
        here.judged = true;
        return posix::judge(here.st, entry_rule::shared_directory, path());
    }

private:
    struct step {
        int fd;
        std::string name;
        struct stat st;
        bool judged;
        bool kept; // held by the walk memory, which closes it
    };
    std::vector<step> steps_;

    std::string path_of(std::size_t count) const {
        if (count <= 1) return "/";
        std::string p;
        for (std::size_t i = 1; i < count; ++i) p += "/" + steps_[i].name;
        return p;
    }
    static void release(const step& s) {
        if (s.fd >= 0 && !s.kept) close(s.fd);
    }
    void close_last() {
        release(steps_.back());
        steps_.back().fd = -1;
    }
    void close_all() {
        for (const step& s : steps_) release(s);
        steps_.clear();
    }
    // The walk memory, where there is one, keeps the directory just entered.
    void remember() {
        step& last = steps_.back();
        if (!remembered || last.fd < 0) return;
        if (remembered->emplace(path(), last.fd).second) last.kept = true;
    }
};

// Where a walk ended: in the directory the chain stands in (the path names
// a directory), or at `name` in it.
struct walk_end {
    std::string name;     // empty: the entry is the chain's own directory
    struct stat st {};    // the entry's, when `name` is set and it exists
    bool exists = false;
    int error = 0;        // why it could not be looked up, when it does not exist
};

class path_walk {
public:
    explicit path_walk(entry_rule rule) : rule_(rule) {}

    // Walks `path` to its final entry, following every link.
    walk_end walk(const std::string& path, directory_chain& chain) {
        std::deque<std::string> pending;
        if (!path.starts_with('/')) {
            char cwd[PATH_MAX];
            if (getcwd(cwd, sizeof cwd) == nullptr) {
                const int error = errno;
                stop({".", path_fault::place::directory,
                      error == ENAMETOOLONG || error == ERANGE ? entry_problem{problem_kind::too_deep_to_name}
                                                               : examination_failed(error),
                      {}, error == ENOENT},
                     error);
                return {};
            }
            push_components(pending, cwd, false);
        }
        push_components(pending, path, false);

        int links = 0;
        while (!pending.empty()) {
            const std::string name = pending.front();
            pending.pop_front();
            if (name == "..") {
                chain.leave();
                continue;
            }
            if (!chain.ok()) return missing(chain, name);
            if (std::optional<entry_fault> above = chain.judge_as_above())
                note({chain.path(), path_fault::place::directory, std::move(above->problem), std::move(above->fix),
                      false, above->wrong_owner});
            struct stat st;
            // A directory an earlier walk opened here is taken up again,
            // and examined anew.
            if (const int held = remembered_directory(chain.path_of_child(name));
                held >= 0 && chain.enter_again(held, name, st))
                continue;
            if (fstatat(chain.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return missing(chain, name);
            if (S_ISLNK(st.st_mode)) {
                follow_link(chain, name, st, pending, links);
                continue;
            }
            if (pending.empty() && !S_ISDIR(st.st_mode)) return {name, st, true};
            if (!S_ISDIR(st.st_mode)) {
                // Something else than a directory, with more to come: the
                // system would say ENOTDIR.
                note({chain.path_of_child(name), path_fault::place::directory, {problem_kind::not_a_directory}, {},
                      true});
                return {name, st, true};
            }
            if (chain.depth() >= static_cast<std::size_t>(directory_depth_limit)) {
                stop({chain.path_of_child(name), path_fault::place::directory,
                      {problem_kind::too_deep, {std::to_string(directory_depth_limit)}}},
                     ENAMETOOLONG);
                return {};
            }
            const int fd = openat(chain.fd(), name.c_str(), directory_flags);
            struct stat opened;
            if (fd < 0 || fstat(fd, &opened) != 0) {
                const int error = errno;
                if (fd >= 0) close(fd);
                note({chain.path_of_child(name), path_fault::place::directory, examination_failed(error)});
                return {name, st, true};
            }
            chain.enter(fd, name, opened);
        }
        return {};
    }

    void note(path_fault fault) {
        if (!fault_) fault_ = std::move(fault);
    }
    // The walk cannot go on, for the system's error `error`: `fault` says
    // why, in place of any fault found on the way.
    void stop(path_fault fault, int error) {
        fault_ = std::move(fault);
        stopped_ = error;
    }
    std::optional<path_fault>& fault() { return fault_; }
    entry_rule rule() const { return rule_; }
    // The system's error number when the walk stopped short of the entry; 0
    // when it did not.
    int stopped() const { return stopped_; }

private:
    entry_rule rule_;
    std::optional<path_fault> fault_;
    int stopped_ = 0;

    walk_end missing(const directory_chain& chain, const std::string& name) {
        const int error = errno;
        const bool gone = error == ENOENT || error == ENOTDIR || !chain.ok();
        note({chain.ok() ? chain.path_of_child(name) : name, path_fault::place::entry,
              examination_failed(gone ? ENOENT : error), {}, gone});
        return {name, {}, false, gone ? ENOENT : error};
    }

    // A link is an entry of its own: in a directory with the sticky bit,
    // where anyone may make one, it must be this user's or root's; its
    // target is walked in its place.
    void follow_link(directory_chain& chain, const std::string& name, const struct stat& st,
                     std::deque<std::string>& pending, int& links) {
        const std::string where = chain.path_of_child(name);
        const uid_t me = posix::effective_user();
        if ((chain.status().st_mode & S_ISVTX) != 0 && st.st_uid != me && st.st_uid != 0)
            note({where, path_fault::place::link,
                  posix::owner_problem(problem_kind::link_owned_by_another, st.st_uid),
                  {fix_kind::link_target}, false, true});
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t got = readlinkat(chain.fd(), name.c_str(), target.data(), target.size());
        if (got < 0 || ++links > link_limit) {
            const int error = got < 0 ? errno : ELOOP;
            stop({where, path_fault::place::link,
                  got < 0 ? entry_problem{problem_kind::link_cannot_be_read, {std::strerror(error)}}
                          : entry_problem{problem_kind::too_many_links, {std::to_string(link_limit)}}},
                 error);
            pending.clear();
            return;
        }
        const std::string_view to(target.data(), static_cast<std::size_t>(got));
        push_components(pending, to, true);
        if (to.starts_with('/')) chain.to_root();
    }
};

// The rule's fault for the final entry at `physical`; its fix names it as
// the caller did (`named`), which leads there.
void judge_entry(path_walk& walk, const struct stat& st, const std::string& physical, const std::string& named) {
    if (std::optional<entry_fault> fault = posix::judge(st, walk.rule(), named.empty() ? "." : named))
        walk.note({physical, path_fault::place::entry, std::move(fault->problem), std::move(fault->fix), false,
                   fault->wrong_owner});
}

}  // namespace

namespace {

// Walks `path` in `chain` and judges its entry by `rule`.
checked_path walk_and_judge(const std::string& path, entry_rule rule, directory_chain& chain) {
    path_walk walk(rule);
    const walk_end end = walk.walk(path, chain);
    checked_path result;
    if (!chain.ok()) {
        walk.note({"/", path_fault::place::directory, examination_failed(errno)});
    } else if (end.name.empty()) {
        result.physical = chain.path();
        judge_entry(walk, chain.status(), result.physical, path);
    } else {
        result.physical = chain.path_of_child(end.name);
        if (end.exists) judge_entry(walk, end.st, result.physical, path);
    }
    result.fault = std::move(walk.fault());
    return result;
}

}  // namespace

checked_path check_path(const std::string& path, entry_rule rule) {
    directory_chain chain;
    return walk_and_judge(path, rule, chain);
}

checked_file open_checked(const std::string& path, entry_rule rule) {
    directory_chain chain;
    path_walk walk(rule);
    const walk_end end = walk.walk(path, chain);
    checked_file result;
    if (walk.stopped()) {
        result.error = walk.stopped();
        result.stopped = true;
        result.check.fault = std::move(walk.fault());
        return result;
    }
    if (!chain.ok() || end.name.empty() || !end.exists) {
        // Nothing to open: the path is a directory, or leads nowhere.
        result.error = end.name.empty() && chain.ok() ? EISDIR : end.error ? end.error : ENOENT;
        result.check.physical = !chain.ok() ? "" : end.name.empty() ? chain.path() : chain.path_of_child(end.name);
        if (chain.ok() && end.name.empty()) judge_entry(walk, chain.status(), result.check.physical, path);
        result.check.fault = std::move(walk.fault());
        return result;
    }
    result.check.physical = chain.path_of_child(end.name);
    // Never through a link, which the walk has already followed.
    const int fd = openat(chain.fd(), end.name.c_str(), posix::reading_flags | O_NOFOLLOW);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        result.error = errno;
        if (fd >= 0) close(fd);
        result.check.fault = std::move(walk.fault());
        return result;
    }
    judge_entry(walk, st, result.check.physical, path);
    result.check.fault = std::move(walk.fault());
    std::FILE* file = posix::regular_file_stream(fd, st);
    if (file == nullptr) {
        result.error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        return result;
    }
    result.opened.file = file;
    result.opened.info.size = static_cast<std::uintmax_t>(st.st_size);
    return result;
}

checked_directory::checked_directory(const std::string& path, entry_rule rule) {
    directory_chain chain;
    // A rule for a directory refuses any other entry: the chain then
    // stands in the directory itself.
    check_ = walk_and_judge(path, rule, chain);
    if (check_.fault) return;
    const int fd = fcntl(chain.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        check_.fault = path_fault{check_.physical, path_fault::place::entry, examination_failed(errno)};
        return;
    }
    held_ = new int(fd);
    const std::string through = "/proc/self/fd/" + std::to_string(fd);
    struct stat named;
    struct stat held;
    const bool same = stat(through.c_str(), &named) == 0 && fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
                      named.st_ino == held.st_ino;
    base_ = same ? through : check_.physical;
}

checked_directory::~checked_directory() {
    if (held_ == nullptr) return;
    close(*static_cast<int*>(held_));
    delete static_cast<int*>(held_);
}

std::string checked_directory::entry(const std::string& name) const {
    return base_ == "/" ? "/" + name : base_ + "/" + name;
}

walk_memory::walk_memory() {
    if (remembered) return;
    remembered.emplace();
    owner_ = true;
}

walk_memory::~walk_memory() {
    if (!owner_) return;
    for (const auto& [path, fd] : *remembered) close(fd);
    remembered.reset();
}

}  // namespace quillmar::platform
