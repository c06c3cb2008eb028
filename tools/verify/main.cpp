// quillmar-verify: checks the signature of a signed control message with
// GnuPG as a news server does, and says in one line whether it holds for the
// article as it stands.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "article/server_reading.h"
#include "common/armor.h"
#include "common/report.h"
#include "common/text_file.h"
#include "platform/names.h"
#include "platform/processes.h"
#include "platform/temporary.h"
#include "verify/gpg_status.h"
#include "verify/signed_article.h"

namespace {

using namespace quillmar;
namespace fs = std::filesystem;

constexpr const char* usage = "usage: quillmar-verify [--homedir DIR | --keyring FILE] ARTICLE";

constexpr const char* help =
    "usage: quillmar-verify [--homedir DIR | --keyring FILE] ARTICLE\n"
    "       quillmar-verify -h | --help | --version\n"
    "Checks the X-PGP-Sig signature of a signed control message with gpg, as a\n"
    "news server does: the detached signature against the signed headers and\n"
    "the body. Prints one line on standard output, its verdict on the article:\n"
    "the good signature's user id and key fingerprint (exit status 0), or why\n"
    "the article does not pass (exit status 1). A file or gpg that fails is\n"
    "reported on standard error (exit status 1), a usage error too (exit status 2).\n"
    "  --homedir DIR   use the GnuPG home DIR instead of the default one\n"
    "  --keyring FILE  use the keys of FILE and no other: a keyring, a keybox or\n"
    "                  an armored key file\n"
    "  -h, --help      print this text\n"
    "  --version       print the version\n";

constexpr std::string_view prefix = "quillmar-verify";

// The verdict on the article, a refusal included: the one line on standard
// output.
int say(const std::string& text, int status) {
    report::line(stdout, prefix, text);
    return status;
}

// A file or gpg that failed: no verdict, a line on standard error.
int fail(const std::string& text) {
    report::line(stderr, prefix, text);
    return 1;
}

struct options {
    std::string homedir, keyring, article;
};

// Why a file could not be read: "cannot open WHAT NAME: REASON."
std::string unreadable(const char* what, const std::string& name, int error) {
    return std::string("cannot open ") + what + " " + report::visible(name) + ": " +
           report::file_failure(name, error) + ".";
}

// How gpg ended, when it did not end well.
std::string gpg_ending(const platform::program_result& gpg) {
    return gpg.signal   ? "was ended by signal " + std::to_string(gpg.signal)
           : gpg.exited ? "ended with exit status " + std::to_string(gpg.exit_status)
                        : "ended, with an exit status that could not be learned";
}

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
    errno = 0;
    switch (read_text_file(opt.article, article_text)) {
    case read_status::cannot_open: return fail(unreadable("file", opt.article, errno));
    case read_status::read_error: return fail(unreadable("file", opt.article, errno));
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
    const platform::temporary_directory scratch("quillmar-verify-");
    if (!scratch.made()) return fail("cannot create a temporary directory.");
    if (!opt.keyring.empty()) {
        std::error_code ec;
        std::string keys;
        // Not a pipe or a device, which could hold gpg up.
        const fs::path keyring_path = platform::file_path(opt.keyring);
        if (fs::exists(keyring_path, ec) && !fs::is_regular_file(keyring_path, ec) &&
            !fs::is_directory(keyring_path, ec))
            return fail("cannot open keyring " + report::visible(opt.keyring) + ": it is not a regular file.");
        errno = 0;
        if (read_text_file(opt.keyring, keys) != read_status::ok)
            return fail(unreadable("keyring", opt.keyring, errno));
        // A throwaway home, so that no other keyring is consulted; gpg reads
        // a keyring name without a directory from its home.
        const fs::path home_dir = platform::file_path(scratch / "home");
        fs::create_directory(home_dir, ec);
        fs::permissions(home_dir, fs::perms::owner_all, ec);
        std::string keyring = platform::path_name(fs::absolute(platform::file_path(opt.keyring), ec));
        // gpg reads a keyring or a keybox as it is, but an armored key file
        // (gpg --armor --export) only once its armor is taken off.
        if (pgp_armor::begins_with_armor(keys)) {
            keyring = scratch / "keyring.gpg";
            const platform::program_result dearmor = platform::run_program(
                "gpg", {"--batch", "--no-tty", "--quiet", "--homedir", scratch / "home", "--yes",
                        "--output", keyring, "--dearmor", opt.keyring});
            if (!dearmor.started) return fail("cannot run gpg: " + dearmor.error + ".");
            if (dearmor.status() != 0)
                return fail("cannot read the armored keyring " + report::visible(opt.keyring) + ": gpg " +
                            gpg_ending(dearmor) + ".");
        }
        home = {"--homedir", scratch / "home", "--no-default-keyring", "--keyring", keyring};
    } else if (!opt.homedir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(platform::file_path(opt.homedir), ec))
            return fail("the GnuPG home directory " + report::visible(opt.homedir) + " does not exist.");
        home = {"--homedir", opt.homedir};
    }

    const std::string signature = scratch / "signature.asc", text = scratch / "text",
                      status = scratch / "status";
    if (!write_text_file(signature, check.signature) || !write_text_file(text, check.text))
        return fail("cannot write a temporary file.");
    std::vector<std::string> args = {"--batch", "--no-tty", "--status-file", status,
                                     "--log-file", scratch / "log", "--trust-model", "always",
                                     "--no-auto-key-retrieve"};
    args.insert(args.end(), home.begin(), home.end());
    args.insert(args.end(), {"--verify", signature, text});
    const platform::program_result gpg = platform::run_program("gpg", args);
    if (!gpg.started) return fail("cannot run gpg: " + gpg.error + ".");
    if (!gpg.exited) return fail("gpg " + gpg_ending(gpg) + ".");
    const int exit_status = gpg.exit_status;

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
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    if (report::standard_option option = report::standard_option_of(args);
        option != report::standard_option::none)
        return report::answer(stdout, option, "quillmar-verify", help);
    options opt;
    bool usage_error = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool home_option = arg == "--homedir" || arg == "--keyring";
        if (home_option && opt.homedir.empty() && opt.keyring.empty() && i + 1 < args.size() &&
            !args[i + 1].empty())
            (arg == "--homedir" ? opt.homedir : opt.keyring) = args[++i];
        else if (!home_option && opt.article.empty() && !arg.empty() && !arg.starts_with("--"))
            opt.article = arg;
        else
            usage_error = true;
    }
    if (usage_error || opt.article.empty()) return report::usage_error(prefix, usage);
    return verify_article(opt);
}
