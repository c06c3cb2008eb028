// The fault matrix: every fault a run can meet, one row each, with what the
// user sees, the exit status and every file left in the working directory,
// byte for byte. Each run starts with quillmar.ini, the article and an
// earlier signed article at the output path, which no fault may touch.
// Against quillmar.exe under Wine the same rows run with what that program
// writes (CR LF line ends); the rows that need POSIX permissions or signals
// are skipped there.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "fixtures.h"
#include "sandbox.h"
#include "support/test_files.h"

namespace e2e {
namespace {

using files = std::map<std::string, std::string>;

const std::string earlier_signed = "an earlier signed article, the only copy\n";

// Texts with CR LF line ends, as a file edited on Windows has them.
using test_support::crlf;

// The files every run starts with, then `changes`: a name with content is
// added or replaced, a name with nullopt is removed.
files start_with(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    files result = {{"quillmar.ini", settings_text()}, {"article", article}, {"signed", earlier_signed}};
    for (const auto& [name, content] : changes) {
        if (content)
            result[name] = *content;
        else
            result.erase(name);
    }
    return result;
}

void remove_mode(const sandbox& box, const std::string& name, std::filesystem::perms perms) {
    std::filesystem::permissions(box.path(name), perms, std::filesystem::perm_options::remove);
}

constexpr auto all_write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                           std::filesystem::perms::others_write;

// An article whose signing input is large: a size limit between the two
// stops pgp.tmp half-way.
const std::string big_body = std::string(100000, 'b') + "\n";
const std::string big_body_article = headers + "\n" + big_body;
const std::string big_body_input = signing_input.substr(0, signing_input.size() - body.size()) + big_body;

// An article with a large unsigned header: its signing input is small and
// its signed article large, so a size limit between the two lets pgp.tmp
// through and stops the signed article.
// An article whose Control header goes on over a second line, which the
// signature would leave out.
const std::string folded_control = std::string(article).replace(
    article.find("Control: newgroup example.test\n"), 31, "Control: newgroup\n\texample.test\n");

// Articles that news software could read two ways: a second Newsgroups; a
// carriage return alone that would start an unsigned Control for software
// that splits lines there; a NUL that would end a Control's name.
const std::string second_newsgroups = headers + "Newsgroups: example.everything\n\n" + body;
const std::string control_after_cr = std::string(article).replace(
    0, std::string("Path: news.example.org!not-for-mail").size(), "Path: x\rControl: rmgroup example.admin");
const std::string control_cut_by_nul =
    headers + "Control" + std::string(1, '\0') + ": rmgroup example.admin\n\n" + body;
// A Control value that a splitter at any white space reads as rmgroup and a
// group, and a second Control that software ending a name at any white space
// reads: nothing of either is signed.
const std::string control_split_by_form_feed = std::string(article).replace(
    article.find("Control: newgroup example.test"), 30, "Control: rmgroup\fexample.test");
const std::string control_named_with_form_feed =
    headers + "Control\f: rmgroup example.admin\n\n" + body;

// `text` with lines that end in a carriage return alone, as old Mac OS wrote them.
std::string cr_only(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

// The settings with a UTF-8 byte order mark before them.
std::string bom_settings() { return "\xEF\xBB\xBF" + settings_text(); }

// Where a missing quillmar.ini's cause sends the user from a program that is
// not installed, as in the build directory.
const std::string sample_in_sources = "copy the sample examples/quillmar.ini of quillmar's sources there.\n";

const std::string big_header_article = headers + "Comment: " + std::string(20000, 'c') + "\n\n" + body;

struct fault {
    const char* name;
    std::function<void(sandbox&)> inject; // after the starting files are written
    std::vector<std::string> args;
    run_options options;
    std::string out;
    int status;
    files after;
    // The cause on standard error, where the message hides it: {dir} stands
    // for the working directory, {signer} for the stand-in signer's path
    // (in `out` too).
    std::string err = "";
    // Why the row cannot be run against quillmar.exe under Wine, if it cannot.
    const char* not_on_windows = nullptr;
};

const char* const system_words = "the system's words for the error differ under Wine";
const char* const posix_permissions =
    "sets POSIX owners and permissions, which Wine does not turn into the access lists that "
    "quillmar.exe examines";

// The causes of the refusals of what another user could change.
const std::string choose_signer_or_text = "another user could choose the signer or what your key signs";
const std::string choose_signer = "another user could choose the signer, a program that runs as you";
const std::string change_signer = "another user could change the program that runs as you, with your key";
const std::string change_text = "another user could change what your key signs";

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

// Hands `name` in the sandbox to the user nobody; skips the test where this
// user cannot (only root can), or is nobody.
void hand_to_nobody(const sandbox& box, const std::string& name) {
    if (geteuid() != 0 || chown(box.path(name).c_str(), unprivileged_id, -1) != 0)
        GTEST_SKIP() << "only root can hand " << name << " to the user nobody";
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

std::string with_places(std::string text, const sandbox& box) {
    for (const auto& [place, value] :
         {std::pair{std::string("{dir}"), program_path(box.dir())}, {"{signer}", stand_in_signer()}})
        for (std::size_t at; (at = text.find(place)) != std::string::npos;) text.replace(at, place.size(), value);
    return text;
}

// How a failing row is named in the report, instead of its bytes.
void PrintTo(const fault& f, std::ostream* os) { *os << f.name; }

run_options in_directory(const std::string& dir, run_options options) {
    options.directory = dir;
    return options;
}

run_options as_unprivileged(run_options options) {
    options.unprivileged = true;
    return options;
}

run_options interrupted(int signal, bool whole_group) {
    run_options options = signer_mode("wait");
    options.interrupt = interruption{"signer-started", signal, whole_group};
    return options;
}

const std::vector<std::string> sign = {"article", "signed"};

// quillmar.ini naming quillmar-gpg, and a gpg in the working directory (put
// first on PATH) that says it has started and then waits, as gpg does at its
// pass phrase prompt.
const std::string gpg_settings = "pgp_path " + std::string(QUILLMAR_GPG) + "\nsender a@b\n";
const std::string waiting_gpg = "#!/bin/sh\n: > gpg-started\nexec sleep 60\n";

run_options adapter_interrupted() {
    run_options options;
    const char* path = std::getenv("PATH");
    options.env = {{"PATH", std::string("{dir}:") + (path ? path : "/usr/bin:/bin")}, {"GNUPGHOME", private_gnupg_home()}};
    options.interrupt = interruption{"gpg-started", SIGINT, true};
    return options;
}

// A file of the user's outside the working files, which an entry left under
// a working file's name leads to; no run may change it.
const std::string own_file = "elsewhere/own-file";
const std::string own_text = "the user's own file, elsewhere\n";

void make_own_file(sandbox& box) {
    std::filesystem::create_directory(box.path("elsewhere"));
    box.write(own_file, own_text);
}

// Entries that only POSIX makes: FIFOs, and symbolic links that a Windows
// program under Wine would see through.
void posix_only(const char* what) {
    if (windows()) GTEST_SKIP() << what << " is made by POSIX calls, which quillmar.exe under Wine sees through";
}

void make_fifo(sandbox& box, const std::string& name) {
    std::filesystem::remove(box.path(name));
    if (mkfifo(box.path(name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

// The file that `pgp_path ./not-executable` names.
std::string not_executable() { return windows() ? "not-executable.exe" : "not-executable"; }

std::vector<fault> faults() {
    namespace fs = std::filesystem;
    // pgp.tmp as the program writes it; the stand-in reads and writes its
    // files in binary mode, so its armor covers those bytes and stays as it
    // writes it.
    const std::string input = written(signing_input);
    const auto input_kept = std::pair{"pgp.tmp", std::optional(input)};
    const auto fixed_kept = std::pair{"pgp.asc", std::optional(std::string(stand_in::fixed_armor))};
    // The file whose lock the run holds from before it writes pgp.tmp; it stays.
    const auto lock_made = std::pair{"quillmar.lock", std::optional(std::string())};
    return {
        // The article.
        {"ArticleMissing", [](sandbox& box) { fs::remove(box.path("article")); }, sign, {},
         "quillmar.exe: cannot open file article for input.\n", 1,
         start_with({{"article", std::nullopt}}),
         "quillmar.exe: article cannot be read: No such file or directory.\n"},
        {"ArticleUnreadable", [](sandbox& box) { remove_mode(box, "article", fs::perms::all); }, sign,
         as_unprivileged({}), "quillmar.exe: cannot open file article for input.\n", 1, start_with({}),
         "quillmar.exe: article cannot be read: Permission denied.\n"},
        {"ArticleIsADirectory",
         [](sandbox& box) {
             fs::remove(box.path("article"));
             fs::create_directory(box.path("article"));
         },
         sign, {}, "quillmar.exe: cannot open file article for input.\n", 1,
         start_with({{"article", std::nullopt}}), "quillmar.exe: article cannot be read: it is a directory.\n"},
        // A link of another account's that this user may not read, as a
        // process's /proc/PID/root is: the cause names it, not what the
        // walk stopped at.
        {"ArticleThroughALinkThatCannotBeRead",
         [](sandbox&) {
             posix_only("/proc/PID/root");
             struct stat init;
             if (stat("/proc/1", &init) != 0 || init.st_uid != 0)
                 GTEST_SKIP() << "needs a process 1 of root's, as another account";
         },
         {"/proc/1/root/etc/hostname", "signed"}, as_unprivileged({}),
         "quillmar.exe: cannot open file /proc/1/root/etc/hostname for input.\n", 1, start_with({}),
         "quillmar.exe: /proc/1/root/etc/hostname leads through the link /proc/1/root, which cannot be read: "
         "Permission denied.\n",
         "Wine has no /proc/PID/root"},
        // Lines that end in a carriage return alone are one line: no header is found.
        {"ArticleWithCrOnlyLineEnds", [](sandbox& box) { box.write("article", cr_only(article)); }, sign,
         signer_mode("record"), "quillmar.exe: 6 header(s) not found.\n", 1,
         start_with({{"article", cr_only(article)}}),
         "quillmar.exe: not found: Subject, Control, Message-ID, Date, From, Sender (names are matched "
         "exactly, letter case included, with the colon right after the name; the article's lines end "
         "in a carriage return alone (CR), which quillmar does not read as a line end: save it with LF "
         "or CR LF line ends)\n"},
        // Refused before pgp.tmp: signed again, or signed in part.
        {"ArticleAlreadySigned", [](sandbox& box) { box.write("article", signed_by_fixed); }, sign,
         signer_mode("record"), "quillmar.exe: the article is already signed: it has an X-PGP-Sig header.\n",
         1, start_with({{"article", signed_by_fixed}})},
        {"SignedHeaderFolded", [](sandbox& box) { box.write("article", folded_control); }, sign,
         signer_mode("record"), "quillmar.exe: signed header Control is folded; write it on one line.\n", 1,
         start_with({{"article", folded_control}})},
        // Refused before pgp.tmp: what news software could read two ways.
        {"SecondNewsgroups", [](sandbox& box) { box.write("article", second_newsgroups); }, sign,
         signer_mode("record"), "quillmar.exe: header Newsgroups appears more than once, at lines 3 and 10.\n", 1,
         start_with({{"article", second_newsgroups}}),
         "quillmar.exe: keep one Newsgroups header: news servers act on it, and one may take the first copy, "
         "another the second.\n"},
        {"LoneCarriageReturnInAnUnsignedHeader", [](sandbox& box) { box.write("article", control_after_cr); },
         sign, signer_mode("record"),
         "quillmar.exe: header Path at line 1 has a carriage return that does not end the line.\n", 1,
         start_with({{"article", control_after_cr}}),
         "quillmar.exe: some news software ends a line at a carriage return alone, and would read what "
         "follows it as another header, one the signature does not cover; remove it, or end the line there "
         "with a line feed.\n"},
        {"NulInAHeaderName", [](sandbox& box) { box.write("article", control_cut_by_nul); }, sign,
         signer_mode("record"), "quillmar.exe: header Control at line 10 has a NUL byte.\n", 1,
         start_with({{"article", control_cut_by_nul}}),
         "quillmar.exe: software that reads header lines as C strings ends a name or a value at a NUL, and "
         "would read the line otherwise than it is signed; remove the NUL byte.\n"},
        {"FormFeedInTheControlValue", [](sandbox& box) { box.write("article", control_split_by_form_feed); },
         sign, signer_mode("record"),
         "quillmar.exe: header Control at line 5 holds \\x0C, which is neither printable ASCII nor a tab.\n", 1,
         start_with({{"article", control_split_by_form_feed}}),
         "quillmar.exe: a control handler that splits the value at any white space, as most scripting "
         "languages' split does, would find other words there than the ones checked, and act on another "
         "group; write the Control value in printable ASCII, its words separated by spaces.\n"},
        {"FormFeedInAHeaderName", [](sandbox& box) { box.write("article", control_named_with_form_feed); },
         sign, signer_mode("record"),
         "quillmar.exe: header Control\\x0C at line 10 has a name that is not printable ASCII.\n", 1,
         start_with({{"article", control_named_with_form_feed}}),
         "quillmar.exe: news software may end a name at a blank or a control byte, or read it in another "
         "character set, and so read a header there that nobody checked, such as a second Control; write "
         "header names in printable ASCII.\n"},

        // The settings: the signer is never run without both values.
        {"SettingsMissing", [](sandbox& box) { fs::remove(box.path("quillmar.ini")); }, sign,
         signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", std::nullopt}}),
         "quillmar.exe: there is no quillmar.ini in the working directory {dir}; " + sample_in_sources},
        {"SettingsUnreadable", [](sandbox& box) { remove_mode(box, "quillmar.ini", fs::perms::all); },
         sign, as_unprivileged(signer_mode("record")),
         "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1, start_with({}),
         "quillmar.exe: quillmar.ini cannot be read: Permission denied.\n"},
        {"SettingsEmpty", [](sandbox& box) { box.write("quillmar.ini", ""); }, sign,
         signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", ""}}), "quillmar.exe: quillmar.ini has no line for pgp_path.\n"},
        {"SenderWithoutValue",
         [](sandbox& box) { box.write("quillmar.ini", "pgp_path " + stand_in_signer() + "\nsender\n"); },
         sign, signer_mode("record"), "quillmar.exe: no value for sender in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", "pgp_path " + stand_in_signer() + "\nsender\n"}}),
         "quillmar.exe: quillmar.ini line 2 gives sender no value.\n"},

        {"SettingsWithCrOnlyLineEnds",
         [](sandbox& box) { box.write("quillmar.ini", cr_only(settings_text())); }, sign,
         signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", cr_only(settings_text())}}),
         "quillmar.exe: quillmar.ini has lines that end in a carriage return alone (CR), which "
         "quillmar does not read as a line end: save it with LF or CR LF line ends.\n"},
        // As Notepad saves it: the byte order mark is not part of the first key.
        {"SettingsWithByteOrderMark",
         [](sandbox& box) { box.write("quillmar.ini", bom_settings()); }, sign, signer_mode("fixed"), "", 0,
         start_with({{"quillmar.ini", bom_settings()}, lock_made, {"signed", written(signed_by_fixed)}})},
        // Opened without waiting for a writer: a FIFO never holds up the run.
        {"SettingsIsAFifo",
         [](sandbox& box) {
             posix_only("a FIFO");
             make_fifo(box, "quillmar.ini");
         },
         sign, signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", std::nullopt}}),
         "quillmar.exe: quillmar.ini cannot be read: it is not a regular file.\n"},
        {"ArticleIsAFifo",
         [](sandbox& box) {
             posix_only("a FIFO");
             make_fifo(box, "article");
         },
         sign, signer_mode("record"), "quillmar.exe: cannot open file article for input.\n", 1,
         start_with({{"article", std::nullopt}}),
         "quillmar.exe: article cannot be read: it is not a regular file.\n"},
        {"SettingsIsADirectory",
         [](sandbox& box) {
             fs::remove(box.path("quillmar.ini"));
             fs::create_directory(box.path("quillmar.ini"));
         },
         sign, signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", std::nullopt}}),
         "quillmar.exe: quillmar.ini cannot be read: it is a directory.\n"},

        {"SettingsWithCrLfLineEnds",
         [](sandbox& box) { box.write("quillmar.ini", crlf(settings_text())); }, sign,
         signer_mode("fixed"), "", 0,
         start_with({{"quillmar.ini", crlf(settings_text())}, lock_made, {"signed", written(signed_by_fixed)}})},

        // The lock of the working directory.
        {"LockIsADirectory", [](sandbox& box) { fs::create_directory(box.path("quillmar.lock")); }, sign,
         signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, cannot be locked: Is a "
         "directory.\n",
         system_words},
        // No file can be made: the cause is the system's.
        {"LockOnFileSystemWithoutRoom",
         [](sandbox& box) {
             // Room for the root and the three files, and no more.
             if (!box.mount_small_file_system(".", 64 * 1024, 4)) GTEST_SKIP() << "cannot mount here";
             box.write_settings();
             box.write("article", article);
             box.write("signed", earlier_signed);
         },
         sign, signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, cannot be locked: No space "
         "left on device.\n",
         system_words},
        // Whoever may open the lock may hold it and stop every run here.
        {"LockOthersMayOpen",
         [](sandbox& box) {
             box.write("quillmar.lock", "");
             fs::permissions(box.path("quillmar.lock"), fs::perms(0644));
         },
         sign, signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({lock_made}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, may be opened by others (its mode is "
         "0644), who could hold it and stop every run here; to mend it: chmod 600 quillmar.lock.\n",
         posix_permissions},
        {"LockOfAnotherUser",
         [](sandbox& box) {
             box.write("quillmar.lock", "");
             fs::permissions(box.path("quillmar.lock"), fs::perms(0600));
             hand_to_nobody(box, "quillmar.lock");
         },
         sign, signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({lock_made}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, is owned by nobody, who could hold it and "
         "stop every run here; to mend it: rm quillmar.lock (the next run makes it anew).\n",
         posix_permissions},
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
         "quillmar.exe: the signer signer could not be started: there is none of that name in PATH's "
         "directories (a name without a directory is never looked for in the working directory).\n",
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

        // The signing input.
        // The signed article would go elsewhere; the working files cannot be made.
        {"WorkingDirectoryNotWritable",
         [](sandbox& box) {
             fs::create_directory(box.path("out"));
             remove_mode(box, ".", all_write);
         },
         {"article", "out/signed"}, as_unprivileged({}), "quillmar.exe: could not open pgp.tmp for output.\n", 1,
         start_with({})},
        {"OutputInWorkingDirectoryNotWritable", [](sandbox& box) { remove_mode(box, ".", all_write); }, sign,
         as_unprivileged(signer_mode("record")), "quillmar.exe: cannot open file signed for output.\n", 1,
         start_with({}), "quillmar.exe: you may not write in the working directory.\n"},
        // pgp.tmp is made new each run: what is left under its name is
        // removed (never followed, never written through), and the run signs.
        {"PgpTmpReadOnly",
         [](sandbox& box) {
             box.write("pgp.tmp", "an earlier signing input\n");
             remove_mode(box, "pgp.tmp", all_write);
         },
         sign, as_unprivileged({}), "", 0,
         start_with({lock_made, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        {"PgpTmpIsALinkToAFileElsewhere",
         [](sandbox& box) {
             posix_only("a symbolic link");
             make_own_file(box);
             fs::create_symlink(own_file, box.path("pgp.tmp"));
         },
         sign, {}, "", 0,
         start_with({lock_made, {own_file, own_text}, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        {"PgpTmpIsAnotherNameOfAFile",
         [](sandbox& box) {
             make_own_file(box);
             fs::create_hard_link(box.path(own_file), box.path("pgp.tmp"));
         },
         sign, {}, "", 0,
         start_with({lock_made, {own_file, own_text}, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        // Nobody can read the signing input from it and write another in.
        {"PgpTmpIsAFifo",
         [](sandbox& box) {
             posix_only("a FIFO");
             make_fifo(box, "pgp.tmp");
         },
         sign, {}, "", 0, start_with({lock_made, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        {"PgpTmpIsADirectory", [](sandbox& box) { fs::create_directory(box.path("pgp.tmp")); }, sign,
         {}, "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({lock_made})},
        {"PgpTmpOverSizeLimit", [](sandbox& box) { box.write("article", big_body_article); }, sign,
         signer_mode("record", 50000), "quillmar.exe: could not write pgp.tmp.\n", 1,
         start_with({lock_made, {"article", big_body_article}, {"pgp.tmp", written(big_body_input).substr(0, 50000)}}),
         "quillmar.exe: warning: line 11 of the article is longer than 19993 octets: GnuPG cannot sign it "
         "in a text signature (quillmar-gpg refuses it), and news servers may reject the article.\n"},

        // A stale pgp.asc that must not pass for this run's signature.
        {"StalePgpAscIsADirectory",
         [](sandbox& box) { fs::create_directories(box.path("pgp.asc/inside")); }, sign,
         signer_mode("record"), "quillmar.exe: could not delete pgp.asc left from an earlier run.\n", 1,
         start_with({lock_made, input_kept})},
        // pgp.tmp cannot be made new there either, so the run stops before.
        {"StalePgpAscInReadOnlyDirectory",
         [](sandbox& box) {
             box.write("pgp.tmp", "an earlier signing input\n");
             box.write("pgp.asc", std::string(stand_in::fixed_armor));
             fs::create_directory(box.path("out"));
             remove_mode(box, ".", all_write);
         },
         {"article", "out/signed"}, as_unprivileged(signer_mode("record")),
         "quillmar.exe: could not open pgp.tmp for output.\n", 1,
         start_with({{"pgp.tmp", "an earlier signing input\n"}, fixed_kept})},
        // What stands under the name pgp.asc before the signer runs is
        // removed, never read or followed.
        {"PgpAscIsALinkBeforeTheSignerRuns",
         [](sandbox& box) {
             posix_only("a symbolic link");
             fs::create_directory(box.path("elsewhere"));
             box.write("elsewhere/armor", std::string(stand_in::fixed_armor));
             fs::create_symlink("elsewhere/armor", box.path("pgp.asc"));
         },
         sign, signer_mode("silent"), "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, input_kept, {"elsewhere/armor", std::string(stand_in::fixed_armor)}}),
         "quillmar.exe: the signer {signer} ended with exit status 0 but left no pgp.asc that could be opened.\n"},
        {"PgpAscIsAFifoBeforeTheSignerRuns",
         [](sandbox& box) {
             posix_only("a FIFO");
             make_fifo(box, "pgp.asc");
         },
         sign, {}, "", 0, start_with({lock_made, {"signed", signed_by_pgp2(headers, signing_input, body)}})},

        // The lock file is opened without following a link: a dangling one
        // would have it made elsewhere.
        {"LockFileIsADanglingLink",
         [](sandbox& box) {
             posix_only("a symbolic link");
             fs::create_directory(box.path("elsewhere"));
             fs::create_symlink("elsewhere/made-by-the-run", box.path("quillmar.lock"));
         },
         sign, signer_mode("record"), "quillmar.exe: could not open pgp.tmp for output.\n", 1, start_with({}),
         "quillmar.exe: quillmar.lock, the lock of the working directory, cannot be locked: it must be a "
         "regular file (not a link) this user may read or create.\n"},

        // The signer.
        {"SignerMissing",
         [](sandbox& box) { box.write("quillmar.ini", "pgp_path ./no-such-signer\nsender a@b\n"); }, sign,
         {}, "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, {"quillmar.ini", "pgp_path ./no-such-signer\nsender a@b\n"}, input_kept}),
         "quillmar.exe: the signer ./no-such-signer could not be started: No such file or directory.\n"},
        // On Windows no permission makes a file a program: there the file
        // quillmar.exe finds for the name (.exe implied) is one that is not
        // a program.
        {"SignerNotExecutable",
         [](sandbox& box) {
             box.write("quillmar.ini", "pgp_path ./not-executable\nsender a@b\n");
             box.write(not_executable(), "#!/bin/sh\ntouch pgp.asc\n");
             fs::permissions(box.path(not_executable()), fs::perms(0644));
         },
         sign, {}, "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, {"quillmar.ini", "pgp_path ./not-executable\nsender a@b\n"},
                     {not_executable(), "#!/bin/sh\ntouch pgp.asc\n"},
                     input_kept}),
         windows() ? "quillmar.exe: the signer ./not-executable could not be started: Bad EXE format for "
                     "./not-executable.exe.\n"
                   : "quillmar.exe: the signer ./not-executable could not be started: Permission denied.\n"},
        // A carriage return at the end of the value, before a space: shown, not sent to the terminal.
        {"SignerNameWithAStrayCarriageReturn",
         [](sandbox& box) { box.write("quillmar.ini", "pgp_path ./signer\r \nsender a@b\n"); }, sign, {},
         "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, {"quillmar.ini", "pgp_path ./signer\r \nsender a@b\n"}, input_kept}),
         "quillmar.exe: the signer ./signer^M could not be started: No such file or directory.\n"},
        {"SignerFails", [](sandbox&) {}, sign, signer_mode("none"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1, start_with({lock_made, input_kept}),
         "quillmar.exe: the signer {signer} ended with exit status 1.\n"},
        // A signer that did not end with exit status 0 failed, whatever it
        // left in pgp.asc: the half armor is not read, nor a whole one.
        {"SignerKilledWhileWritingPgpAsc", [](sandbox&) {}, sign, signer_mode("killed"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, input_kept, {"pgp.asc", stand_in::half_armor(input)}}),
         windows() ? "quillmar.exe: the signer {signer} ended with exit status 1.\n"
                   : "quillmar.exe: the signer {signer} was ended by signal 9.\n"},
        {"SignerFailsAfterWritingPgpAsc", [](sandbox&) {}, sign, signer_mode("fail-after"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, input_kept, {"pgp.asc", stand_in::pgp2_armor(input)}}),
         "quillmar.exe: the signer {signer} ended with exit status 1.\n"},
        // A signer that ends well but leaves pgp.asc other than a regular
        // file: it is not read.
        {"SignerLeavesPgpAscALink",
         [](sandbox&) { posix_only("a symbolic link"); }, sign, signer_mode("asc-link"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1,
         start_with({lock_made, input_kept, {"elsewhere.asc", stand_in::pgp2_armor(input)}}),
         "quillmar.exe: the signer {signer} ended with exit status 0, but pgp.asc is not a regular file "
         "(a link, a FIFO or a directory) and is not read.\n"},
        {"SignerLeavesPgpAscAFifo",
         [](sandbox&) { posix_only("a FIFO"); }, sign, signer_mode("asc-fifo"),
         "quillmar.exe: could not open pgp.asc for input.\n", 1, start_with({lock_made, input_kept}),
         "quillmar.exe: the signer {signer} ended with exit status 0, but pgp.asc is not a regular file "
         "(a link, a FIFO or a directory) and is not read.\n"},
        {"SignerWritesCrLfLineEnds", [](sandbox&) {}, sign, signer_mode("crlf"), "", 0,
         start_with({lock_made, {"signed", signed_by_pgp2(headers, signing_input, body)}})},
        {"SignerWritesABlankDataLine", [](sandbox&) {}, sign, signer_mode("blank-line"),
         "quillmar.exe: pgp.asc has an empty line among its signature lines.\n", 1,
         start_with({lock_made, input_kept, {"pgp.asc", stand_in::armor_with_blank_line(input)}})},

        // The output.
        // What stops the output is found before the lock: no signer runs,
        // and no pass phrase is asked for, for a result that cannot be
        // written.
        {"OutputDirectoryMissing", [](sandbox&) {}, {"article", "missing-dir/signed"},
         signer_mode("record"), "quillmar.exe: cannot open file missing-dir/signed for output.\n", 1,
         start_with({}), "quillmar.exe: its directory missing-dir does not exist.\n"},
        {"OutputDirectoryIsAFile", [](sandbox& box) { box.write("a-file", "x\n"); }, {"article", "a-file/signed"},
         signer_mode("record"), "quillmar.exe: cannot open file a-file/signed for output.\n", 1,
         start_with({{"a-file", "x\n"}}), "quillmar.exe: a-file is not a directory.\n"},
        {"OutputIsADirectory", [](sandbox& box) { fs::create_directory(box.path("a-directory")); },
         {"article", "a-directory"}, signer_mode("fixed"),
         "quillmar.exe: cannot open file a-directory for output.\n", 1,
         start_with({lock_made, input_kept, fixed_kept}), "quillmar.exe: a-directory is a directory.\n"},
        {"OutputReadOnly", [](sandbox& box) { remove_mode(box, "signed", all_write); }, sign,
         as_unprivileged(signer_mode("fixed")), "quillmar.exe: cannot open file signed for output.\n", 1,
         start_with({lock_made, input_kept, fixed_kept}), "quillmar.exe: you may not write signed.\n"},
        {"OutputDirectoryNotWritable",
         [](sandbox& box) {
             fs::create_directory(box.path("out"));
             box.write("out/signed", earlier_signed);
             remove_mode(box, "out", all_write);
         },
         {"article", "out/signed"}, as_unprivileged(signer_mode("record")),
         "quillmar.exe: cannot open file out/signed for output.\n", 1,
         start_with({{"out/signed", earlier_signed}}), "quillmar.exe: you may not write in out.\n"},
        {"OutputOverSizeLimit", [](sandbox& box) { box.write("article", big_header_article); }, sign,
         signer_mode("fixed", 10000), "quillmar.exe: cannot write file signed; it is left as it was.\n", 1,
         start_with({lock_made, {"article", big_header_article},
                     {"pgp.tmp", input},
                     fixed_kept})},
        {"OutputOnFullFileSystem",
         [](sandbox& box) {
             if (!box.mount_small_file_system("small", 64 * 1024)) GTEST_SKIP() << "cannot mount here";
             box.write("small/signed", earlier_signed);
             box.write("article", big_header_article + std::string(100000, 'b') + "\n");
         },
         {"article", "small/signed"}, signer_mode("fixed"),
         "quillmar.exe: cannot write file small/signed; it is left as it was.\n", 1,
         start_with({lock_made, {"article", big_header_article + std::string(100000, 'b') + "\n"},
                     {"small/signed", earlier_signed},
                     {"pgp.tmp", written(signing_input + std::string(100000, 'b') + "\n")},
                     fixed_kept}),
         "quillmar.exe: warning: line 16 of the article is longer than 19993 octets: GnuPG cannot sign it "
         "in a text signature (quillmar-gpg refuses it), and news servers may reject the article.\n"},
        {"OutputIsTheArticleOverSizeLimit", [](sandbox& box) { box.write("article", big_header_article); },
         {"article", "article"}, signer_mode("fixed", 10000),
         "quillmar.exe: cannot write file article; it is left as it was.\n", 1,
         start_with({lock_made, {"article", big_header_article}, {"pgp.tmp", input}, fixed_kept})},

        // Interrupted while the signer runs: no signed article is written,
        // the working files stay as they are for inspection.
        {"InterruptedWhileSigning", [](sandbox&) {}, sign, interrupted(SIGINT, true), "", 128 + SIGINT,
         start_with({lock_made, input_kept, {"signer-started", ""}})},
        {"TerminatedWhileSigning", [](sandbox&) {}, sign, interrupted(SIGTERM, false), "",
         128 + SIGTERM, start_with({lock_made, input_kept, {"signer-started", ""}})},
        // Ctrl-C at gpg's pass phrase prompt: quillmar-gpg removes the new
        // file it made for the armor.
        {"AdapterInterruptedWhileGpgRuns",
         [](sandbox& box) {
             box.write("quillmar.ini", gpg_settings);
             box.write("gpg", waiting_gpg);
             fs::permissions(box.path("gpg"), fs::perms(0755));
         },
         sign, adapter_interrupted(), "", 128 + SIGINT,
         start_with({{"quillmar.ini", gpg_settings}, lock_made, input_kept, {"gpg", waiting_gpg},
                     {"gpg-started", ""}})},
    };
}

class FaultMatrix : public ::testing::TestWithParam<fault> {};

TEST_P(FaultMatrix, NothingIsLost) {
    const fault& f = GetParam();
    if (const char* why = not_under_wine(f.options)) GTEST_SKIP() << why;
    if (windows() && f.not_on_windows) GTEST_SKIP() << f.not_on_windows;
    sandbox box;
    box.write_settings();
    box.write("article", article);
    box.write("signed", earlier_signed);
    f.inject(box);
    if (IsSkipped()) return;

    run_options options = f.options;
    for (auto& [name, value] : options.env) value = with_places(value, box);
    run_result r = box.run(f.args, options);
    EXPECT_EQ(r.out, written(with_places(f.out, box)));
    EXPECT_EQ(r.err, written(with_places(f.err, box)));
    EXPECT_EQ(r.status, f.status);
    box.restore_permissions();
    EXPECT_EQ(box.files(), f.after);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(faults()),
                         [](const ::testing::TestParamInfo<fault>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
