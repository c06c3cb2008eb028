// What quillmar-verify says on standard error, besides gpg's messages and
// the refusals of gpg and its home (trust/gnupg_trust.h): every text of `all`
// is in quillmar-verify(1), under DIAGNOSTICS, word for word; and its
// verdicts, besides the reading refusals it shares with quillmar
// (common/messages.h): every text of `verdicts` is there under OUTPUT. A
// word in braces is filled in.
#pragma once

#include <array>
#include <string_view>

#include "common/messages.h"

namespace quillmar::verify_messages {

using quillmar::messages::fill;

// The usage, two lines, the second indented under the first's options.
inline constexpr std::string_view usage =
    "usage: quillmar-verify [--inn [--findid TEXT] [--test] | --json] [--homedir DIR | --keyring FILE]";
inline constexpr std::string_view usage_continued = "[--hierarchies FILE] [--export DIR] [ARTICLE...]";
// Usage errors, each followed by the usage.
inline constexpr std::string_view value_empty = messages::options::value_empty;
inline constexpr std::string_view homedir_and_keyring = "--homedir and --keyring exclude each other";
inline constexpr std::string_view inn_and_json = "--inn and --json exclude each other";
inline constexpr std::string_view findid_with_inn = "--findid goes with --inn";
inline constexpr std::string_view test_with_inn = "--test goes with --inn";
inline constexpr std::string_view inn_one_article = "--inn takes one article";
inline constexpr std::string_view standard_input_twice = "standard input (-) is named more than once";
inline constexpr std::string_view empty_article_name = "an article name is empty";

// Files read before or for each article. {file} of cannot_read is an
// article's name, "standard input", hierarchy_file or keyring_named.
inline constexpr std::string_view cannot_read = messages::cannot_read;
inline constexpr std::string_view hierarchy_file = "the hierarchy file {file}";
// {problem}: what another user could change, and how to mend it.
inline constexpr std::string_view hierarchy_file_refused = "the hierarchy file {file} {problem}.";
// A malformed line of the hierarchy file, and what is wrong with it.
inline constexpr std::string_view hierarchy_line = "{file}:{line}: {what}"; // said with a full stop after it
inline constexpr std::string_view not_a_pattern =
    "\"{word}\" is not a pattern: \"*\", a group's name or a name followed by \".*\"";
inline constexpr std::string_view not_hex = "\"{word}\" is not a fingerprint: hexadecimal digits are expected";
inline constexpr std::string_view not_whole_fingerprint = "\"{word}\" is not a whole fingerprint of 40 or 64 digits";
inline constexpr std::string_view grouped_digits =
    "the groups of four digits make {n} digits, not a fingerprint of 40 or 64 (write one grouped fingerprint a line)";
inline constexpr std::string_view no_fingerprint = "no fingerprint after the pattern";

// --export.
inline constexpr std::string_view cannot_make_export = "cannot make the directory {dir} for --export: {reason}.";
inline constexpr std::string_view cannot_write = "cannot write {file}.";

// The keys: {keys} is keyring_named or home_named.
inline constexpr std::string_view keyring_named = "the keyring {file}";
inline constexpr std::string_view home_named = "the GnuPG home {dir}";
inline constexpr std::string_view no_public_key = "{keys} holds no public key.";
inline constexpr std::string_view home_not_a_directory = "the GnuPG home directory {dir} is not a directory.";
inline constexpr std::string_view cannot_dearmor = "cannot read the armored keyring {file}: gpg {ended}.";
inline constexpr std::string_view cannot_list_keys = "cannot list the keys of {keys}: gpg {ended}.";

// GnuPG's runs; {ended} as report::how_ended words it.
inline constexpr std::string_view cannot_run_gpg = messages::gnupg::cannot_run_gpg;
inline constexpr std::string_view cannot_run_gpgv = "cannot run gpgv: {reason}.";
inline constexpr std::string_view gpg_ended = messages::gnupg::gpg_ended;
inline constexpr std::string_view gpg_exit_status = "gpg ended with exit status {N}.";
inline constexpr std::string_view no_temporary_directory = messages::joined<messages::no_temporary_directory, ".">;
inline constexpr std::string_view no_temporary_file = messages::joined<messages::cannot_write_temporary_file, ".">;

// A warning beside a verdict, named by its article where there are several.
inline constexpr std::string_view warning = "warning: {warning}";
inline constexpr std::string_view article_warning = "warning: {article}: {warning}";
inline constexpr std::string_view from_not_user_id = "From's address {address} is none of the signing key's user ids";

inline constexpr std::array all = {
    usage, usage_continued, value_empty, homedir_and_keyring, inn_and_json, findid_with_inn, test_with_inn,
    inn_one_article, standard_input_twice, empty_article_name, cannot_read, hierarchy_file,
    hierarchy_file_refused, hierarchy_line, not_a_pattern, not_hex, not_whole_fingerprint, grouped_digits,
    no_fingerprint, cannot_make_export, cannot_write, keyring_named, home_named, no_public_key,
    home_not_a_directory, cannot_dearmor, cannot_list_keys, cannot_run_gpg, cannot_run_gpgv,
    gpg_ended, gpg_exit_status, no_temporary_directory, no_temporary_file, warning, article_warning,
    from_not_user_id,
};

// The verdicts, on standard output (with --inn, those that are not good on
// standard error). A user id, and --findid's text, is filled in as
// shown_text.h quotes it, without the quotes around it, which the verdict
// holds.
inline constexpr std::string_view good = "good signature by key {fingerprint}, \"{userid}\"";
inline constexpr std::string_view good_expired_key = "good signature by key {fingerprint} (expired since), \"{userid}\"";
inline constexpr std::string_view bad = "bad signature by key {fingerprint}, \"{userid}\"";
inline constexpr std::string_view unknown_key = "unknown key {issuer}";
inline constexpr std::string_view revoked_key = "signature by the revoked key {fingerprint}, \"{userid}\"";
inline constexpr std::string_view expired_signature = "the signature has expired";
inline constexpr std::string_view unusable = "gpg could not check the signature";
inline constexpr std::string_view gpg_failed = "gpg failed: it checked no signature";
inline constexpr std::string_view not_allowed = "key {fingerprint} may not sign for {group}, \"{userid}\"";
inline constexpr std::string_view findid_not_found =
    "key {fingerprint} has no user id that holds \"{text}\", \"{userid}\"";
inline constexpr std::string_view no_signature = "no X-PGP-Sig header";
inline constexpr std::string_view malformed_signature = "malformed X-PGP-Sig header: {reason}";
// The reasons of malformed_signature.
inline constexpr std::string_view sig_twice = "it appears more than once";
inline constexpr std::string_view sig_too_short = "it needs a version and the signed header names";
inline constexpr std::string_view sig_empty_name = "it names an empty signed header";
inline constexpr std::string_view sig_words_after_names = "it has words after the signed header names";
inline constexpr std::string_view sig_no_lines = "it has no signature lines";
inline constexpr std::string_view signed_message =
    "X-PGP-Sig holds a signed message, not a detached signature: news servers reject it";
inline constexpr std::string_view leaves_unsigned = "X-PGP-Sig leaves {names} unsigned";
inline constexpr std::string_view header_missing = "signed header {name} is missing from the article";

inline constexpr std::array verdicts = {
    good, good_expired_key, bad, unknown_key, revoked_key, expired_signature, unusable, gpg_failed, not_allowed,
    findid_not_found, no_signature, malformed_signature, sig_twice, sig_too_short, sig_empty_name,
    sig_words_after_names, sig_no_lines, signed_message, leaves_unsigned, header_missing,
};

}  // namespace quillmar::verify_messages
