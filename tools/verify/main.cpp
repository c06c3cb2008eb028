// quillmar-verify: checks the signature of a signed control message with
// GnuPG as a news server does, and says in one line whether it holds for the
// article as it stands.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "article/server_reading.h"
#include "common/armor.h"
#include "common/text_file.h"
#include "platform/platform.h"
#include "verify/gpg_status.h"
#include "verify/signed_article.h"

namespace {

using namespace quillmar;
namespace fs = std::filesystem;

constexpr const char* usage = "usage: quillmar-verify [--homedir DIR | --keyring FILE] ARTICLE";

int say(const std::string& text, int status) {
    std::printf("quillmar-verify: %s\n", text.c_str());
    return status;
}

struct options {
    std::string homedir, keyring, article;
};

// A directory of this process's own, removed with everything in it at the end.
class scratch_dir {
public:
    scratch_dir() {
        std::random_device random;
        std::error_code ec;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            fs::path candidate = fs::temp_directory_path(ec) /
                                 ("quillmar-verify-" + std::to_string(random()));
            if (!ec && fs::create_directory(candidate, ec)) path_ = candidate;
        }
        if (!path_.empty()) fs::permissions(path_, fs::perms::owner_all, ec);
    }
    ~scratch_dir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    bool made() const { return !path_.empty(); }
    std::string operator/(const char* name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

std::string verdict_line(const verify::gpg_verdict& v) {
    using verify::gpg_verdict;
    const std::string from = verify::escaped(v.user_id);
    const std::string key = v.fingerprint.empty() ? "key " + v.key_id : "key " + v.fingerprint;
    switch (v.result) {
    case gpg_verdict::good: return "good signature from " + from + ", " + key;
    case gpg_verdict::expired_key:
        return "good signature from " + from + ", " + key + "; the key has expired since";
    case gpg_verdict::bad: return "bad signature from " + from + ", " + key;
    case gpg_verdict::unknown_key: return "unknown key " + v.key_id;
    case gpg_verdict::revoked_key: return "signature by the revoked " + key + " (" + from + ")";
    case gpg_verdict::expired_sig: return "the signature has expired";
    case gpg_verdict::unusable: return "gpg could not check the signature";
    case gpg_verdict::gpg_failed: return "gpg failed: it checked no signature";
    }
    return {};
}

int verify_article(const options& opt) {
    std::string article_text;
    switch (read_text_file(opt.article, article_text)) {
    case read_status::cannot_open: return say("cannot open file " + opt.article + ".", 1);
    case read_status::read_error: return say("cannot read file " + opt.article + ".", 1);
    case read_status::ok: break;
    }
    const server_reading reading = read_as_server(article_text);
    verify::pgp_sig sig;
    std::string problem;
    switch (verify::read_pgp_sig(reading, sig, problem)) {
    case verify::sig_status::absent: return say("no X-PGP-Sig header", 1);
    case verify::sig_status::malformed: return say("malformed X-PGP-Sig header: " + problem, 1);
    case verify::sig_status::ok: break;
    }
    verify::server_check check = verify::rebuild_for_check(reading, sig);
    if (!check.refusal.empty()) return say(check.refusal, 1);

    std::vector<std::string> home;
    scratch_dir scratch;
    if (!scratch.made()) return say("cannot create a temporary directory.", 1);
    if (!opt.keyring.empty()) {
        std::error_code ec;
        std::string keys;
        if (!fs::is_regular_file(opt.keyring, ec) || read_text_file(opt.keyring, keys) != read_status::ok)
            return say("cannot open keyring " + opt.keyring + ".", 1);
        // A throwaway home, so that no other keyring is consulted; gpg reads
        // a keyring name without a directory from its home.
        fs::create_directory(scratch / "home", ec);
        fs::permissions(scratch / "home", fs::perms::owner_all, ec);
        std::string keyring = fs::absolute(opt.keyring, ec).string();
        // gpg reads a keyring or a keybox as it is, but an armored key file
        // (gpg --armor --export) only once its armor is taken off.
        if (pgp_armor::begins_with_armor(keys)) {
            keyring = scratch / "keyring.gpg";
            if (platform::run_program("gpg", {"--batch", "--no-tty", "--quiet", "--homedir",
                                              scratch / "home", "--yes", "--output", keyring,
                                              "--dearmor", opt.keyring})
                    .status() != 0)
                return say("cannot read the armored keyring " + opt.keyring + ".", 1);
        }
        home = {"--homedir", scratch / "home", "--no-default-keyring", "--keyring", keyring};
    } else if (!opt.homedir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(opt.homedir, ec))
            return say("the GnuPG home directory " + opt.homedir + " does not exist.", 1);
        home = {"--homedir", opt.homedir};
    }

    const std::string signature = scratch / "signature.asc", text = scratch / "text",
                      status = scratch / "status";
    if (!write_text_file(signature, check.signature) || !write_text_file(text, check.text))
        return say("cannot write a temporary file.", 1);
    std::vector<std::string> args = {"--batch", "--no-tty", "--status-file", status,
                                     "--log-file", scratch / "log", "--trust-model", "always",
                                     "--no-auto-key-retrieve"};
    args.insert(args.end(), home.begin(), home.end());
    args.insert(args.end(), {"--verify", signature, text});
    int exit_status = platform::run_program("gpg", args).status();
    if (exit_status == -1) return say("cannot run gpg.", 1);

    std::string status_lines;
    read_text_file(status, status_lines);
    verify::gpg_verdict verdict = verify::read_gpg_status(status_lines, exit_status);
    if (verdict.result == verify::gpg_verdict::gpg_failed) {
        // gpg's own words say why.
        std::string log;
        read_text_file(scratch / "log", log);
        if (!log.empty() && log.back() != '\n') log += '\n';
        std::fputs(log.empty() ? ("quillmar-verify: gpg ended with exit status " + std::to_string(exit_status) +
                                  " and said nothing.\n").c_str()
                               : log.c_str(),
                   stderr);
    }
    return say(verdict_line(verdict), verdict.passes() ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    options opt;
    bool usage_error = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n"
                        "Checks the X-PGP-Sig signature of a signed control message with gpg, as a\n"
                        "news server does: the detached signature against the signed headers and\n"
                        "the body. Prints one line: the good signature's user id and key fingerprint\n"
                        "(exit status 0), or why the article does not pass (exit status 1).\n"
                        "  --homedir DIR   use the GnuPG home DIR instead of the default one\n"
                        "  --keyring FILE  use the keys of FILE and no other: a keyring, a keybox or\n"
                        "                  an armored key file\n"
                        "  -h, --help      print this text\n"
                        "  --version       print the version\n",
                        usage);
            return 0;
        }
        if (arg == "--version") {
            std::printf("quillmar-verify %s\n", QUILLMAR_VERSION);
            return 0;
        }
        bool home_option = arg == "--homedir" || arg == "--keyring";
        if (home_option && opt.homedir.empty() && opt.keyring.empty() && i + 1 < args.size() &&
            !args[i + 1].empty())
            (arg == "--homedir" ? opt.homedir : opt.keyring) = args[++i];
        else if (!home_option && opt.article.empty() && !arg.empty() && !arg.starts_with("--"))
            opt.article = arg;
        else
            usage_error = true;
    }
    if (usage_error || opt.article.empty()) {
        std::fprintf(stderr, "quillmar-verify: %s\n", usage);
        return 1;
    }
    return verify_article(opt);
}
