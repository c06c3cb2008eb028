#include "run/run.h"

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "article/read_article.h"
#include "article/reading_refusals.h"
#include "article/server_reading.h"
#include "article/signed_headers.h"
#include "common/lines.h"
#include "common/report.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/processes.h"
#include "run/messages.h"
#include "settings/settings_store.h"
#include "signature/invoke_signer.h"
#include "signature/read_armor.h"
#include "signature/write_signed_article.h"
#include "trust/trust_check.h"

namespace quillmar {

namespace {


constexpr const char* help =
    "usage: quillmar article output\n"
    "       quillmar -h | --help | --version\n"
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

constexpr std::string_view prefix = "quillmar.exe";

// Every message is one line on standard output (see messages.h), out before
// the next step.
int say(std::FILE* out, const std::string& text) {
    report::line(out, prefix, text);
    return 1;
}

// A message whose cause it hides, and the cause on the error stream.
int say(std::FILE* out, const std::string& text, std::FILE* err, const std::string& cause) {
    say(out, text);
    if (!cause.empty()) report::line(err, prefix, cause);
    return 1;
}

// Why the file `name` could not be opened or read, `error` being the errno
// of the failure: "NAME cannot be read: REASON."
std::string unreadable(const std::string& name, int error) {
    return report::visible(name) + " cannot be read: " + report::file_failure(name, error) + ".";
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
    for (const std::string& name : near_misses(a, set))
        seen.push_back("\"" + report::visible(name) + ":\"");
    std::string cause = "not found: " + joined(missing, ", ") +
                        " (names are matched exactly, letter case included, with the colon "
                        "right after the name";
    if (!seen.empty()) cause += "; the article has " + joined(seen, " and ");
    // Lines that end in a carriage return alone run together into one.
    if (has_lone_carriage_return(std::string_view(a.text).substr(0, a.body_offset)))
        cause += "; the article's lines end in a carriage return alone (CR), which quillmar "
                 "does not read as a line end: save it with LF or CR LF line ends";
    return cause + ")";
}

// Where the sample settings file is, for a user who has none: installed
// beside the program (the Windows folder) or in the documentation of the
// installation the program belongs to; else in the sources.
std::string sample_settings() {
    namespace fs = std::filesystem;
    const fs::path program = platform::program_file();
    if (!program.empty()) {
        const fs::path dir = program.parent_path();
        for (const fs::path& sample :
             {dir / settings_file, dir.parent_path() / "share" / "doc" / "quillmar" / settings_file}) {
            std::error_code ec;
            if (fs::is_regular_file(sample, ec))
                return "copy the sample " + report::visible(platform::path_name(sample.lexically_normal())) +
                       " there";
        }
    }
    return "copy the sample examples/quillmar.ini of quillmar's sources there";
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
               report::visible(platform::path_name(fs::current_path(ec))) + "; " + sample_settings() + ".";
    if (status.type() == fs::file_type::directory)
        return file + " cannot be read: it is a directory.";
    if (status.type() != fs::file_type::regular && status.type() != fs::file_type::unknown)
        return file + " cannot be read: it is not a regular file.";
    std::string text;
    errno = 0;
    switch (read_settings_file(settings_file, text)) {
    case settings_file_status::cannot_open: return unreadable(file, errno);
    case settings_file_status::utf16:
        return file + " is saved in UTF-16 (Notepad's \"Unicode\"), which is not read; save it "
                      "as UTF-8 (in Notepad: Save As, Encoding UTF-8).";
    case settings_file_status::ok: break;
    }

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
    case kind::lone_carriage_returns:
        return file + " has lines that end in a carriage return alone (CR), which quillmar does "
                      "not read as a line end: save it with LF or CR LF line ends.";
    case kind::has_value: break;
    }
    return {};
}

// Why the signer did not succeed, or why what it left in pgp.asc is not read.
std::string signer_cause(const std::string& path, const platform::program_result& ran) {
    const std::string program = report::visible(path);
    if (!ran.started)
        return "the signer " + program + " could not be started: " + report::visible(ran.error) + ".";
    const std::string ended = ran.signal     ? "was ended by signal " + std::to_string(ran.signal)
                              : ran.exited ? "ended with exit status " + std::to_string(ran.exit_status)
                                           : "ended, with an exit status that could not be learned";
    if (names_gpg(path))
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
    return fs::weakly_canonical(fs::absolute(platform::file_path(path), ec), ec);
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
    case armor_status::cannot_open: return std::string(messages::cannot_open_armor);
    case armor_status::read_error: return std::string(messages::cannot_read_armor);
    case armor_status::no_version: return std::string(messages::armor_no_version);
    case armor_status::no_header_end: return std::string(messages::armor_no_header_end);
    case armor_status::no_data: return std::string(messages::armor_no_data);
    case armor_status::no_end_line: return std::string(messages::armor_no_end_line);
    case armor_status::blank_line: return std::string(messages::armor_blank_line);
    case armor_status::ok: break;
    }
    return {};
}

}  // namespace

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // Only as the sole argument: with two, "--help" is an article's name.
    if (report::standard_option option = report::standard_option_of(args);
        option != report::standard_option::none)
        return report::answer(out, option, "quillmar", help);
    // Too few arguments: the usage as one of the messages, where scripts read them.
    if (args.size() < 2) return say(out, std::string(messages::usage));

    settings_store store = settings_create(settings_keys);
    load_settings(&store, settings_file);
    const std::optional<std::string> pgp_path = copy_of(store, pgp_path_slot);
    const std::optional<std::string> sender = copy_of(store, sender_slot);
    const std::string& input_path = args[0];
    const std::string& output_path = args[1];

    article a;
    errno = 0;
    switch (read_article(input_path, a, platform::file_rule::regular)) {
    case read_status::cannot_open:
        return say(out, messages::fill(messages::cannot_open_article, {input_path}), err,
                      unreadable(input_path, errno));
    case read_status::read_error:
        return say(out, messages::fill(messages::cannot_read_article, {input_path}), err,
                      unreadable(input_path, errno));
    case read_status::ok: break;
    }

    signed_header_set set = make_signed_header_set();
    if (int missing = pick_signed_headers(a, set); missing != 0)
        return say(out, messages::fill(messages::headers_not_found, {std::to_string(missing)}),
                      err, missing_headers_cause(a, set));

    for (const settings_key& key : settings_keys)
        if (settings_get(&store, key.slot) == nullptr)
            return say(out, messages::fill(messages::no_value, {key.name}), err,
                          settings_cause(key.name));
    std::error_code output_ec;
    const std::filesystem::path output = resolved(output_path, output_ec);
    std::error_code input_ec;
    const std::filesystem::path input = resolved(input_path, input_ec);
    for (const char* name : {signing_input_file, armor_file, lock_file}) {
        if (is_working_file(output, output_ec, name))
            return say(out, messages::fill(messages::output_is_working_file, {output_path, name}));
        // The run writes pgp.tmp over it, or deletes it.
        if (is_working_file(input, input_ec, name))
            return say(out, messages::fill(messages::input_is_working_file, {input_path, name}));
    }

    // Signing again would add a second signature; the first would no longer
    // cover the article as posted.
    if (has_header(a, "X-PGP-Sig"))
        return say(out, std::string(messages::already_signed));
    // The signature would cover the first line of a folded header alone.
    if (std::optional<std::string> folded = folded_signed_header(a, set))
        return say(out, messages::fill(messages::header_folded, {*folded}));
    // Where news servers would read the article otherwise than it is signed.
    const server_reading reading = read_as_server(a.text);
    if (const std::vector<reading_refusal> refusals = signing_refusals(a.text, reading, set.names);
        !refusals.empty())
        return say(out, refusals.front().message + ".", err, refusals.front().fix);
    // And whatever those rules miss: the text signed must be the text news
    // servers rebuild from the article as it will be posted.
    std::string posted;
    if (const std::optional<reading_refusal> differs =
            signing_input_mismatch(signing_input_head(set), a.body(),
                                   rebuild_signed_text(read_as_posted(a, set, posted), set.names)))
        return say(out, differs->message + ".", err, differs->fix);

    // Only what this user alone controls may choose the signer or what it signs.
    if (const std::optional<trust_refusal> refused = check_trust(*pgp_path, input_path, output_path))
        return say(out, refused->line, err, refused->cause);
    // Servers may refuse an article with a line over RFC 5322's limit; it is
    // the administrator's to decide.
    if (const std::size_t line = first_signed_line_longer_than(reading, set.names, 998))
        report::line(err, prefix,
                     "warning: line " + std::to_string(line) +
                         " of the article is longer than 998 octets, the limit of RFC 5322; news "
                         "servers may reject the article. It is signed all the same.");

    // Runs in this directory share its working files: they take turns, from
    // before pgp.tmp is written until the working files are deleted or the
    // run fails. Where the lock file cannot be made, the directory takes no
    // new file, so no signer can write pgp.asc there and no run can sign:
    // the run goes on without the lock and reports what stops it. The
    // signer inherits the lock: the next run waits for it too.
    const platform::file_lock turn(lock_file, [err] {
        report::line(err, prefix,
                     "waiting for another run in this directory to end (it holds " + std::string(lock_file) + ").");
    });
    if (turn.status() == platform::file_lock::state::failed)
        return say(out, std::string(messages::cannot_create_input), err,
                      std::string(lock_file) + ", the lock of the working directory, cannot be "
                      "locked: " + turn.error() + ".");

    switch (write_signing_input(signing_input_file, set, a.body())) {
    case write_status::cannot_create: return say(out, std::string(messages::cannot_create_input));
    case write_status::write_failed: return say(out, std::string(messages::cannot_write_input));
    case write_status::written: break;
    }

    // A pgp.asc left from an earlier run must not pass for this run's signature.
    if (platform::delete_file(armor_file) == platform::delete_result::failed)
        return say(out, std::string(messages::cannot_delete_stale_armor));

    const platform::program_result signer = invoke_signer(
        *pgp_path, *sender, turn.status() == platform::file_lock::state::held ? &turn : nullptr);
    // A signer that failed may have left a pgp.asc all the same (half of
    // one, or one it wrote before it failed): it is not used.
    if (signer.status() != 0)
        return say(out, armor_problem(armor_status::cannot_open), err, signer_cause(*pgp_path, signer));

    std::string signature, version;
    if (armor_status status = read_armored_signature(armor_file, signature, version);
        status != armor_status::ok)
        return say(out, armor_problem(status), err,
                      status == armor_status::cannot_open ? signer_cause(*pgp_path, signer) : "");

    switch (write_signed_article(output_path, a, set, signature, version)) {
    case output_status::cannot_open:
        return say(out, messages::fill(messages::cannot_open_output, {output_path}));
    case output_status::write_failed:
        return say(out, messages::fill(messages::cannot_write_output, {output_path}));
    case output_status::written: break;
    }

    settings_destroy(&store);
    platform::delete_file(armor_file);
    return platform::delete_file(signing_input_file) == platform::delete_result::deleted ? 0 : -1;
}

}  // namespace quillmar
