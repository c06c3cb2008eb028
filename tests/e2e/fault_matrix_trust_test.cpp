// The fault matrix's rows for what another user could change.
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>

#include <cstdint>

#include "fault_matrix.h"

namespace e2e::fault_matrix {
namespace {

// A directory that others may write, and its group (which may be shared) not.
constexpr auto open_to_others = std::filesystem::perms(0757);

// A signer that leaves a mark when it is started.
const std::string started_signer = "#!/bin/sh\n: > signer-started\n";

// Lets the group nogroup, which is no user's own private group, write
// `name` in the sandbox; skips the test where this user cannot.
void share_with_group(const sandbox& box, const std::string& name) {
    const group* shared = getgrnam("nogroup");
    if (shared == nullptr || chown(box.path(name).c_str(), -1, shared->gr_gid) != 0)
        GTEST_SKIP() << "cannot hand " << name << " to the group nogroup";
    std::filesystem::permissions(box.path(name), std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
}

// Lets this user's own private group write `name` in the sandbox; skips the
// test where the user has no such group (its primary group, named as the
// user, with no other member).
void share_with_own_group(const sandbox& box, const std::string& name) {
    const passwd* user = getpwuid(geteuid());
    struct stat st {};
    if (user == nullptr || stat(box.path(name).c_str(), &st) != 0 || st.st_gid != user->pw_gid)
        GTEST_SKIP() << name << " is not in this user's primary group";
    const std::string user_name = user->pw_name;
    const group* own = getgrgid(st.st_gid);
    bool only_user = own != nullptr && own->gr_name == user_name;
    for (char** member = own ? own->gr_mem : nullptr; member && *member; ++member)
        only_user = only_user && *member == user_name;
    if (!only_user) GTEST_SKIP() << "this user's primary group is not a private group of its own";
    std::filesystem::permissions(box.path(name), std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
}

// Options for a run whose password database has one more account, whose
// primary group is this user's own private group (as `useradd -g USER
// OTHER` makes one): no group file names it as a member. The file is made
// once, outside every sandbox.
run_options with_account_in_own_group(run_options options) {
    static const sandbox outside;
    static const std::string file = [] {
        const passwd* user = getpwuid(geteuid());
        if (user == nullptr) return std::string();
        outside.write("passwd", password_database_with(user->pw_uid, user->pw_dir,
                                                       "other:x:4242:" + std::to_string(user->pw_gid) +
                                                           "::/nonexistent:/usr/sbin/nologin\n"));
        return outside.path("passwd").string();
    }();
    options.password_database = file;
    return options;
}

// The name of this user's primary group.
std::string own_group_name() {
    const passwd* user = getpwuid(geteuid());
    const group* own = user ? getgrgid(user->pw_gid) : nullptr;
    return own ? own->gr_name : "";
}

// Gives the user nobody every right on `name` in the sandbox by a POSIX
// access ACL, as `setfacl -m u:nobody:rwx` does; skips the test where the
// file system keeps no ACLs.
void let_nobody_write(const sandbox& box, const std::string& name) {
    struct entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    constexpr std::uint32_t none = 0xffffffff;
    // Version 2, then the entries in the kernel's order: owner, named user,
    // owning group, mask, others.
    const std::uint32_t version = 2;
    const entry entries[] = {{0x01, 7, none}, {0x02, 7, unprivileged_id}, {0x04, 0, none},
                             {0x10, 7, none}, {0x20, 0, none}};
    std::string value(reinterpret_cast<const char*>(&version), sizeof version);
    for (const entry& e : entries) {
        value.append(reinterpret_cast<const char*>(&e.tag), 2);
        value.append(reinterpret_cast<const char*>(&e.perm), 2);
        value.append(reinterpret_cast<const char*>(&e.id), 4);
    }
    if (setxattr(box.path(name).c_str(), "system.posix_acl_access", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "cannot give " << name << " an access ACL here";
}

// Options that put the sandbox's directory `dir` first on PATH.
run_options path_first(const std::string& dir) {
    const char* path = std::getenv("PATH");
    run_options options;
    options.env = {{"PATH", dir + ":" + (path ? path : "/usr/bin:/bin")}};
    return options;
}

// A directory `name` in the sandbox with exactly `mode`.
void make_directory(const sandbox& box, const std::string& name, std::filesystem::perms mode) {
    std::filesystem::create_directory(box.path(name));
    std::filesystem::permissions(box.path(name), mode);
}

run_options in_directory(const std::string& dir, run_options options) {
    options.directory = dir;
    return options;
}

std::vector<fault> trust_faults() {
    namespace fs = std::filesystem;
    return {
        // What another user could change is refused before the lock is
        // taken: the stand-in signer (in "record" mode it leaves a record)
        // never starts, and no working file is made.
        {"WorkingDirectoryWritableByOthers",
         [](sandbox& box) { fs::permissions(box.dir(), fs::perms::others_write, fs::perm_options::add); },
         sign, signer_mode("record"), "quillmar.exe: the working directory {dir} may be written by others.\n",
         1, start_with({}), "quillmar.exe: " + choose_signer_or_text + "; to mend it: chmod o-w {dir}\n",
         posix_permissions},
        {"WorkingDirectoryWritableBySharedGroup", [](sandbox& box) { share_with_group(box, "."); }, sign,
         signer_mode("record"),
         "quillmar.exe: the working directory {dir} may be written by the shared group nogroup.\n", 1,
         start_with({}), "quillmar.exe: " + choose_signer_or_text + "; to mend it: chmod g-w {dir}\n",
         posix_permissions},
        // The group bits of an entry with an access ACL show its mask: the
        // most that the users and groups it names may do.
        {"WorkingDirectoryWithAccessAcl", [](sandbox& box) { let_nobody_write(box, "."); }, sign,
         signer_mode("record"),
         "quillmar.exe: the working directory {dir} has an access control list that may let others write "
         "it.\n",
         1, start_with({}), "quillmar.exe: " + choose_signer_or_text + "; to mend it: chmod g-w {dir}\n",
         posix_permissions},
        {"WorkingDirectoryOwnedByAnotherUser", [](sandbox& box) { hand_to_nobody(box, "."); }, sign,
         signer_mode("record"), "quillmar.exe: the working directory {dir} is owned by nobody, not by root.\n",
         1, start_with({}), "quillmar.exe: " + choose_signer_or_text + "; to mend it: chown root {dir}\n",
         posix_permissions},
        {"WorkingDirectoryWritableByOwnPrivateGroup", [](sandbox& box) { share_with_own_group(box, "."); },
         sign, signer_mode("fixed"), "", 0, start_with({lock_made, {"signed", written(signed_by_fixed)}}), "",
         posix_permissions},
        {"WorkingDirectoryWritableByAGroupThatIsAnotherAccountsPrimaryGroup",
         [](sandbox& box) {
             if (const char* why = password_database_unavailable()) GTEST_SKIP() << why;
             share_with_own_group(box, ".");
         },
         sign, with_account_in_own_group(signer_mode("record")),
         "quillmar.exe: the working directory {dir} may be written by the shared group " + own_group_name() + ".\n",
         1, start_with({}), "quillmar.exe: " + choose_signer_or_text + "; to mend it: chmod g-w {dir}\n",
         posix_permissions},
        {"ArticleWritableByAGroupThatIsAnotherAccountsPrimaryGroup",
         [](sandbox& box) {
             if (const char* why = password_database_unavailable()) GTEST_SKIP() << why;
             share_with_own_group(box, "article");
         },
         sign, with_account_in_own_group(signer_mode("record")),
         "quillmar.exe: the article article may be written by the shared group " + own_group_name() + ".\n", 1,
         start_with({}), "quillmar.exe: " + change_text + "; to mend it: chmod g-w article\n", posix_permissions},
        {"SettingsWritableBySharedGroup", [](sandbox& box) { share_with_group(box, "quillmar.ini"); }, sign,
         signer_mode("record"), "quillmar.exe: quillmar.ini may be written by the shared group nogroup.\n", 1,
         start_with({}), "quillmar.exe: " + choose_signer + "; to mend it: chmod g-w quillmar.ini\n",
         posix_permissions},
        {"SettingsOwnedByAnotherUser", [](sandbox& box) { hand_to_nobody(box, "quillmar.ini"); }, sign,
         signer_mode("record"), "quillmar.exe: quillmar.ini is owned by nobody, not by root.\n", 1,
         start_with({}), "quillmar.exe: " + choose_signer + "; to mend it: chown root quillmar.ini\n",
         posix_permissions},
        // Named without a directory, the signer is found on PATH.
        {"SignerInDirectoryOthersMayWrite",
         [](sandbox& box) {
             box.write("quillmar.ini", "pgp_path signer\nsender a@b\n");
             make_directory(box, "open", open_to_others);
             box.write("open/signer", started_signer);
             fs::permissions(box.path("open/signer"), fs::perms(0755));
         },
         sign, path_first("{dir}/open"),
         "quillmar.exe: the signer's directory {dir}/open may be written by others.\n", 1,
         start_with({{"quillmar.ini", "pgp_path signer\nsender a@b\n"}, {"open/signer", started_signer}}),
         "quillmar.exe: " + change_signer + "; to mend it: chmod o-w {dir}/open\n", posix_permissions},
        // A bare name is never looked for in the working directory, nor in
        // a directory of PATH named relative to it.
        {"SignerNotLookedForInTheWorkingDirectory",
         [](sandbox& box) {
             box.write("quillmar.ini", "pgp_path signer\nsender a@b\n");
             box.write("signer", started_signer);
             fs::permissions(box.path("signer"), fs::perms(0755));
             make_directory(box, "tools", fs::perms(0755));
             box.write("tools/signer", started_signer);
             fs::permissions(box.path("tools/signer"), fs::perms(0755));
         },
         sign, path_first(".:tools:"), "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({{"quillmar.ini", "pgp_path signer\nsender a@b\n"}, lock_made, input_kept,
                     {"signer", started_signer}, {"tools/signer", started_signer}}),
         "quillmar.exe: the signer signer could not be started: there is none in PATH's directories (the "
         "working directory is never searched, nor a directory named relative to it).\n",
         posix_permissions},
        {"SignerWritableBySharedGroup",
         [](sandbox& box) {
             box.write("quillmar.ini", "pgp_path ./signer\nsender a@b\n");
             box.write("signer", started_signer);
             fs::permissions(box.path("signer"), fs::perms(0755));
             share_with_group(box, "signer");
         },
         sign, {}, "quillmar.exe: the signer ./signer may be written by the shared group nogroup.\n", 1,
         start_with({{"quillmar.ini", "pgp_path ./signer\nsender a@b\n"}, {"signer", started_signer}}),
         "quillmar.exe: " + change_signer + "; to mend it: chmod g-w ./signer\n", posix_permissions},
        {"ArticleWritableByOthers",
         [](sandbox& box) { fs::permissions(box.path("article"), fs::perms::others_write, fs::perm_options::add); },
         sign, signer_mode("record"), "quillmar.exe: the article article may be written by others.\n", 1,
         start_with({}), "quillmar.exe: " + change_text + "; to mend it: chmod o-w article\n",
         posix_permissions},
        {"ArticleInDirectoryOthersMayWrite",
         [](sandbox& box) {
             make_directory(box, "open", open_to_others);
             box.write("open/article", article);
         },
         {"open/article", "signed"}, signer_mode("record"),
         "quillmar.exe: the article open/article lies in {dir}/open, which may be written by others and has no "
         "sticky bit.\n",
         1, start_with({{"open/article", article}}),
         "quillmar.exe: " + change_text + "; to mend it: chmod o-w {dir}/open (or chmod +t {dir}/open)\n",
         posix_permissions},
        // A link is examined where it leads too.
        {"ArticleLinkedIntoDirectoryOthersMayWrite",
         [](sandbox& box) {
             make_directory(box, "open", open_to_others);
             box.write("open/article", article);
             fs::remove(box.path("article"));
             fs::create_symlink("open/article", box.path("article"));
         },
         sign, signer_mode("record"),
         "quillmar.exe: the article article lies in {dir}/open, which may be written by others and has no sticky "
         "bit.\n",
         1, start_with({{"article", std::nullopt}, {"open/article", article}}), // links are not listed
         "quillmar.exe: " + change_text + "; to mend it: chmod o-w {dir}/open (or chmod +t {dir}/open)\n",
         posix_permissions},
        {"OutputInDirectoryOthersMayWrite", [](sandbox& box) { make_directory(box, "open", open_to_others); },
         {"article", "open/signed"}, signer_mode("record"),
         "quillmar.exe: the output's directory open may be written by others and has no sticky bit.\n", 1,
         start_with({}),
         "quillmar.exe: another user could replace the signed article; to mend it: chmod o-w open (or chmod "
         "+t open)\n",
         posix_permissions},
        // Every directory from the root down counts, not only the entry's
        // own: another user who may rename a directory above may put another
        // in its place.
        {"WorkingDirectoryBelowDirectoryOthersMayWrite",
         [](sandbox& box) {
             make_directory(box, "open", open_to_others);
             make_directory(box, "open/work", fs::perms(0755));
             box.write("open/work/quillmar.ini", settings_text());
             box.write("open/work/article", article);
         },
         sign, in_directory("open/work", signer_mode("record")),
         "quillmar.exe: the working directory {dir}/open/work lies in {dir}/open, which may be written by others "
         "and has no sticky bit.\n",
         1, start_with({{"open/work/quillmar.ini", settings_text()}, {"open/work/article", article}}),
         "quillmar.exe: " + choose_signer_or_text + "; to mend it: chmod o-w {dir}/open (or chmod +t {dir}/open)\n",
         posix_permissions},
        {"SettingsLinkedBelowDirectoryOthersMayWrite",
         [](sandbox& box) {
             make_directory(box, "open", open_to_others);
             make_directory(box, "open/inner", fs::perms(0755));
             box.write("open/inner/quillmar.ini", settings_text());
             fs::remove(box.path("quillmar.ini"));
             fs::create_symlink("open/inner/quillmar.ini", box.path("quillmar.ini"));
         },
         sign, signer_mode("record"),
         "quillmar.exe: quillmar.ini lies in {dir}/open, which may be written by others and has no sticky bit.\n", 1,
         start_with({{"quillmar.ini", std::nullopt}, {"open/inner/quillmar.ini", settings_text()}}),
         "quillmar.exe: " + choose_signer + "; to mend it: chmod o-w {dir}/open (or chmod +t {dir}/open)\n",
         posix_permissions},
        {"SignerBelowDirectoryOthersMayWrite",
         [](sandbox& box) {
             box.write("quillmar.ini", "pgp_path ./open/tools/signer\nsender a@b\n");
             make_directory(box, "open", open_to_others);
             make_directory(box, "open/tools", fs::perms(0755));
             box.write("open/tools/signer", started_signer);
             fs::permissions(box.path("open/tools/signer"), fs::perms(0755));
         },
         sign, {},
         "quillmar.exe: the signer's directory {dir}/open/tools lies in {dir}/open, which may be written by "
         "others and has no sticky bit.\n",
         1,
         start_with({{"quillmar.ini", "pgp_path ./open/tools/signer\nsender a@b\n"},
                     {"open/tools/signer", started_signer}}),
         "quillmar.exe: " + change_signer + "; to mend it: chmod o-w {dir}/open (or chmod +t {dir}/open)\n",
         posix_permissions},
        {"ArticleBelowDirectoryOthersMayWrite",
         [](sandbox& box) {
             make_directory(box, "open", open_to_others);
             make_directory(box, "open/inner", fs::perms(0755));
             box.write("open/inner/article", article);
         },
         {"open/inner/article", "signed"}, signer_mode("record"),
         "quillmar.exe: the article open/inner/article lies in {dir}/open, which may be written by others and has "
         "no sticky bit.\n",
         1, start_with({{"open/inner/article", article}}),
         "quillmar.exe: " + change_text + "; to mend it: chmod o-w {dir}/open (or chmod +t {dir}/open)\n",
         posix_permissions},
        {"OutputBelowDirectoryOthersMayWrite",
         [](sandbox& box) {
             make_directory(box, "open", open_to_others);
             make_directory(box, "open/inner", fs::perms(0755));
         },
         {"article", "open/inner/signed"}, signer_mode("record"),
         "quillmar.exe: the output's directory open/inner lies in {dir}/open, which may be written by others and "
         "has no sticky bit.\n",
         1, start_with({}),
         "quillmar.exe: another user could replace the signed article; to mend it: chmod o-w {dir}/open (or chmod "
         "+t {dir}/open)\n",
         posix_permissions},
        // A sticky directory protects only what its owner does not change.
        {"ArticleBelowStickyDirectoryOfAnotherUser",
         [](sandbox& box) {
             make_directory(box, "theirs", fs::perms(0777) | fs::perms::sticky_bit);
             make_directory(box, "theirs/inner", fs::perms(0755));
             box.write("theirs/inner/article", article);
             hand_to_nobody(box, "theirs");
         },
         {"theirs/inner/article", "signed"}, signer_mode("record"),
         "quillmar.exe: the article theirs/inner/article lies in {dir}/theirs, which is owned by nobody, not by "
         "root.\n",
         1, start_with({{"theirs/inner/article", article}}),
         "quillmar.exe: " + change_text + "; to mend it: chown root {dir}/theirs\n", posix_permissions},
        // Its owner could change it until the moment it is read.
        {"ArticleOfAnotherUser", [](sandbox& box) { hand_to_nobody(box, "article"); }, sign, signer_mode("record"),
         "quillmar.exe: the article article is owned by nobody, not by root.\n", 1, start_with({}),
         "quillmar.exe: " + change_text +
             "; to mend it: copy it into a directory of your own and read it there before signing\n",
         posix_permissions},
        {"OutputDirectoryOfAnotherUser",
         [](sandbox& box) {
             make_directory(box, "theirs", fs::perms(0755));
             hand_to_nobody(box, "theirs");
         },
         {"article", "theirs/signed"}, signer_mode("record"),
         "quillmar.exe: the output's directory theirs is owned by nobody, not by root.\n", 1, start_with({}),
         "quillmar.exe: another user could replace the signed article; to mend it: sign into a directory of your "
         "own, then move the result\n",
         posix_permissions},
        // A link another user planted in a sticky directory would send the
        // signed article over a file of this user's elsewhere.
        {"OutputThroughLinkOfAnotherUser",
         [](sandbox& box) {
             posix_only("a symbolic link");
             make_directory(box, "sticky", fs::perms(0777) | fs::perms::sticky_bit);
             make_own_file(box);
             fs::create_symlink(box.path("elsewhere"), box.path("sticky/out"));
             if (geteuid() != 0 || lchown(box.path("sticky/out").c_str(), unprivileged_id, -1) != 0)
                 GTEST_SKIP() << "only root can hand a link to the user nobody";
         },
         {"article", "sticky/out/own-file"}, signer_mode("record"),
         "quillmar.exe: the output's directory sticky/out leads through the link {dir}/sticky/out, which is owned "
         "by nobody, not by root, in a directory where anyone may make links.\n",
         1, start_with({{own_file, own_text}}),
         "quillmar.exe: another user could replace the signed article; to mend it: name what it leads to "
         "instead\n",
         posix_permissions},
        {"OutputInDirectoryWithStickyBit",
         [](sandbox& box) { make_directory(box, "open", open_to_others | fs::perms::sticky_bit); },
         {"article", "open/signed"}, signer_mode("fixed"), "", 0,
         start_with({lock_made, {"open/signed", written(signed_by_fixed)}}), "", posix_permissions},
    };
}

INSTANTIATE_TEST_SUITE_P(Trust, FaultMatrix, ::testing::ValuesIn(trust_faults()),
                         [](const ::testing::TestParamInfo<fault>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e::fault_matrix
