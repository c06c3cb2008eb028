#include "run/run.h"

#include <optional>

#include "article/check_before_signing.h"
#include "article/read_article.h"
#include "article/server_reading.h"
#include "article/signed_headers.h"
#include "common/command_line.h"
#include "common/lines.h"
#include "common/messages.h"
#include "common/report.h"
#include "common/result.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/path_check.h"
#include "run/working_file_check.h"
#include "settings/signer_settings.h"
#include "signature/invoke_signer.h"
#include "signature/read_armor.h"
#include "run/output_directory.h"
#include "signature/write_signed_article.h"
#include "signature/write_signing_input.h"
#include "trust/path_refusal.h"
#include "trust/trust_check.h"

namespace quillmar {

namespace {

// The help text, on the line after the usage (messages::usage), with the
// working files' names filled in.
constexpr std::string_view help =
    "       quillmar -h | --help | --version\n"
    "Signs a Usenet control message with PGP. The signer named by pgp_path in\n"
    "{settings} (in the working directory) signs the article's Subject,\n"
    "Control, Message-ID, Date, From and Sender headers and its body, as the\n"
    "user id named by sender; quillmar writes the article to OUTPUT with the\n"
    "X-Info and X-PGP-Sig headers added. The signer takes PGP 2's command line;\n"
    "for GnuPG, name quillmar-gpg. The working files {input} and {armor} are\n"
    "made in the working directory and deleted after signing.\n"
    "A failure is one line on standard output, with its cause on standard\n"
    "error where the line does not say it. Exit status: 0 signed, 1 failed,\n"
    "-1 signed but {input} could not be deleted.\n"
    "See quillmar(1).\n";

constexpr std::string_view prefix = "quillmar.exe";

// Every message is one line on standard output (see messages.h), out before
// the next step.
int say(std::FILE* out, const std::string& text) {
    report::line(out, prefix, text);
    return 1;
}

// A stage's failure: its line, and its cause on the error stream where it
// has one.
int say(std::FILE* out, const failure& f, std::FILE* err) {
    say(out, f.line);
    if (!f.cause.empty()) report::line(err, prefix, f.cause);
    return 1;
}

// Servers may refuse an article with a line over RFC 5322's limit; it is
// the administrator's to decide, so a warning on the error stream says it.
// A line longer than GnuPG signs is left to the signer, which may be
// another, but is not promised to be signed.
void warn_of_long_lines(std::FILE* err, const server_reading& reading, const signed_header_set& set) {
    if (const std::size_t line = first_signed_line_longer_than(reading, set.names(), gpg_text_line_limit))
        report::line(err, prefix,
                     "warning: line " + std::to_string(line) + " of the article is longer than " +
                         std::to_string(gpg_text_line_limit) +
                         " octets: GnuPG cannot sign it in a text signature (quillmar-gpg refuses it), and news "
                         "servers may reject the article.");
    else if (const std::size_t line = first_signed_line_longer_than(reading, set.names(), message_line_limit))
        report::line(err, prefix,
                     "warning: line " + std::to_string(line) +
                         " of the article is longer than " + std::to_string(message_line_limit) +
                         " octets, the limit of RFC 5322; news "
                         "servers may reject the article. It is signed all the same.");
}

// Runs in this directory share its working files: they take turns, from
// before pgp.tmp is written until the working files are deleted or the run
// fails. While another run holds the lock, the error stream says that this
// one waits.
platform::file_lock take_turn(std::FILE* err) {
    return platform::file_lock(lock_file, [err] {
        report::line(err, prefix,
                     "waiting for another run in this directory to end (it holds " + std::string(lock_file) + ").");
    });
}

// Where the lock file cannot be made, the directory takes no new file, so
// no signer can write pgp.asc there and no run can sign: the run goes on
// without the lock and reports what stops it. A lock that cannot be taken
// for another reason stops the run.
result<void> check_turn(const platform::file_lock& turn) {
    using state = platform::file_lock::state;
    using reason = platform::file_lock::reason;
    if (turn.status() == state::held || turn.status() == state::cannot_create) return {};
    const auto cause = [&]() -> std::string_view {
        switch (turn.why()) {
        case reason::none:
        case reason::system: break;
        case reason::not_a_file: return messages::lock::not_a_file;
        case reason::owned_by_another: return messages::lock::owned_by_another;
        case reason::open_to_others: return messages::lock::open_to_others;
        }
        return messages::lock::cannot_be_locked;
    };
    return failure{std::string(messages::cannot_create_input), messages::fill(cause(), {turn.detail()})};
}

// A pgp.asc left from an earlier run must not pass for this run's signature.
result<void> delete_stale_armor() {
    if (platform::delete_file(armor_file) != platform::delete_result::failed) return {};
    return failure{std::string(messages::cannot_delete_stale_armor), ""};
}

}  // namespace

program_text quillmar_program() {
    return {prefix, "quillmar",
            std::string(messages::usage) + "\n" +
                messages::fill(help, {settings_file, signing_input_file, armor_file, signing_input_file})};
}

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // Too few arguments: the usage as one of the messages, where scripts read them.
    if (args.size() < 2) return say(out, std::string(messages::usage));

    // The paths checked below share most of their directories (the working
    // directory's, the signer's): each walk from the root takes up the
    // directories an earlier one opened, until the signer is chosen.
    std::optional<platform::walk_memory> walks(std::in_place);
    // Read at the start; a missing value is reported after the article.
    const quillmar_settings ini = read_quillmar_settings();
    const std::string& input_path = args[0];
    const std::string& output_path = args[1];

    // Read from what was opened, after the directories on its way: what the
    // trust check judges below is what is signed.
    const platform::checked_file opened = platform::open_checked(input_path, platform::entry_rule::own_file);
    // A walk that stopped short says why on standard error: its fault, not
    // the system's word for what it stopped at.
    if (opened.stopped)
        return say(out, failure{messages::fill(messages::cannot_open_article, {input_path}),
                                report::visible(input_path) + " " + fault_words(*opened.check.fault) + "."}, err);
    const result<article> read = read_opened_article(input_path, opened.opened, opened.error);
    if (!read) return say(out, read.error(), err);
    const article& a = *read;
    const result<signed_header_set> picked = pick_signed_headers(a);
    if (!picked) return say(out, picked.error(), err);
    const signed_header_set& set = *picked;
    const result<signer_settings> settings = required_settings(ini);
    if (!settings) return say(out, settings.error(), err);
    if (const result<void> apart = check_apart_from_working_files(input_path, output_path); !apart)
        return say(out, apart.error(), err);
    // The text signed must be the text news servers check.
    const server_reading reading = read_as_server(a.text);
    const posted_article posted = read_as_posted(a, set);
    if (const result<void> signable = check_before_signing(a, set, reading, posted.reading); !signable)
        return say(out, signable.error(), err);
    // Only what this user alone controls may choose the signer or what it signs.
    const result<std::string> signer = check_trust({ini.check, settings->pgp_path, input_path, opened.check, output_path});
    if (!signer) return say(out, signer.error(), err);
    walks.reset();
    warn_of_long_lines(err, reading, set);
    // No signer runs, and no pass phrase is asked for, for a run that could
    // not write its result.
    if (const result<void> writable = check_output_directory(output_path); !writable)
        return say(out, writable.error(), err);

    // The signer inherits the lock: the next run waits for it too.
    const platform::file_lock turn = take_turn(err);
    if (const result<void> taken = check_turn(turn); !taken) return say(out, taken.error(), err);
    if (const result<void> input = write_signing_input(signing_input_file, set, a.body()); !input)
        return say(out, input.error(), err);
    if (const result<void> cleared = delete_stale_armor(); !cleared) return say(out, cleared.error(), err);
    // The signer signs pgp.tmp into pgp.asc; the signed article is written
    // only after it has ended, from what it left there.
    const platform::file_lock* held = turn.status() == platform::file_lock::state::held ? &turn : nullptr;
    if (const result<void> signed_input = invoke_signer(settings->pgp_path, *signer, settings->sender, held); !signed_input)
        return say(out, signed_input.error(), err);
    const result<armored_signature> armor = read_armored_signature(armor_file, settings->pgp_path);
    if (!armor) return say(out, armor.error(), err);
    if (const result<void> written = write_signed_article(output_path, a, set, armor->lines, armor->version);
        !written)
        return say(out, written.error(), err);

    platform::delete_file(armor_file);
    return platform::delete_file(signing_input_file) == platform::delete_result::deleted ? 0 : -1;
}

}  // namespace quillmar
