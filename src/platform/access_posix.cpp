#include "platform/access_posix.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/access.h"
#include "platform/path_check.h"

namespace quillmar::platform {

namespace posix {

uid_t effective_user() {
    static const uid_t me = geteuid();
    return me;
}

// An account without a name is shown by its number, as "user id N".
std::string user_name(uid_t uid) {
    const passwd* pw = getpwuid(uid);
    return pw ? pw->pw_name : "user id " + std::to_string(uid);
}

entry_problem owner_problem(problem_kind kind, uid_t owner) {
    entry_problem problem{kind, {user_name(owner)}};
    if (effective_user() != 0) problem.values.push_back(user_name(effective_user()));
    return problem;
}

std::string shell_word(const std::string& path) {
    constexpr std::string_view plain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+,:@%-";
    if (!path.empty() && path.find_first_not_of(plain) == std::string::npos && path[0] != '-')
        return path;
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

std::string group_name(gid_t gid) {
    const group* gr = getgrgid(gid);
    return gr ? gr->gr_name : "group id " + std::to_string(gid);
}

// True when every source of the password database that nsswitch.conf
// names lists all its accounts when asked for them all: the files (and
// their compat reading) and systemd's. A directory service (ldap, sss,
// winbind) may list only some, or none, of its accounts.
bool password_database_listed_in_full() {
    std::ifstream conf("/etc/nsswitch.conf");
    if (!conf) return true; // the C library then reads the files alone
    for (std::string line; std::getline(conf, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string database;
        if (!(words >> database) || database != "passwd:") continue;
        for (std::string source; words >> source;) {
            if (source.starts_with('[')) continue; // an action, such as [NOTFOUND=return]
            if (source != "files" && source != "compat" && source != "systemd") return false;
        }
        return true;
    }
    return true;
}

// True when no account but `me` has `gid` as its primary group: an
// account whose primary group it is belongs to it without the group file
// naming it. False where the password database cannot be listed in full.
bool no_other_account_in(gid_t gid, uid_t me) {
    if (!password_database_listed_in_full()) return false;
    bool alone = true;
    setpwent();
    errno = 0;
    while (const passwd* pw = getpwent()) {
        if (pw->pw_gid == gid && pw->pw_uid != me) alone = false;
        errno = 0;
    }
    const int error = errno;
    endpwent();
    return alone && (error == 0 || error == ENOENT);
}

// True when `gid` is this user's own private group, as systems that give
// each account one make it: the user's primary group, named as the user,
// naming nobody else as a member, and no other account's primary group.
bool is_private_group(gid_t gid) {
    const passwd* pw = getpwuid(effective_user());
    if (pw == nullptr || pw->pw_gid != gid) return false;
    const std::string user = pw->pw_name;
    const group* gr = getgrgid(gid);
    if (gr == nullptr || user != gr->gr_name) return false;
    for (char** member = gr->gr_mem; *member != nullptr; ++member)
        if (user != *member) return false;
    // The whole password database is read once a run.
    static const bool alone = no_other_account_in(gid, effective_user());
    return alone;
}

// True when the entry carries a POSIX access ACL: its group bits then show
// the ACL's mask, the most that named users and groups may do.
bool has_access_acl(const std::string& path) {
    return getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

}  // namespace

std::optional<entry_fault> judge(const struct stat& st, entry_rule rule, const std::string& path) {
    if (auto wrong = wrong_kind(rule, S_ISDIR(st.st_mode), S_ISREG(st.st_mode))) return entry_fault{*wrong};

    const std::string word = shell_word(path);
    const uid_t me = effective_user();
    if (rule != entry_rule::unshared_file && st.st_uid != me && st.st_uid != 0)
        return entry_fault{owner_problem(problem_kind::owned_by_another, st.st_uid),
                           {fix_kind::chown, {shell_word(user_name(me)), word}},
                           true};

    // With the sticky bit only an entry's owner may rename or delete it.
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    if (rule == entry_rule::shared_directory && sticky) return std::nullopt;
    const bool others_write = (st.st_mode & S_IWOTH) != 0;
    const bool acl = (st.st_mode & S_IWGRP) != 0 && has_access_acl(path);
    const bool group_write = (st.st_mode & S_IWGRP) != 0 && (acl || !is_private_group(st.st_gid));
    if (!others_write && !group_write) {
        if (rule == entry_rule::password_file && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            return entry_fault{{problem_kind::password_read_by_others}, {fix_kind::make_private, {word}}};
        return std::nullopt;
    }

    entry_fault fault;
    fault.problem = others_write ? entry_problem{problem_kind::written_by_others}
                    : acl        ? entry_problem{problem_kind::acl_may_let_others_write}
                                 : entry_problem{problem_kind::written_by_shared_group, {group_name(st.st_gid)}};
    fault.problem.no_sticky_bit = rule == entry_rule::shared_directory;
    fault.fix = {fault.problem.no_sticky_bit ? fix_kind::chmod_or_sticky : fix_kind::chmod,
                 {others_write && group_write ? "go-w" : others_write ? "o-w" : "g-w", word}};
    return fault;
}

}  // namespace posix

entry_fix make_directory_fix(const std::string& dir) { return {fix_kind::make_directory, {posix::shell_word(dir)}}; }

}  // namespace quillmar::platform
