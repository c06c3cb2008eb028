// quillmar-verify: checks the signature of a signed control message with
// GnuPG and says in one line whether it holds for the article as it stands.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "article/read_article.h"
#include "article/signed_headers.h"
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
    switch (v.result) {
    case gpg_verdict::good: return "good signature from " + v.user_id + ", key " + v.fingerprint;
    case gpg_verdict::bad: return "bad signature from " + v.user_id + " (key " + v.key_id + ")";
    case gpg_verdict::unknown_key: return "unknown key " + v.key_id;
    case gpg_verdict::expired_key: return "signature by the expired key " + v.key_id;
    case gpg_verdict::revoked_key: return "signature by the revoked key " + v.key_id;
    case gpg_verdict::expired_sig: return "the signature has expired";
    case gpg_verdict::unusable: return "gpg could not check the signature";
    case gpg_verdict::no_signature:
        return "malformed X-PGP-Sig header: it holds no signed message";
    }
    return {};
}

int verify_article(const options& opt) {
    article a;
    switch (read_article(opt.article, a)) {
    case read_status::cannot_open: return say("cannot open file " + opt.article + ".", 1);
    case read_status::read_error: return say("cannot read file " + opt.article + ".", 1);
    case read_status::ok: break;
    }
    verify::pgp_sig sig;
    std::string problem;
    switch (verify::read_pgp_sig(a, sig, problem)) {
    case verify::sig_status::absent: return say("no X-PGP-Sig header", 1);
    case verify::sig_status::malformed: return say("malformed X-PGP-Sig header: " + problem, 1);
    case verify::sig_status::ok: break;
    }
    // A server would rebuild a folded header with its continuation lines.
    if (std::optional<std::string> folded = folded_signed_header(a, verify::signed_headers_of(a, sig)))
        return say("signed header " + *folded + " is folded; the signature covers its first line only", 1);

    std::vector<std::string> home;
    scratch_dir scratch;
    if (!scratch.made()) return say("cannot create a temporary directory.", 1);
    if (!opt.keyring.empty()) {
        std::error_code ec;
        if (!fs::is_regular_file(opt.keyring, ec)) return say("cannot open keyring " + opt.keyring + ".", 1);
        // A throwaway home, so that no other keyring is consulted; gpg reads
        // a keyring name without a directory from its home.
        home = {"--homedir", scratch / "home", "--no-default-keyring",
                "--keyring", fs::absolute(opt.keyring, ec).string()};
        fs::create_directory(scratch / "home", ec);
        fs::permissions(scratch / "home", fs::perms::owner_all, ec);
    } else if (!opt.homedir.empty()) {
        home = {"--homedir", opt.homedir};
    }

    const std::string message = scratch / "message.asc", data = scratch / "data",
                      status = scratch / "status";
    if (!write_text_file(message, verify::armored_message(sig)))
        return say("cannot write a temporary file.", 1);
    std::vector<std::string> args = {"--batch", "--no-tty", "--status-file", status,
                                     "--log-file", scratch / "log", "--trust-model", "always",
                                     "--no-auto-key-retrieve", "--yes", "--output", data};
    args.insert(args.end(), home.begin(), home.end());
    args.insert(args.end(), {"--verify", message});
    int exit_status = platform::run_program("gpg", args).status();
    if (exit_status == -1) return say("cannot run gpg.", 1);

    std::string status_lines, signed_text;
    read_text_file(status, status_lines);
    verify::gpg_verdict verdict = verify::read_gpg_status(status_lines, exit_status);
    if (verdict.result != verify::gpg_verdict::good) return say(verdict_line(verdict), 1);
    if (read_text_file(data, signed_text) != read_status::ok)
        return say("cannot read the signed text gpg wrote.", 1);
    std::string change =
        verify::describe_change(verify::signed_headers_of(a, sig), a.body(), signed_text);
    if (!change.empty()) return say(change, 1);
    return say(verdict_line(verdict), 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    options opt;
    bool usage_error = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            std::printf("%s\n"
                        "Checks the X-PGP-Sig signature of a signed control message with gpg and\n"
                        "prints one line: the good signature's user id and key fingerprint (exit\n"
                        "status 0), or why the article does not pass (exit status 1).\n"
                        "  --homedir DIR   use the GnuPG home DIR instead of the default one\n"
                        "  --keyring FILE  use the public keyring FILE and no other\n",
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
