// quillmar-gpg: takes the signer command line that quillmar passes
// ("-u USERID +verbose=0 -sa pgp.tmp") and has GnuPG make a detached text
// signature on its standard output, armored as the run reads it and written
// to pgp.asc only when gpg succeeded.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_line.h"
#include "common/program.h"
#include "common/replacement_file.h"
#include "common/report.h"
#include "common/text_file.h"
#include "gnupg/gnupg_run.h"
#include "gpg_adapter/gpg_messages.h"
#include "gpg_adapter/key_choice.h"
#include "gpg_adapter/sign_command.h"
#include "gpg_adapter/signing_failure.h"
#include "platform/console.h"
#include "platform/processes.h"
#include "platform/temporary.h"
#include "trust/gnupg_trust.h"

namespace {

using namespace quillmar;

constexpr std::string_view program = "quillmar-gpg";

// The exit status of every failure but gpg's own.
constexpr int failure_status = 2;

const std::string usage = std::string(gpg_messages::usage) + "\n";

// The help text, after the usage.
constexpr const char* help =
    "       quillmar-gpg -h | --help | --version\n"
    "The signer for quillmar: takes PGP 2's command line, as quillmar runs its\n"
    "signer, and has gpg make a detached, armored text signature of FILE as\n"
    "USERID (an e-mail address, a key fingerprint or a long key id), written to\n"
    "FILE's name with .asc for its extension only when gpg succeeded.\n"
    "+name=value options are ignored. Messages go to standard error. Exit\n"
    "status: gpg's when gpg ends by itself, 2 for anything else.\n"
    "See quillmar-gpg(1).\n";

// The gpg to run, and the GnuPG home it is to use, both checked.
struct trusted_gnupg_run {
    std::string gpg;
    std::string home;
};

// Runs gpg in its checked home and without trust computation
// (gpg_run_arguments), its standard output read into `output`.
platform::program_result run_gpg(const trusted_gnupg_run& gnupg, const std::vector<std::string>& args,
                                 std::string* output) {
    platform::program_options options;
    options.output = output;
    return gnupg::run_gnupg({"gpg", gnupg.gpg}, gpg_adapter::gpg_run_arguments(gnupg.home), args, options);
}

// gpg's listing of the secret keys the request's user id selects, into
// `listing`.
platform::program_result list_secret_keys(const trusted_gnupg_run& gnupg, const gpg_adapter::sign_request& request,
                                          std::string& listing) {
    return run_gpg(gnupg, gpg_adapter::gpg_list_arguments(request), &listing);
}

// gpg asks for a pass phrase through pinentry, which must be told the
// terminal when it is to ask there.
void tell_gpg_the_terminal() {
    const char* set = std::getenv("GPG_TTY");
    if (set && *set) return;
    std::string terminal = platform::input_terminal_name();
    if (!terminal.empty()) platform::set_environment("GPG_TTY", terminal);
}

static_assert(gpg_text_line_limit == 19993, "gpg_messages::line_too_long names the limit");

// What stops gpg from signing, found before it runs (and asks for the pass
// phrase): a line longer than a text signature takes.
result<void> check_before_gpg(const gpg_adapter::sign_request& request) {
    const file_text read = read_text_file(request.file);
    if (!read.ok()) return {}; // gpg says why
    if (std::size_t line = gpg_adapter::first_line_too_long_for_gpg(read.text))
        return failure{gpg_messages::fill(gpg_messages::line_too_long,
                                          {gpg_adapter::signed_line_name(read.text, line, report::visible(request.file))})};
    return {};
}

// The signing gpg, or with `listed_user_id` the listing of its secret keys,
// that did not start or did not end by itself, said so; nothing for a gpg
// that ended with an exit status.
result<void> check_gpg_ended(const platform::program_result& gpg, const std::string& listed_user_id = {}) {
    using gpg_messages::fill;
    const bool listing = !listed_user_id.empty();
    if (!gpg.started)
        return failure{listing ? fill(gpg_messages::cannot_run_listing, {listed_user_id, report::not_started(gpg)})
                               : fill(gpg_messages::cannot_run_gpg, {report::not_started(gpg)})};
    if (gpg.signal || !gpg.exited)
        return failure{listing ? fill(gpg_messages::listing_ended, {listed_user_id, report::how_ended(gpg)})
                               : fill(gpg_messages::gpg_ended, {report::how_ended(gpg)})};
    return {};
}

// A warning for each signing key under 2048 bits among `keys`.
void warn_of_weak_keys(const std::vector<gpg_adapter::secret_key>& keys) {
    for (const gpg_adapter::secret_key& key : keys)
        for (const std::string& weak : key.weak_signing_keys)
            report::line(stderr, program, gpg_messages::fill(gpg_messages::weak_key, {report::visible(key.fingerprint), weak}));
}

// gpg's listing of the secret keys the user id selects, before the signing
// gpg runs and asks for the pass phrase: more than one usable key is
// refused, since gpg would sign with whichever it finds first; a signing key
// under 2048 bits is signed with, with a warning. A listing that finds no key
// is left to the signing gpg, which says so in its own words.
result<void> checked_secret_keys(const trusted_gnupg_run& gnupg, const gpg_adapter::sign_request& request) {
    std::string listing;
    const platform::program_result gpg = list_secret_keys(gnupg, request, listing);
    if (result<void> ended = check_gpg_ended(gpg, request.user_id); !ended)
        return ended;
    const std::vector<gpg_adapter::secret_key> keys = gpg_adapter::usable_secret_keys(listing);
    if (keys.size() > 1) {
        std::string fingerprints;
        for (std::size_t i = 0; i < keys.size(); ++i)
            fingerprints += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i].fingerprint;
        return failure{gpg_messages::fill(gpg_messages::several_keys,
                                          {request.user_id, std::to_string(keys.size()), fingerprints})};
    }
    warn_of_weak_keys(keys);
    return {};
}

// The warning of a signing key under 2048 bits where no listing came before
// gpg signed: only an RSA or DSA key, as gpg's status lines say it signed
// with, can be one, and only then are the secret keys listed.
void warn_of_a_weak_key(const trusted_gnupg_run& gnupg, const gpg_adapter::sign_request& request,
                        const std::string& status_file) {
    if (status_file.empty() || !gpg_adapter::signed_with_rsa_or_dsa(read_text_file(status_file).text)) return;
    std::string listing;
    const platform::program_result gpg = list_secret_keys(gnupg, request, listing);
    if (gpg.started && gpg.exited && gpg.exit_status == 0)
        warn_of_weak_keys(gpg_adapter::usable_secret_keys(listing));
}

// Why the signing gpg failed, with the fix, after gpg's own messages: from
// its status lines, and for an unusable key from the listing of the secret
// keys, which runs only then. "" where they tell nothing known.
std::string failure_explained(const trusted_gnupg_run& gnupg, const gpg_adapter::sign_request& request,
                              const std::string& status_file) {
    using gpg_adapter::signing_fault;
    const file_text status = status_file.empty() ? file_text{} : read_text_file(status_file);
    std::string cause;
    switch (gpg_adapter::fault_of(status.text)) {
    case signing_fault::unknown: return {};
    case signing_fault::no_secret_key:
        cause = gpg_adapter::no_secret_key_cause(request.user_id, report::visible(gnupg.home));
        break;
    case signing_fault::no_pass_phrase: cause = gpg_adapter::no_pass_phrase_cause(request.user_id); break;
    case signing_fault::unusable_key: {
        std::string listing;
        list_secret_keys(gnupg, request, listing);
        cause = gpg_adapter::unusable_key_cause(listing, request.user_id);
        break;
    }
    }
    return cause;
}

// gpg, and the GnuPG home it reads with the programs its configuration
// names: nothing another user could change may run as this user, next to
// the key.
result<trusted_gnupg_run> trusted_gnupg() {
    result<std::string> gpg = trusted_gpg();
    if (!gpg) return gpg.error();
    result<std::string> home = trusted_default_gnupg_home();
    if (!home) return home.error();
    return trusted_gnupg_run{std::move(*gpg), std::move(*home)};
}

// Signs as the request asks. gpg's exit status once it has ended by itself
// (0: signed), after saying why it did not sign where its status lines
// tell; a failure where it did not run or end by itself, or where this
// program refuses or cannot write the armor.
result<int> sign(const gpg_adapter::sign_request& request) {
    if (result<void> checked = check_before_gpg(request); !checked) return checked.error();
    const result<trusted_gnupg_run> trusted = trusted_gnupg();
    if (!trusted) return trusted.error();
    const trusted_gnupg_run& gnupg = *trusted;
    tell_gpg_the_terminal();
    // A whole fingerprint names one key: gpg is not asked to list it first.
    const bool listed = !gpg_adapter::names_one_key(request.user_id);
    if (listed)
        if (result<void> keys = checked_secret_keys(gnupg, request); !keys) return keys.error();
    const std::string target = gpg_adapter::armor_path_for(request.file);
    // gpg writes the armor to its standard output, a pipe to this process:
    // it never opens a file by name that someone could have put a link at.
    std::string armor;
    // gpg's status lines go to a file in a directory of this user's alone.
    const platform::temporary_directory scratch("quillmar-gpg-");
    const std::string status_file = scratch.made() ? scratch / "status" : std::string();
    const platform::program_result gpg =
        run_gpg(gnupg, gpg_adapter::gpg_sign_arguments(request, status_file), &armor);
    if (result<void> ended = check_gpg_ended(gpg); !ended) return ended.error();
    if (gpg.exit_status != 0) {
        if (const std::string cause = failure_explained(gnupg, request, status_file); !cause.empty())
            report::line(stderr, program, cause);
        return gpg.exit_status;
    }

    if (!listed) warn_of_a_weak_key(gnupg, request, status_file);

    const result<std::string> adapted = gpg_adapter::armor_for_quillmar(armor);
    if (!adapted) return adapted.error();
    // Written to a new file of this process's own, renamed over pgp.asc.
    // pgp.asc is a working file: quillmar reads it and deletes it at once,
    // so it need not wait for the disk.
    replacement_file armor_out(target);
    if (!armor_out.is_open())
        return failure{gpg_messages::fill(gpg_messages::cannot_create_armor, {report::visible(target)})};
    armor_out.writer().write(*adapted);
    if (!armor_out.commit(replacement_file::durability::in_cache))
        return failure{gpg_messages::fill(gpg_messages::cannot_write_armor, {report::visible(target)})};
    return 0;
}

// The user id as gpg is to be given it, then the signature.
result<int> sign_as_given(gpg_adapter::sign_request request) {
    const std::optional<std::string> user_id = gpg_adapter::gpg_user_id(request.user_id);
    if (!user_id)
        return failure{gpg_messages::fill(gpg_messages::not_a_user_id, {report::visible(request.user_id)})};
    request.user_id = *user_id;
    return sign(request);
}

}  // namespace

int main(int argc, char** argv) {
    // An interrupt (Ctrl-C at gpg's pass phrase prompt) ends gpg, and
    // removes the new armor file while it is being written.
    return program_main(argc, argv, {program, program, usage + help}, [](const std::vector<std::string>& args) {
        // quillmar's lock of the working directory, which this process holds
        // for the run, is not handed on to gpg, nor to an agent or pinentry
        // it starts, which could hold it long after.
        platform::pass_on_no_inherited_files();
        const result<gpg_adapter::sign_request> request = gpg_adapter::parse_sign_arguments(args);
        if (!request) return report::usage_error(program, report::visible(request.error().line), usage);
        const result<int> ended = sign_as_given(*request);
        // Its line, then why it matters and the fix where it has them.
        return ended ? *ended : say_failure(program, ended.error(), failure_status);
    });
}
