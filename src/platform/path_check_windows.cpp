// The whole-path check on Windows: the path made absolute as Windows makes
// it (GetFullPathName: ".." is taken away with the name before it, as every
// Windows call does), then each directory from the volume's root down opened
// by its handle, without following a reparse point, and judged by its owner
// and access list and those of the directory that holds it (dacl_rule.h).
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/dacl_rule.h"
#include "platform/path_check.h"
#include "platform/platform_windows.h"
#include "platform/security_windows.h"

namespace quillmar::platform {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An entry itself, never what a reparse point on it leads to; a directory
// too (FILE_FLAG_BACKUP_SEMANTICS).
HANDLE open_entry(const std::string& name, DWORD access) {
    return CreateFileW(wide(name).c_str(), access, share_all, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A path as its volume's root ("C:\", "\\server\share\") and the names below it.
struct split_path {
    std::string root;
    std::vector<std::string> names;
};

// `path` made absolute and split, or the reason it cannot be walked.
std::optional<split_path> split(const std::string& path, entry_problem& problem) {
    const std::wstring given = wide(path);
    DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    if (size == 0 || (size = GetFullPathNameW(given.c_str(), size, full.data(), nullptr)) == 0 ||
        size >= full.size()) {
        problem = {problem_kind::no_full_path, {std::to_string(GetLastError())}};
        return std::nullopt;
    }
    full.resize(size);
    std::string absolute = utf8(full);
    // The long-path forms name the same entries as the plain ones.
    if (absolute.rfind("\\\\?\\UNC\\", 0) == 0) absolute = "\\\\" + absolute.substr(8);
    else if (absolute.rfind("\\\\?\\", 0) == 0) absolute = absolute.substr(4);

    split_path result;
    std::size_t rest = 0;
    if (absolute.size() >= 3 && absolute[1] == ':' && absolute[2] == '\\') {
        result.root = absolute.substr(0, 3);
        rest = 3;
    } else if (absolute.rfind("\\\\", 0) == 0 && absolute.size() > 2 && absolute[2] != '.' && absolute[2] != '?') {
        // \\server\share\: the share's root.
        const std::size_t server_end = absolute.find('\\', 2);
        const std::size_t share_end =
            server_end == std::string::npos ? std::string::npos : absolute.find('\\', server_end + 1);
        if (server_end == std::string::npos || server_end + 1 >= absolute.size()) {
            problem = {problem_kind::no_shared_folder};
            return std::nullopt;
        }
        result.root = share_end == std::string::npos ? absolute + "\\" : absolute.substr(0, share_end + 1);
        rest = share_end == std::string::npos ? absolute.size() : share_end + 1;
    } else {
        problem = {problem_kind::device_path};
        return std::nullopt;
    }
    for (std::size_t at = rest; at < absolute.size();) {
        const std::size_t end = std::min(absolute.find('\\', at), absolute.size());
        if (end > at) result.names.push_back(absolute.substr(at, end - at));
        at = end + 1;
    }
    return result;
}

// What an open entry is.
struct entry_kind {
    bool directory = false;
    bool link = false; // a reparse point that leads elsewhere: a symbolic link, a junction
};

std::optional<entry_kind> kind_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    entry_kind kind;
    kind.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A reparse point whose tag is not a name surrogate (the 0x20000000
        // bit) stores the entry's own data elsewhere, such as a file kept in
        // the cloud: it is the entry. One whose tag cannot be read counts as
        // a link.
        FILE_ATTRIBUTE_TAG_INFO tag{};
        kind.link = !GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
                    (tag.ReparseTag & 0x20000000) != 0;
    }
    return kind;
}

path_fault fault_at(const std::string& entry, path_fault::place where, entry_problem problem, entry_fix fix = {}) {
    path_fault fault;
    fault.entry = entry;
    fault.where = where;
    fault.problem = std::move(problem);
    fault.fix = std::move(fix);
    return fault;
}

path_fault link_fault(const std::string& entry) {
    return fault_at(entry, path_fault::place::link, {problem_kind::reparse_point}, {fix_kind::reparse_target});
}

path_fault system_fault(const std::string& entry, path_fault::place where, DWORD error) {
    path_fault fault = fault_at(entry, where,
                                is_missing(error) ? entry_problem{problem_kind::does_not_exist}
                                                  : entry_problem{problem_kind::windows_error, {std::to_string(error)}});
    fault.missing = is_missing(error);
    return fault;
}

// The walk so far: the directory reached, its descriptor, and the first
// fault on the way.
struct walk {
    std::string directory; // its full name, ending in a separator only at a volume's root
    std::optional<dacl::descriptor> security;
    std::optional<path_fault> fault;

    void note(path_fault found) {
        if (!fault) fault = std::move(found);
    }
    std::string name_of(const std::string& name) const {
        return directory + (directory.back() == '\\' ? "" : "\\") + name;
    }
};

// Judges an open entry by its descriptor, and the directory the walk has
// reached, which holds it (none for a volume's root); `rule` empty for a
// directory on the way.
void judge_entry(walk& state, HANDLE handle, const std::string& name, bool volume_root,
                 std::optional<entry_rule> rule, path_fault::place where, dacl::descriptor& security) {
    DWORD error = 0;
    std::optional<dacl::descriptor> read = security_of(handle, error);
    if (!read) {
        state.note(fault_at(name, where, {problem_kind::unreadable_descriptor, {std::to_string(error)}}));
        security = {};
        return;
    }
    security = std::move(*read);
    dacl::judged_entry entry;
    entry.name = name;
    entry.security = security;
    entry.volume_root = volume_root;
    if (!volume_root) {
        entry.parent_name = state.directory;
        entry.parent = state.security;
    }
    if (std::optional<dacl::fault> found = dacl::judge(entry, rule)) {
        path_fault f = found->in_parent ? fault_at(state.directory, path_fault::place::directory, found->problem, found->fix)
                                        : fault_at(name, where, found->problem, found->fix);
        f.wrong_owner = found->wrong_owner;
        state.note(std::move(f));
    }
}

// Walks from the volume's root to the directory that holds the entry, each
// directory judged before the next is opened. The result's directory is
// empty when the walk could not reach it; `entry` is then the fault's.
// `final_name` is the entry's own name, empty when the path is a volume's
// root.
walk walk_to_parent(const std::string& path, std::string& final_name) {
    walk state;
    entry_problem problem;
    const std::optional<split_path> parts = split(path, problem);
    if (!parts) {
        state.note(fault_at(path, path_fault::place::entry, problem));
        return state;
    }
    std::vector<std::string> names = parts->names;
    if (names.empty()) {
        state.directory = parts->root; // the root is the entry
        return state;
    }
    final_name = names.back();
    names.pop_back();

    // The root, then each directory below it.
    std::string current = parts->root;
    for (std::size_t i = 0; i <= names.size(); ++i) {
        const bool root = i == 0;
        if (!root) current = state.name_of(names[i - 1]);
        held_handle handle(open_entry(current, READ_CONTROL | FILE_READ_ATTRIBUTES));
        if (!handle.valid()) {
            state.note(system_fault(current, path_fault::place::directory, GetLastError()));
            state.directory.clear();
            return state;
        }
        const std::optional<entry_kind> kind = kind_of(handle.get());
        if (!kind || kind->link || !kind->directory) {
            state.note(!kind   ? system_fault(current, path_fault::place::directory, GetLastError())
                       : kind->link ? link_fault(current)
                                    : fault_at(current, path_fault::place::directory, {problem_kind::not_a_directory}));
            state.directory.clear();
            return state;
        }
        dacl::descriptor security;
        judge_entry(state, handle.get(), current, root, std::nullopt, path_fault::place::directory, security);
        state.directory = current;
        state.security = std::move(security);
    }
    return state;
}

}  // namespace

checked_path check_path(const std::string& path, entry_rule rule) {
    std::string final_name;
    walk state = walk_to_parent(path, final_name);
    checked_path result;
    if (state.directory.empty()) {
        result.fault = state.fault;
        return result;
    }
    const bool root = final_name.empty();
    const std::string name = root ? state.directory : state.name_of(final_name);
    held_handle handle(open_entry(name, READ_CONTROL | FILE_READ_ATTRIBUTES));
    if (!handle.valid()) {
        state.note(system_fault(name, path_fault::place::entry, GetLastError()));
        result.fault = state.fault;
        return result;
    }
    result.physical = name;
    const std::optional<entry_kind> kind = kind_of(handle.get());
    if (!kind) state.note(system_fault(name, path_fault::place::entry, GetLastError()));
    else if (kind->link) state.note(link_fault(name));
    else if (std::optional<entry_problem> wrong = wrong_kind(rule, kind->directory, !kind->directory))
        state.note(fault_at(name, path_fault::place::entry, *wrong));
    dacl::descriptor security;
    judge_entry(state, handle.get(), name, root, rule, path_fault::place::entry, security);
    result.fault = state.fault;
    return result;
}

checked_file open_checked(const std::string& path, entry_rule rule) {
    std::string final_name;
    walk state = walk_to_parent(path, final_name);
    checked_file result;
    if (state.directory.empty() || final_name.empty()) {
        if (final_name.empty() && !state.directory.empty())
            state.note(fault_at(state.directory, path_fault::place::entry, {problem_kind::not_a_regular_file}));
        result.check.fault = state.fault;
        result.error = result.check.fault && result.check.fault->missing ? ENOENT : 0;
        return result;
    }
    const std::string name = state.name_of(final_name);
    // Read, never waiting: a file, not a device or a pipe, is all that is read.
    // A directory opens too (FILE_FLAG_BACKUP_SEMANTICS), to be refused as one.
    held_handle handle(CreateFileW(wide(name).c_str(), GENERIC_READ | READ_CONTROL, share_all, nullptr,
                                   OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr));
    if (!handle.valid()) {
        const DWORD error = GetLastError();
        state.note(system_fault(name, path_fault::place::entry, error));
        result.error = errno_from(error);
        result.check.fault = state.fault;
        return result;
    }
    result.check.physical = name;
    if (!is_plain_file(handle.get())) {
        const std::optional<entry_kind> kind = kind_of(handle.get());
        state.note(kind && kind->link ? link_fault(name)
                                      : fault_at(name, path_fault::place::entry, {problem_kind::not_a_regular_file}));
        result.check.fault = state.fault;
        return result;
    }
    dacl::descriptor security;
    judge_entry(state, handle.get(), name, false, rule, path_fault::place::entry, security);
    result.check.fault = state.fault;
    result.opened = readable_from(handle.release());
    if (result.opened.file == nullptr) result.error = errno;
    return result;
}

checked_directory::checked_directory(const std::string& path, entry_rule rule) {
    check_ = check_path(path, rule);
    if (check_.fault) return;
    // Others may read and write in it, never rename or remove it.
    const HANDLE handle = CreateFileW(wide(check_.physical).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        check_.fault = system_fault(check_.physical, path_fault::place::entry, GetLastError());
        return;
    }
    held_ = handle;
    base_ = check_.physical;
}

checked_directory::~checked_directory() {
    if (held_ != nullptr) CloseHandle(static_cast<HANDLE>(held_));
}

std::string checked_directory::entry(const std::string& name) const {
    return base_.ends_with('\\') ? base_ + name : base_ + "\\" + name;
}

walk_memory::walk_memory() { (void)owner_; }
walk_memory::~walk_memory() = default;

}  // namespace quillmar::platform
