// quillmar-verify: checks the signature of a signed control message with
// GnuPG as a news server does, and says in one line whether it holds for the
// article as it stands.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "article/server_reading.h"
#include "common/armor.h"
#include "common/command_line.h"
#include "common/report.h"
#include "common/result.h"
#include "common/text_file.h"
#include "platform/names.h"
#include "platform/processes.h"
#include "platform/temporary.h"
#include "verify/gpg_status.h"
#include "verify/signed_article.h"
#include "verify/verify_arguments.h"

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

// The two ways a check ends without a good signature, as failures: a
// verdict on the article (a refusal included) is the one line on standard
// output; where no verdict can be given (a file or gpg failed), one line on
// standard error says why and standard output stays empty.
failure verdict(std::string line) { return {std::move(line), {}}; }
failure no_verdict(std::string why) { return {{}, std::move(why)}; }

// Prints a failure's lines; exit status 1.
int report_failure(const failure& f) {
    if (!f.cause.empty()) report::line(stderr, prefix, f.cause);
    if (!f.line.empty()) report::line(stdout, prefix, f.line);
    return 1;
}

// Why a file could not be read: "cannot open WHAT NAME: REASON."
std::string unreadable(const char* what, const std::string& name, int error) {
    return std::string("cannot open ") + what + " " + report::visible(name) + ": " +
           report::file_failure(name, error) + ".";
}

// The article's text.
result<std::string> read_article(const std::string& path) {
    file_text read = read_text_file(path);
    if (!read.ok()) return no_verdict(unreadable("file", path, read.error));
    return std::move(read.text);
}

// The keys of the keyring file at `path`: a regular file (not a pipe or a
// device, which could hold gpg up) that can be read.
result<std::string> read_keyring(const std::string& path) {
    std::error_code ec;
    const fs::path keyring_path = platform::file_path(path);
    if (fs::exists(keyring_path, ec) && !fs::is_regular_file(keyring_path, ec) &&
        !fs::is_directory(keyring_path, ec))
        return no_verdict("cannot open keyring " + report::visible(path) + ": it is not a regular file.");
    file_text read = read_text_file(path);
    if (!read.ok()) return no_verdict(unreadable("keyring", path, read.error));
    return std::move(read.text);
}

// The name of the keyring gpg is to read for the keyring file at `path`,
// holding `keys`. gpg reads a keyring or a keybox as it is, but an armored
// key file (gpg --armor --export) only once its armor is taken off, into
// the scratch directory.
result<std::string> keyring_for_gpg(const std::string& path, const std::string& keys, const platform::temporary_directory& scratch) {
    std::error_code ec;
    if (!pgp_armor::begins_with_armor(keys))
        return platform::path_name(fs::absolute(platform::file_path(path), ec));
    const std::string keyring = scratch / "keyring.gpg";
    const platform::program_result dearmor =
        platform::run_program("gpg", {"--batch", "--no-tty", "--quiet", "--homedir", scratch / "home", "--yes",
                                      "--output", keyring, "--dearmor", path});
    if (!dearmor.started) return no_verdict("cannot run gpg: " + dearmor.error + ".");
    if (dearmor.status() != 0)
        return no_verdict("cannot read the armored keyring " + report::visible(path) + ": gpg " +
                          report::how_ended(dearmor) + ".");
    return keyring;
}

// gpg's arguments for the keys of the keyring file at `path` and no other:
// a throwaway home in the scratch directory, so that no other keyring is
// consulted.
result<std::vector<std::string>> keyring_home(const std::string& path, const platform::temporary_directory& scratch) {
    const result<std::string> keys = read_keyring(path);
    if (!keys) return keys.error();
    // gpg reads a keyring name without a directory from its home.
    std::error_code ec;
    const fs::path home_dir = platform::file_path(scratch / "home");
    fs::create_directory(home_dir, ec);
    fs::permissions(home_dir, fs::perms::owner_all, ec);
    const result<std::string> keyring = keyring_for_gpg(path, *keys, scratch);
    if (!keyring) return keyring.error();
    return std::vector<std::string>{"--homedir", scratch / "home", "--no-default-keyring", "--keyring", *keyring};
}

// gpg's arguments for the GnuPG home `dir`, which must exist.
result<std::vector<std::string>> homedir_home(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(platform::file_path(dir), ec))
        return no_verdict("the GnuPG home directory " + report::visible(dir) + " does not exist.");
    return std::vector<std::string>{"--homedir", dir};
}

// gpg's arguments for the keys the command line names; none for gpg's
// default home.
result<std::vector<std::string>> gpg_home(const verify::verify_arguments& given, const platform::temporary_directory& scratch) {
    if (!given.keyring.empty()) return keyring_home(given.keyring, scratch);
    if (!given.homedir.empty()) return homedir_home(given.homedir);
    return std::vector<std::string>{};
}

// Has gpg check the rebuilt signature against the rebuilt text, with its
// status lines and its log written into the scratch directory. gpg's exit
// status, when it ended by itself.
result<int> run_gpg_verify(const verify::server_check& check, const std::vector<std::string>& home,
                           const platform::temporary_directory& scratch) {
    const std::string signature = scratch / "signature.asc", text = scratch / "text";
    if (!write_text_file(signature, check.signature) || !write_text_file(text, check.text))
        return no_verdict("cannot write a temporary file.");
    std::vector<std::string> args = {"--batch", "--no-tty", "--status-file", scratch / "status",
                                     "--log-file", scratch / "log", "--trust-model", "always",
                                     "--no-auto-key-retrieve"};
    args.insert(args.end(), home.begin(), home.end());
    args.insert(args.end(), {"--verify", signature, text});
    const platform::program_result gpg = platform::run_program("gpg", args);
    if (!gpg.started) return no_verdict("cannot run gpg: " + gpg.error + ".");
    if (!gpg.exited) return no_verdict("gpg " + report::how_ended(gpg) + ".");
    return gpg.exit_status;
}

// What gpg wrote to the file `name` of the scratch directory (`what` it
// is, for a message); empty when gpg wrote no such file, having stopped
// before it made it.
result<std::string> gpg_output(const platform::temporary_directory& scratch, const char* name, const char* what) {
    const std::string path = scratch / name;
    std::error_code ec;
    if (!fs::exists(platform::file_path(path), ec) && !ec) return std::string();
    file_text read = read_text_file(path);
    if (!read.ok())
        return no_verdict(std::string("cannot read gpg's ") + what + ": " + report::file_failure(path, read.error) + ".");
    return std::move(read.text);
}

// gpg's own words on standard error, for a gpg that checked no signature.
void pass_on_gpg_log(const platform::temporary_directory& scratch, int exit_status) {
    const result<std::string> read = gpg_output(scratch, "log", "log");
    if (!read) {
        report_failure(read.error());
        return;
    }
    std::string log = *read;
    if (!log.empty() && log.back() != '\n') log += '\n';
    std::fputs(log.empty() ? ("quillmar-verify: gpg ended with exit status " + std::to_string(exit_status) +
                              " and said nothing.\n").c_str()
                           : log.c_str(),
               stderr);
}

// gpg's verdict, from the status lines it wrote and its exit status.
result<verify::gpg_verdict> gpg_verdict_of(const platform::temporary_directory& scratch, int exit_status) {
    const result<std::string> status_lines = gpg_output(scratch, "status", "status lines");
    if (!status_lines) return status_lines.error();
    verify::gpg_verdict verdict = verify::read_gpg_status(*status_lines, exit_status);
    if (verdict.result == verify::gpg_verdict::gpg_failed) pass_on_gpg_log(scratch, exit_status);
    return verdict;
}

// Checks the article as a news server does; the exit status.
int verify_article(const verify::verify_arguments& given) {
    const result<std::string> text = read_article(given.article);
    if (!text) return report_failure(text.error());
    const server_reading reading = read_as_server(*text);
    const result<verify::pgp_sig> sig = verify::read_pgp_sig(reading);
    if (!sig) return report_failure(sig.error());
    const verify::server_check check = verify::rebuild_for_check(reading, *sig);
    if (!check.refusal.empty()) return report_failure(verdict(check.refusal));

    const platform::temporary_directory scratch("quillmar-verify-");
    if (!scratch.made()) return report_failure(no_verdict("cannot create a temporary directory."));
    const result<std::vector<std::string>> home = gpg_home(given, scratch);
    if (!home) return report_failure(home.error());
    const result<int> exit_status = run_gpg_verify(check, *home, scratch);
    if (!exit_status) return report_failure(exit_status.error());
    const result<verify::gpg_verdict> gpg = gpg_verdict_of(scratch, *exit_status);
    if (!gpg) return report_failure(gpg.error());
    report::line(stdout, prefix, verify::verdict_line(*gpg));
    return gpg->passes() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    if (command_line::standard_option option = command_line::standard_option_of(args);
        option != command_line::standard_option::none)
        return report::answer(stdout, option, "quillmar-verify", help);
    const std::optional<verify::verify_arguments> given = verify::parse_verify_arguments(args);
    if (!given) return report::usage_error(prefix, usage);
    return verify_article(*given);
}
