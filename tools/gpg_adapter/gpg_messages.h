// What quillmar-gpg says on standard error, besides gpg's own messages, which
// pass through, and the refusals of gpg and its home (trust/gnupg_trust.h):
// every text here is in quillmar-gpg(1), under DIAGNOSTICS, word for word; a
// word in braces is filled in.
#pragma once

#include <array>
#include <string_view>

#include "common/messages.h"

namespace quillmar::gpg_messages {

using quillmar::messages::fill;

// Usage errors, each followed by the usage.
inline constexpr std::string_view usage = "usage: quillmar-gpg -u USERID [+name=value ...] -sa FILE";
inline constexpr std::string_view user_id_needed = "-u USERID is needed";
inline constexpr std::string_view file_needed = "-sa FILE is needed";
inline constexpr std::string_view unexpected_argument =
    "unexpected argument \"{arg}\": only +name=value settings may go with -u and -sa";

// Refusals before gpg runs.
inline constexpr std::string_view not_a_user_id =
    "cannot sign as {userid}: the user id must be an e-mail address (control@example.org), a key fingerprint "
    "(40 or 64 hex digits) or a long key id (16 hex digits).";
// {line}: one of the four names below.
inline constexpr std::string_view line_too_long =
    "{line} is longer than gpg can sign: a text signature takes lines of at most 19993 characters and the line "
    "feed (gpg: \"can't handle text lines longer than 19995 characters\").";
inline constexpr std::string_view line_of_file = "line {n} of {file}";
inline constexpr std::string_view signed_headers_line = "the X-Signed-Headers line";
inline constexpr std::string_view header_line = "the {header} header";
inline constexpr std::string_view body_line = "body line {n}";
inline constexpr std::string_view several_keys =
    "cannot sign as {userid}: it matches {n} usable secret keys, {fingerprints}, and gpg would sign with "
    "whichever it finds first. Give the fingerprint of the key to sign with as the sender in quillmar.ini.";
inline constexpr std::string_view weak_key =
    "warning: the signing key of {fpr} is {size}, under 2048 bits: news servers running Sequoia (sqv) reject its "
    "signatures. Signing anyway.";

// gpg that did not start, or did not end by itself; {ended} as
// report::how_ended words it.
inline constexpr std::string_view cannot_run_gpg = messages::gnupg::cannot_run_gpg;
inline constexpr std::string_view gpg_ended = messages::gnupg::gpg_ended;
inline constexpr std::string_view cannot_run_listing = "cannot run gpg to list the secret keys of {userid}: {reason}.";
inline constexpr std::string_view listing_ended = "gpg to list the secret keys of {userid} {ended}.";

// Why gpg did not sign, with the fix. {when} is expired_on or nothing,
// {subkeys} also_subkeys or nothing.
inline constexpr std::string_view key_expired =
    "cannot sign as {userid}: the key {fpr} expired{when}. Extend it with: gpg --quick-set-expire {fpr} "
    "1y{subkeys}, then give news servers the updated public key (gpg --armor --export {fpr}).";
inline constexpr std::string_view expired_on = " on {time}";
inline constexpr std::string_view also_subkeys = " (and its signing subkeys with: gpg --quick-set-expire {fpr} 1y '*')";
inline constexpr std::string_view subkey_expired =
    "cannot sign as {userid}: the signing subkey {subfpr} of {fpr} expired{when}. Extend it with: gpg "
    "--quick-set-expire {fpr} 1y '*', then give news servers the updated public key (gpg --armor --export {fpr}).";
inline constexpr std::string_view key_revoked =
    "cannot sign as {userid}: the key {fpr} is revoked. Make a new signing key, give news servers its public key, "
    "and name it as the sender in quillmar.ini.";
inline constexpr std::string_view key_disabled =
    "cannot sign as {userid}: the key {fpr} is disabled. Enable it (gpg --edit-key {fpr} enable), or name another "
    "key as the sender in quillmar.ini.";
inline constexpr std::string_view key_unusable =
    "cannot sign as {userid}: gpg finds its secret key unusable for signing (it may have no signing key, or a "
    "revoked one); list it with gpg --list-secret-keys {userid}.";
inline constexpr std::string_view no_secret_key =
    "cannot sign as {userid}: gpg has no secret key for it in the GnuPG home {home} (GNUPGHOME, or ~/.gnupg). "
    "Import the secret key there, or set GNUPGHOME to the home that holds it, or name the key to sign with as the "
    "sender in quillmar.ini.";
inline constexpr std::string_view no_pass_phrase =
    "cannot sign as {userid}: gpg could not ask for the pass phrase of its key (no terminal for pinentry). When "
    "signing without a terminal, give gpg the pass phrase beforehand: see \"Signing without a terminal\" in "
    "quillmar's document for administrators, administrators.md.";

// The armor.
inline constexpr std::string_view no_detached_signature = "gpg wrote no armored detached signature.";
inline constexpr std::string_view no_version_header = "gpg wrote no Version header on the armor's second line.";
inline constexpr std::string_view cannot_create_armor = "cannot create a file beside {armor}.";
inline constexpr std::string_view cannot_write_armor = "cannot write {armor}.";

inline constexpr std::array all = {
    usage, user_id_needed, file_needed, unexpected_argument, not_a_user_id, line_too_long, line_of_file,
    signed_headers_line, header_line, body_line, several_keys, weak_key, cannot_run_gpg, gpg_ended,
    cannot_run_listing, listing_ended, key_expired, expired_on, also_subkeys, subkey_expired, key_revoked,
    key_disabled, key_unusable, no_secret_key, no_pass_phrase, no_detached_signature, no_version_header,
    cannot_create_armor, cannot_write_armor,
};

}  // namespace quillmar::gpg_messages
