#include "run/run.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "article/read_article.h"
#include "article/reading_refusals.h"
#include "article/server_reading.h"
#include "article/signed_headers.h"
#include "common/armor.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "signature/invoke_signer.h"
#include "signature/read_armor.h"
#include "signature/write_signed_article.h"
#include "trust/trust_check.h"

namespace quillmar {

namespace {

constexpr const char* usage = "usage: quillmar article output";

constexpr const char* help =
    "       quillmar --help | --version\n"
    "Signs a Usenet control message with PGP. The signer named by pgp_path in\n"
    "quillmar.ini (in the working directory) signs the article's Subject,\n"
    "Control, Message-ID, Date, From and Sender headers and its body, as the\n"
    "user id named by sender; quillmar writes the article to OUTPUT with the\n"
    "X-Info and X-PGP-Sig headers added. The signer takes PGP 2's command line;\n"
    "for GnuPG, name quillmar-gpg. The working files pgp.tmp and pgp.asc are\n"
    "made in the working directory and deleted after signing.\n"
    "A failure is one line on standard output, with its cause on standard\n"
    "error where the line does not say it. Exit status: 0 signed, 1 failed,\n"
    "-1 signed but pgp.tmp could not be deleted. See quillmar(1).\n";

void put(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Every message is one line with the program's prefix, out before the next step.
int report(std::FILE* out, const std::string& text) {
    put(out, "quillmar.exe: " + text + "\n");
    return 1;
}

// A message whose cause it hides, and the cause on the error stream.
int report(std::FILE* out, const std::string& text, std::FILE* err, const std::string& cause) {
    report(out, text);
    if (!cause.empty()) put(err, "quillmar.exe: " + cause + "\n");
    return 1;
}

std::string joined(const std::vector<std::string>& items, const char* between) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : between) + item;
    return text;
}

// Which signed headers are missing, and the header names that look meant for them.
std::string missing_headers_cause(const article& a, const signed_header_set& set) {
    std::vector<std::string> missing, seen;
    for (std::size_t n = 0; n < set.names.size(); ++n)
        if (!set.found[n]) missing.push_back(set.names[n]);
    for (const std::string& name : near_misses(a, set)) seen.push_back("\"" + name + ":\"");
    std::string cause = "not found: " + joined(missing, ", ") +
                        " (names are matched exactly, letter case included, with the colon "
                        "right after the name";
    if (!seen.empty()) cause += "; the article has " + joined(seen, " and ");
    return cause + ")";
}

// Why `key` has no value: the settings file is not there or cannot be read,
// or what its lines say.
std::string settings_cause(std::string_view key) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status status = fs::status(settings_file, ec);
    const std::string file = settings_file;
    if (status.type() == fs::file_type::not_found)
        return "there is no " + file + " in the working directory " +
               fs::current_path(ec).string() + ".";
    if (status.type() == fs::file_type::directory)
        return file + " cannot be read: it is a directory.";
    if (status.type() != fs::file_type::regular && status.type() != fs::file_type::unknown)
        return file + " cannot be read: it is not a regular file.";
    std::string text;
    errno = 0;
    if (read_text_file(settings_file, text) == read_status::cannot_open)
        return file + " cannot be read" + (errno ? ": " + std::string(std::strerror(errno)) : "") + ".";

    const setting_diagnosis d = diagnose_setting(text, key);
    const std::string where = file + " line " + std::to_string(d.line);
    const std::string k(key);
    using kind = setting_diagnosis::kind;
    switch (d.what) {
    case kind::no_line: return file + " has no line for " + k + ".";
    case kind::no_value: return where + " gives " + k + " no value.";
    case kind::tab_after_key:
        return where + " has a tab after " + k + "; only a space separates a key from its value.";
    case kind::sign_after_key:
        return where + " has '" + std::string(1, d.sign) + "' after " + k +
               "; only a space separates a key from its value.";
    case kind::indented:
        return where + " begins with a space or a tab and is skipped; write " + k +
               " at the start of the line.";
    case kind::has_value: break;
    }
    return {};
}

// Why the signer did not succeed, or why what it left in pgp.asc is not read.
std::string signer_cause(const std::string& program, const platform::program_result& ran) {
    if (!ran.started) return "the signer " + program + " could not be started: " + ran.error + ".";
    const std::string ended = ran.signal     ? "was ended by signal " + std::to_string(ran.signal)
                              : ran.exited ? "ended with exit status " + std::to_string(ran.exit_status)
                                           : "ended, with an exit status that could not be learned";
    if (names_gpg(program))
        return "pgp_path names gpg itself, which does not take PGP 2's command line (it " + ended +
               "); name quillmar-gpg, which runs gpg, instead.";
    if (ran.exited && ran.exit_status == 0) {
        std::error_code ec;
        const auto type = std::filesystem::symlink_status(armor_file, ec).type();
        if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
            return "the signer " + program + " ended with exit status 0, but pgp.asc is not a regular "
                   "file (a link, a FIFO or a directory) and is not read.";
        return "the signer " + program + " ended with exit status 0 but left no pgp.asc that could be opened.";
    }
    return "the signer " + program + " " + ended + ".";
}

std::optional<std::string> copy_of(const settings_store& store, int slot) {
    const std::string* value = settings_get(&store, slot);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Where `path` leads from the working directory, links resolved as far as
// they exist; `ec` tells when that could not be worked out.
std::filesystem::path resolved(const std::string& path, std::error_code& ec) {
    namespace fs = std::filesystem;
    return fs::weakly_canonical(fs::absolute(path, ec), ec);
}

// True when the article or the output, resolved to `path`, is the working
// file `name`: the run writes pgp.tmp and deletes pgp.tmp and pgp.asc, and a
// file renamed over the lock file would part later runs from earlier ones.
bool is_working_file(const std::filesystem::path& path, const std::error_code& path_ec,
                     const char* name) {
    std::error_code ec;
    std::filesystem::path working = resolved(name, ec);
    return !path_ec && !ec && platform::same_file_name(path, working);
}

std::string armor_problem(armor_status status) {
    switch (status) {
    case armor_status::cannot_open: return "could not open pgp.asc for input.";
    case armor_status::read_error: return "could not read pgp.asc.";
    case armor_status::no_version: return "pgp.asc has no version header on its second line.";
    case armor_status::no_header_end: return "pgp.asc has no empty line after its armor headers.";
    case armor_status::no_data: return "pgp.asc holds no signature lines.";
    case armor_status::no_end_line:
        return "pgp.asc ends before its " +
               pgp_armor::marker(pgp_armor::edge::end, pgp_armor::kind::message) + " line.";
    case armor_status::blank_line: return "pgp.asc has an empty line among its signature lines.";
    case armor_status::ok: break;
    }
    return {};
}

}  // namespace

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // Only as the sole argument: with two, "--help" is an article's name.
    if (args.size() == 1 && args[0] == "--help") {
        put(out, std::string(usage) + "\n" + help);
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        put(out, "quillmar " QUILLMAR_VERSION "\n");
        return 0;
    }
    if (args.size() < 2) return report(out, usage);

    settings_store store = settings_create(settings_keys);
    load_settings(&store, settings_file);
    const std::optional<std::string> pgp_path = copy_of(store, pgp_path_slot);
    const std::optional<std::string> sender = copy_of(store, sender_slot);
    const std::string& input_path = args[0];
    const std::string& output_path = args[1];

    article a;
    switch (read_article(input_path, a, platform::file_rule::regular)) {
    case read_status::cannot_open:
        return report(out, "cannot open file " + input_path + " for input.");
    case read_status::read_error: return report(out, "cannot read file " + input_path + ".");
    case read_status::ok: break;
    }

    signed_header_set set = make_signed_header_set();
    if (int missing = pick_signed_headers(a, set); missing != 0)
        return report(out, std::to_string(missing) + " header(s) not found.", err,
                      missing_headers_cause(a, set));

    for (const settings_key& key : settings_keys)
        if (settings_get(&store, key.slot) == nullptr)
            return report(out, "no value for " + std::string(key.name) + " in " + settings_file + ".",
                          err, settings_cause(key.name));
    std::error_code output_ec;
    const std::filesystem::path output = resolved(output_path, output_ec);
    std::error_code input_ec;
    const std::filesystem::path input = resolved(input_path, input_ec);
    for (const char* name : {signing_input_file, armor_file, lock_file}) {
        if (is_working_file(output, output_ec, name))
            return report(out, "cannot write output file " + output_path +
                                   ": it is the working file " + name + ".");
        // The run writes pgp.tmp over it, or deletes it.
        if (is_working_file(input, input_ec, name))
            return report(out, "cannot sign input file " + input_path +
                                   ": it is the working file " + name + ".");
    }

    // Signing again would add a second signature; the first would no longer
    // cover the article as posted.
    if (has_header(a, "X-PGP-Sig"))
        return report(out, "the article is already signed: it has an X-PGP-Sig header.");
    // The signature would cover the first line of a folded header alone.
    if (std::optional<std::string> folded = folded_signed_header(a, set))
        return report(out, "signed header " + *folded + " is folded; write it on one line.");
    // Where news servers would read the article otherwise than it is signed.
    const server_reading reading = read_as_server(a.text);
    if (const std::vector<reading_refusal> refusals = signing_refusals(a.text, reading, set.names);
        !refusals.empty())
        return report(out, refusals.front().message + ".", err, refusals.front().fix);
    // And whatever those rules miss: the text signed must be the text news
    // servers rebuild from the article as it will be posted.
    std::string posted;
    if (const std::optional<reading_refusal> differs =
            signing_input_mismatch(signing_input_head(set), a.body(),
                                   rebuild_signed_text(read_as_posted(a, set, posted), set.names)))
        return report(out, differs->message + ".", err, differs->fix);

    // Only what this user alone controls may choose the signer or what it signs.
    if (const std::optional<trust_refusal> refused = check_trust(*pgp_path, input_path, output_path))
        return report(out, refused->line, err, refused->cause);
    // Servers may refuse an article with a line over RFC 5322's limit; it is
    // the administrator's to decide.
    if (const std::size_t line = first_signed_line_longer_than(reading, set.names, 998))
        put(err, "quillmar.exe: warning: line " + std::to_string(line) +
                     " of the article is longer than 998 octets, the limit of RFC 5322; news servers "
                     "may reject the article. It is signed all the same.\n");

    // Runs in this directory share its working files: they take turns, from
    // before pgp.tmp is written until the working files are deleted or the
    // run fails. Where the lock file cannot be made, the directory takes no
    // new file, so no signer can write pgp.asc there and no run can sign:
    // the run goes on without the lock and reports what stops it. The
    // signer inherits the lock: the next run waits for it too.
    const platform::file_lock turn(lock_file, [err] {
        put(err, "quillmar.exe: waiting for another run in this directory to end (it holds " +
                     std::string(lock_file) + ").\n");
    });
    if (turn.status() == platform::file_lock::state::failed)
        return report(out, "could not open pgp.tmp for output.", err,
                      std::string(lock_file) + ", the lock of the working directory, cannot be "
                      "locked: it must be a regular file (not a link) this user may read or create.");

    switch (write_signing_input(signing_input_file, set, a.body())) {
    case write_status::cannot_create: return report(out, "could not open pgp.tmp for output.");
    case write_status::write_failed: return report(out, "could not write pgp.tmp.");
    case write_status::written: break;
    }

    // A pgp.asc left from an earlier run must not pass for this run's signature.
    if (platform::delete_file(armor_file) == platform::delete_result::failed)
        return report(out, "could not delete pgp.asc left from an earlier run.");

    const platform::program_result signer = invoke_signer(
        *pgp_path, *sender, turn.status() == platform::file_lock::state::held ? &turn : nullptr);
    // A signer that failed may have left a pgp.asc all the same (half of
    // one, or one it wrote before it failed): it is not used.
    if (signer.status() != 0)
        return report(out, armor_problem(armor_status::cannot_open), err, signer_cause(*pgp_path, signer));

    std::string signature, version;
    if (armor_status status = read_armored_signature(armor_file, signature, version);
        status != armor_status::ok)
        return report(out, armor_problem(status), err,
                      status == armor_status::cannot_open ? signer_cause(*pgp_path, signer) : "");

    switch (write_signed_article(output_path, a, set, signature, version)) {
    case output_status::cannot_open:
        return report(out, "cannot open file " + output_path + " for output.");
    case output_status::write_failed:
        return report(out, "cannot write file " + output_path + "; it is left as it was.");
    case output_status::written: break;
    }

    settings_destroy(&store);
    platform::delete_file(armor_file);
    return platform::delete_file(signing_input_file) == platform::delete_result::deleted ? 0 : -1;
}

}  // namespace quillmar
