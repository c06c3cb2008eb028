// A fresh temporary working directory for one run of the real binary, with
// what the run sees there (settings, article, signer) and everything it
// leaves behind. Sandboxes are made in QUILLMAR_E2E_SANDBOXES, else in the
// system's temporary directory; under Wine that directory and every one
// above it must be writable by no one else (see sandbox_parent).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/temporary.h"

namespace e2e {

struct run_result {
    int status = -1; // the exit status as a POSIX shell sees it
    std::string out; // everything written to standard output
    std::string err; // everything written to standard error
};

// A signal sent to the run once a file appears in the sandbox, such as a
// marker that the stand-in signer writes while it waits.
struct interruption {
    std::string when_exists; // a name in the sandbox
    int signal = 0;
    bool whole_group = false; // the run and the signer, as a terminal's Ctrl-C does
};

struct run_options {
    std::vector<std::pair<std::string, std::string>> env; // added to the environment
    std::optional<rlim_t> file_size_limit;                // RLIMIT_FSIZE in bytes
    std::string program;                                   // run this instead of quillmar
    std::string directory; // run in this directory of the sandbox instead of the sandbox itself
    // Runs without the powers of root, so that file permissions hold: as
    // root, the sandbox is handed to the user nobody and the run is made as
    // that user, of a copy of the program where nobody cannot reach it (see
    // runnable_unprivileged); otherwise the run is made as the current user.
    bool unprivileged = false;
    std::optional<interruption> interrupt;
    // Taken out of the environment.
    std::vector<std::string> unset;
    // A file that stands in for /etc/passwd for the run alone (in a mount
    // namespace of its own), so that a test can give this user another home
    // or another account a primary group without touching the system's; see
    // password_database_unavailable.
    std::string password_database;
};

// Options for a run with the stand-in signer in `mode`, and perhaps a limit
// on the size of every file the run writes.
inline run_options signer_mode(const std::string& mode,
                               std::optional<rlim_t> file_size_limit = std::nullopt) {
    run_options options;
    options.env = {{"STANDIN_MODE", mode}};
    options.file_size_limit = file_size_limit;
    return options;
}

// Why a run cannot have a password database of its own here (only root may
// mount), or nullptr when it can.
const char* password_database_unavailable();

// The system's password database (/etc/passwd) with the home of the account
// `uid` replaced by `home`, and `added` lines after it.
std::string password_database_with(uid_t uid, const std::string& home, const std::string& added = "");

// A private GnuPG home (mode 700) made once for the test program, as the
// program under test names it: quillmar-gpg refuses a home that does not
// exist, and the tests that run it with a stand-in gpg give it this one.
std::string private_gnupg_home();

// The user nobody, as whom unprivileged runs are made when the tests run as root.
inline constexpr uid_t unprivileged_id = 65534;

// The environment variable `name`, or `fallback` when it is unset or empty.
std::string from_env(const char* name, const char* fallback);

// The program under test and the stand-in signer. QUILLMAR_E2E_BIN,
// QUILLMAR_E2E_SIGNER and QUILLMAR_E2E_RUNNER (a program that runs the
// binary, such as an emulator) override the paths the build compiled in.
std::string quillmar_binary();
std::string stand_in_signer_file(); // where the stand-in is, for this process
std::string stand_in_signer();      // as quillmar.ini names it

// `program` as the user nobody can start it: the path itself when others can
// reach and execute the file there, otherwise a copy in a temporary
// directory they can reach (made once per test process, removed at exit).
// Runs as nobody use it for the program run; as root, stand_in_signer()
// names the stand-in by it.
std::string runnable_unprivileged(const std::string& program);

// True when the program under test is quillmar.exe run under Wine
// (QUILLMAR_E2E_PLATFORM=windows): its files and standard output are text
// with CR LF line ends, and it sees paths as Windows paths.
bool windows();

// `text` as the program writes it to a file or to standard output: on
// Windows each line feed is stored as a carriage return and line feed.
std::string written(std::string_view text);

// Why a run with `options` cannot be made against quillmar.exe under Wine,
// or nullptr when it can (always on this machine's own build).
const char* not_under_wine(const run_options& options);

// An absolute path of this machine as the program under test sees it: under
// Wine the root directory is drive Z: and directories are separated by
// backslashes.
std::string program_path(const std::filesystem::path& path);

class sandbox;

// A run started without waiting for it, with its own captured standard
// output, so that runs can overlap. Destroyed without wait(), it is killed.
class started_run {
public:
    started_run(const sandbox& box, pid_t pid, std::string out_path, std::optional<interruption> interrupt);
    started_run(started_run&& other) noexcept;
    started_run& operator=(started_run&&) = delete;
    ~started_run();

    pid_t pid() const { return pid_; }

    // Waits for the run to end (sending the interruption when its file
    // appears) and returns what it did. A run still going after 120 seconds
    // is killed (SIGKILL), and shows as such in its status.
    run_result wait();

private:
    const sandbox* box_;
    pid_t pid_;
    std::string out_path_;
    std::optional<interruption> interrupt_;
};

class sandbox {
public:
    sandbox();
    ~sandbox();
    sandbox(const sandbox&) = delete;
    sandbox& operator=(const sandbox&) = delete;

    const std::filesystem::path& dir() const { return made_.path(); }
    std::filesystem::path path(const std::string& name) const { return dir() / name; }

    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

    // quillmar.ini naming the stand-in signer and `user_id`.
    void write_settings(const std::string& user_id = "news@example.org") const;

    // Gives the owner every permission on everything in the sandbox again.
    void restore_permissions() const;

    // Mounts a new file system of `bytes` bytes (and room for `files` files
    // and directories, its root included, where `files` is not 0) on the
    // directory `name`, which it creates; "." mounts it on the sandbox
    // itself, hiding what is there. It is unmounted with the sandbox. False
    // when this process may not mount.
    bool mount_small_file_system(const std::string& name, std::size_t bytes, std::size_t files = 0);

    // Every regular file under the directory, by relative path, with its bytes.
    std::map<std::string, std::string> files() const;

    // Runs quillmar (or options.program) with `args` in this directory.
    run_result run(const std::vector<std::string>& args, const run_options& options = {}) const;

    // Runs `command` (a program and its arguments) in this directory.
    run_result run_command(std::vector<std::string> command, const run_options& options = {}) const;

    // As run and run_command, without waiting for the run to end.
    started_run start(const std::vector<std::string>& args, const run_options& options = {}) const;
    started_run start_command(std::vector<std::string> command, const run_options& options = {}) const;

private:
    quillmar::platform::temporary_directory made_;   // the sandbox
    quillmar::platform::temporary_directory outputs_; // what the runs write to their standard streams
    std::vector<std::filesystem::path> mounts_;
};

// The text of the quillmar.ini that write_settings writes.
std::string settings_text(const std::string& user_id = "news@example.org");

}  // namespace e2e
