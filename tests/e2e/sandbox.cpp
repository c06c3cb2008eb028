#include "sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <utility>

#include "support/test_files.h"

extern char** environ;

namespace e2e {

std::string from_env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

namespace {

// True when other users, such as nobody, can run `program` where it is:
// every directory above it (by its path as given and by its real path) and
// the file itself let others search or execute it.
bool others_can_run(const std::filesystem::path& program) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(program, ec);
    if (ec) return false;
    for (const std::filesystem::path& path : {std::filesystem::absolute(program), real}) {
        for (std::filesystem::path at = path;; at = at.parent_path()) {
            struct stat st {};
            if (stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
            if (at == at.parent_path()) break;
        }
    }
    return true;
}

// Copies of programs that nobody cannot reach where they are built (a clone
// under a directory of mode 700, such as /root), in a temporary directory
// of mode 755 that it can reach. Made when first needed, once per test
// process, and removed when the process exits.
class reachable_copies {
public:
    reachable_copies() = default;
    reachable_copies(const reachable_copies&) = delete;
    reachable_copies& operator=(const reachable_copies&) = delete;

    std::filesystem::path of(const std::filesystem::path& program) {
        namespace fs = std::filesystem;
        const fs::path original = fs::absolute(program);
        if (auto known = copies_.find(original); known != copies_.end()) return known->second;
        constexpr auto everyone_runs = fs::perms(0755);
        if (!dir_) {
            dir_.emplace("quillmar-e2e-programs-");
            if (!dir_->made()) throw std::runtime_error("cannot make a temporary directory");
            fs::permissions(dir_->path(), everyone_runs);
        }
        // A directory each, so that the copy keeps the program's file name.
        const fs::path place = dir_->path() / std::to_string(copies_.size());
        fs::create_directory(place);
        fs::permissions(place, everyone_runs);
        const fs::path copy = place / original.filename();
        fs::copy_file(original, copy);
        fs::permissions(copy, everyone_runs);
        if (!others_can_run(copy))
            throw std::runtime_error("the user nobody cannot reach " + copy.string() + " either");
        return copies_[original] = copy;
    }

private:
    std::optional<quillmar::platform::temporary_directory> dir_;
    std::map<std::filesystem::path, std::filesystem::path> copies_;
};

}  // namespace

std::string runnable_unprivileged(const std::string& program) {
    // A bare name is looked up on PATH, as the run itself would. Under Wine
    // no run is made as another user, and a copy under /tmp would not be
    // trusted there (Wine shows it as a directory everyone may rename in).
    if (windows() || program.find('/') == std::string::npos || others_can_run(program)) return program;
    static reachable_copies copies;
    return copies.of(program).string();
}

std::string quillmar_binary() { return from_env("QUILLMAR_E2E_BIN", QUILLMAR_BIN); }
std::string stand_in_signer_file() { return from_env("QUILLMAR_E2E_SIGNER", STAND_IN_SIGNER); }
std::string stand_in_signer() {
    std::string signer = std::filesystem::absolute(stand_in_signer_file()).string();
    // As root, unprivileged runs are made as nobody, which must be able to
    // start the signer that quillmar.ini names; the settings are written
    // before the run, so for every run.
    if (geteuid() == 0) signer = runnable_unprivileged(signer);
    return program_path(signer);
}

bool windows() { return from_env("QUILLMAR_E2E_PLATFORM", "") == "windows"; }

std::string written(std::string_view text) { return windows() ? test_support::crlf(text) : std::string(text); }

std::string program_path(const std::filesystem::path& path) {
    if (!windows()) return path.string();
    std::string seen = "Z:" + path.string();
    for (char& c : seen)
        if (c == '/') c = '\\';
    return seen;
}

const char* not_under_wine(const run_options& options) {
    if (!windows()) return nullptr;
    if (options.unprivileged)
        return "needs POSIX file permissions to hold for the run: Windows controls access with "
               "ACLs, which Wine does not give the program, and as root the run would be made as "
               "nobody, for whom Wine refuses a prefix owned by root";
    if (options.interrupt)
        return "sends a POSIX signal to the run: a Windows program is not ended by SIGINT or "
               "SIGTERM, and has no exit status of 128 plus a signal number";
    return nullptr;
}

namespace {

// Where sandboxes are made: QUILLMAR_E2E_SANDBOXES, else the system's
// temporary directory. Under Wine the program examines every directory from
// the root down to what it trusts, and Wine shows a directory that others
// may write as one in which everyone may rename and delete, whatever its
// sticky bit: there the sandboxes must be in a directory that no one else
// may write, nor any directory above it (so not in /tmp).
const std::filesystem::path& sandbox_parent() {
    static const std::filesystem::path parent = [] {
        const std::filesystem::path chosen = from_env("QUILLMAR_E2E_SANDBOXES", "");
        if (!windows()) return chosen;
        std::error_code ec;
        const std::filesystem::path start =
            chosen.empty() ? std::filesystem::temp_directory_path(ec) : std::filesystem::absolute(chosen, ec);
        for (std::filesystem::path at = start;; at = at.parent_path()) {
            struct stat st {};
            if (ec || stat(at.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
                throw std::runtime_error(at.string() + " may be written by others (or cannot be examined): set "
                                         "QUILLMAR_E2E_SANDBOXES to a directory that no one else may write, nor "
                                         "any directory above it, as tests/windows/run.sh does");
            if (at == at.parent_path()) break;
        }
        return start;
    }();
    return parent;
}

}  // namespace

sandbox::sandbox() : made_("quillmar-e2e-", sandbox_parent()), outputs_("quillmar-e2e-out-") {
    if (!made_.made() || !outputs_.made()) throw std::runtime_error("cannot make a temporary directory");
}

sandbox::~sandbox() {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    // Make everything removable again after tests that took permissions away;
    // the directories go with their objects.
    restore_permissions();
}

void sandbox::restore_permissions() const {
    std::error_code ec;
    std::filesystem::permissions(dir(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(dir(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
}

bool sandbox::mount_small_file_system(const std::string& name, std::size_t bytes, std::size_t files) {
    std::filesystem::create_directory(path(name));
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (files != 0) options += ",nr_inodes=" + std::to_string(files);
    if (mount("quillmar-e2e", path(name).c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounts_.push_back(path(name));
    return true;
}

void sandbox::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path(name), std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::string sandbox::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool sandbox::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

std::string private_gnupg_home() {
    static const sandbox box;
    static const std::string home = [] {
        std::filesystem::create_directory(box.path("gnupg"));
        std::filesystem::permissions(box.path("gnupg"), std::filesystem::perms::owner_all);
        return program_path(box.path("gnupg"));
    }();
    return home;
}

const char* password_database_unavailable() {
    if (windows()) return "quillmar.exe does not read the password database";
    if (geteuid() != 0) return "only root may put another password database in place for a run";
    return nullptr;
}

std::string password_database_with(uid_t uid, const std::string& home, const std::string& added) {
    std::ifstream in("/etc/passwd", std::ios::binary);
    std::string out;
    // name:password:uid:gid:comment:home:shell
    for (std::string line; std::getline(in, line);) {
        std::vector<std::size_t> colons;
        for (std::size_t at = line.find(':'); at != std::string::npos; at = line.find(':', at + 1)) colons.push_back(at);
        if (colons.size() == 6 && line.substr(colons[1] + 1, colons[2] - colons[1] - 1) == std::to_string(uid))
            line.replace(colons[4] + 1, colons[5] - colons[4] - 1, home);
        out += line + "\n";
    }
    return out + added;
}

std::string settings_text(const std::string& user_id) {
    return "# signer and key\npgp_path " + stand_in_signer() + "\nsender " + user_id + "\n";
}

void sandbox::write_settings(const std::string& user_id) const {
    write("quillmar.ini", settings_text(user_id));
}

std::map<std::string, std::string> sandbox::files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir()))
        if (entry.is_regular_file()) {
            std::string name = std::filesystem::relative(entry.path(), dir()).generic_string();
            found[name] = read(name);
        }
    return found;
}

run_result sandbox::run(const std::vector<std::string>& args, const run_options& options) const {
    return start(args, options).wait();
}

run_result sandbox::run_command(std::vector<std::string> command, const run_options& options) const {
    return start_command(std::move(command), options).wait();
}

started_run sandbox::start(const std::vector<std::string>& args, const run_options& options) const {
    std::vector<std::string> command;
    if (const char* runner = std::getenv("QUILLMAR_E2E_RUNNER"); runner && *runner)
        command.push_back(runner);
    std::string program = options.program.empty() ? quillmar_binary() : options.program;
    if (options.unprivileged && geteuid() == 0) program = runnable_unprivileged(program);
    command.push_back(program);
    command.insert(command.end(), args.begin(), args.end());
    return start_command(std::move(command), options);
}

started_run sandbox::start_command(std::vector<std::string> command, const run_options& options) const {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    // Each run its own file for its standard output, so that runs may overlap.
    static unsigned serial = 0;
    std::string out_path = outputs_ / std::to_string(serial++);
    std::string err_path = out_path + "-err";
    const bool drop_root = options.unprivileged && geteuid() == 0;
    if (drop_root) {
        // Hand the sandbox to the unprivileged user; the permissions tests
        // set stay as they are.
        auto hand_over = [](const std::filesystem::path& p) {
            if (lchown(p.c_str(), unprivileged_id, unprivileged_id) != 0)
                throw std::runtime_error("cannot hand " + p.string() + " to the unprivileged user");
        };
        hand_over(dir());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir()))
            hand_over(entry.path());
    }
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(126);
        if (options.interrupt) setpgid(0, 0);
        if (!options.password_database.empty() &&
            (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(options.password_database.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0))
            _exit(125);
        if (drop_root && (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 ||
                          setuid(unprivileged_id) != 0))
            _exit(126);
        if (chdir((dir() / options.directory).c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
        for (const std::string& name : options.unset) unsetenv(name.c_str());
        if (options.file_size_limit) {
            // A Windows program has no SIGXFSZ to ignore, so for quillmar.exe
            // under Wine it is ignored here: a write past the limit then fails
            // as on a full disk. The POSIX build must ignore it itself.
            if (windows()) signal(SIGXFSZ, SIG_IGN);
            rlimit limit{*options.file_size_limit, *options.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Both sides set the group, so that it exists before any signal is sent.
    if (options.interrupt) setpgid(pid, pid);
    return started_run(*this, pid, std::move(out_path), options.interrupt);
}

started_run::started_run(const sandbox& box, pid_t pid, std::string out_path,
                         std::optional<interruption> interrupt)
    : box_(&box), pid_(pid), out_path_(std::move(out_path)), interrupt_(std::move(interrupt)) {}

started_run::started_run(started_run&& other) noexcept
    : box_(other.box_), pid_(std::exchange(other.pid_, -1)), out_path_(std::move(other.out_path_)),
      interrupt_(std::move(other.interrupt_)) {}

started_run::~started_run() {
    if (pid_ < 0) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    std::filesystem::remove(out_path_, ec);
    std::filesystem::remove(out_path_ + "-err", ec);
}

run_result started_run::wait() {
    if (pid_ < 0) throw std::logic_error("the run was waited for already");
    const pid_t pid = std::exchange(pid_, -1);
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool sent = false;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        if (interrupt_ && !sent && box_->exists(interrupt_->when_exists)) {
            kill(interrupt_->whole_group ? -pid : pid, interrupt_->signal);
            sent = true;
        } else if (std::chrono::steady_clock::now() > give_up) {
            kill(interrupt_ ? -pid : pid, SIGKILL);
        }
        usleep(2000);
    }
    // Whatever of an interrupted run is left, such as a signer whose caller
    // was stopped, ends here.
    if (interrupt_) kill(-pid, SIGKILL);
    run_result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::string err_path = out_path_ + "-err";
    for (auto [path, text] : {std::pair{&out_path_, &result.out}, std::pair{&err_path, &result.err}}) {
        std::ifstream in(*path, std::ios::binary);
        text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        in.close();
        std::filesystem::remove(*path);
    }
    return result;
}

}  // namespace e2e
