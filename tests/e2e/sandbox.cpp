#include "sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace e2e {

namespace {

std::string from_env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

}  // namespace

std::string quillmar_binary() { return from_env("QUILLMAR_E2E_BIN", QUILLMAR_BIN); }
std::string stand_in_signer_file() { return from_env("QUILLMAR_E2E_SIGNER", STAND_IN_SIGNER); }
std::string stand_in_signer() {
    return program_path(std::filesystem::absolute(stand_in_signer_file()));
}

bool windows() { return from_env("QUILLMAR_E2E_PLATFORM", "") == "windows"; }

std::string written(std::string_view text) {
    if (!windows()) return std::string(text);
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

std::string program_path(const std::filesystem::path& path) {
    if (!windows()) return path.string();
    std::string seen = "Z:" + path.string();
    for (char& c : seen)
        if (c == '/') c = '\\';
    return seen;
}

sandbox::sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmar-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

sandbox::~sandbox() {
    std::error_code ec;
    // Make everything removable again after tests that took permissions away.
    for (auto it = std::filesystem::recursive_directory_iterator(dir_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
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

void sandbox::write_settings(const std::string& user_id) const {
    write("quillmar.ini", "# signer and key\npgp_path " + stand_in_signer() + "\nsender " + user_id + "\n");
}

std::map<std::string, std::string> sandbox::files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
        if (entry.is_regular_file()) {
            std::string name = std::filesystem::relative(entry.path(), dir_).generic_string();
            found[name] = read(name);
        }
    return found;
}

run_result sandbox::run(const std::vector<std::string>& args, const run_options& options) const {
    std::vector<std::string> command;
    if (const char* runner = std::getenv("QUILLMAR_E2E_RUNNER"); runner && *runner)
        command.push_back(runner);
    command.push_back(options.program.empty() ? quillmar_binary() : options.program);
    command.insert(command.end(), args.begin(), args.end());
    return run_command(std::move(command), options);
}

run_result sandbox::run_command(std::vector<std::string> command, const run_options& options) const {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::string out_path = (std::filesystem::temp_directory_path() /
                            ("quillmar-e2e-out-" + std::to_string(getpid()))).string();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || chdir(dir_.c_str()) != 0) _exit(126);
        dup2(out, 1);
        dup2(in, 0);
        for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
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
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    run_result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(out_path, std::ios::binary);
    result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(out_path);
    return result;
}

}  // namespace e2e
