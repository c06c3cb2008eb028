// What quillmar-gpg makes of the signer command line the run passes, the gpg
// command line it runs for it, and the armor it hands back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "article/server_reading.h"
#include "common/result.h"

namespace quillmar::gpg_adapter {

// "-u USERID", any "+name=value" options, "-sa FILE", in any order; -u and
// -sa exactly once each.
struct sign_request {
    std::string user_id;
    std::string file;
};

// The request, or, when the arguments are anything else, what is wrong with
// them ("unknown option --armor", "-sa FILE is needed"), for the usage error.
result<sign_request> parse_sign_arguments(const std::vector<std::string>& args);

// Where the armor goes: `file` with its extension replaced by
// armor_extension, ".asc" (the run's signing input gives the armor file the
// run reads; a name without an extension gets one).
std::string armor_path_for(const std::string& file);

// The user id as gpg is to be given it, so that it selects one key and no
// other: an e-mail address (one '@', something before and after it, and no
// blank, control character or angle bracket) in angle brackets, which gpg
// matches exactly and not as part of a longer address; it may come in its
// brackets already. A fingerprint (40 hex digits, or 64 for a version 5 key)
// or a long key id (16 hex digits), either perhaps after "0x", as it is.
// Nothing for anything else, such as a name, part of an address or a short
// key id.
std::optional<std::string> gpg_user_id(std::string_view user_id);

// The arguments every gpg quillmar-gpg runs is given first: the checked
// GnuPG home `home` (gpg_home_arguments), and no trust computation: gpg is
// told not to update its trust database, which it would otherwise do (and
// print its counts on standard error) on the first run after a key was
// added, and to trust every key, so that it does not ask for that update
// either. Listing and signing need none; whether a key can sign (expired,
// revoked, disabled) is the key's own.
std::vector<std::string> gpg_run_arguments(const std::string& home);

// gpg's arguments for a detached, ASCII-armored text signature of `file`
// with the key of `request.user_id` (as gpg_user_id gives it), written to
// standard output ("--output -"), never to a file gpg would open by name,
// with the digest SHA-256 whatever gpg.conf prefers (news servers running
// Sequoia reject SHA-1). They override the settings of a gpg.conf that
// would change the armor's layout. With `status_file`, gpg writes its
// status lines there (see signing_failure.h).
std::vector<std::string> gpg_sign_arguments(const sign_request& request, const std::string& status_file = {});

// gpg's arguments for listing, as colons, the secret keys that
// `request.user_id` selects (see usable_secret_keys).
std::vector<std::string> gpg_list_arguments(const sign_request& request);

// The 1-based number of the first line of `text` longer than
// gpg_text_line_limit (article/server_reading.h), or 0.
std::size_t first_line_too_long_for_gpg(std::string_view text);

// Line `number` of `text` named as the administrator knows it where `text`
// is a signing input as quillmar writes it (an X-Signed-Headers line, the
// signed header lines, an empty line, the body): "the Subject header",
// "body line 3". Otherwise "line 5 of FILE".
std::string signed_line_name(std::string_view text, std::size_t number, std::string_view file);

// The secret keys that gpg's colon listing (--with-colons
// --list-secret-keys) shows as able to sign now: neither expired, revoked,
// disabled nor invalid. For each, the primary key's fingerprint and the
// signing keys (the primary key or its subkeys) that are RSA or DSA keys
// under 2048 bits, as "RSA 1024".
struct secret_key {
    std::string fingerprint;
    std::vector<std::string> weak_signing_keys;
};
std::vector<secret_key> usable_secret_keys(std::string_view colon_listing);

// gpg's armor as the run reads it: the BEGIN and END lines say "PGP MESSAGE"
// instead of "PGP SIGNATURE", as PGP 2 labelled its armors, and the Version
// header (the second line) holds the version the run reads from it, made one
// word: "Version: GnuPG v2.2.40" becomes "Version: GnuPG-v2.2.40". Nothing
// else changes; neither the signature nor the checksum covers these lines.
// A failure's line says what gpg wrote instead: no BEGIN or END PGP
// SIGNATURE line where they belong, or no Version header with a value on
// the second line.
result<std::string> armor_for_quillmar(std::string_view gpg_armor);

}  // namespace quillmar::gpg_adapter
