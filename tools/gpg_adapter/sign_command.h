// What quillmar-gpg makes of the signer command line the run passes, the gpg
// command line it runs for it, and the armor it hands back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillmar::gpg_adapter {

// "-u USERID", any "+name=value" options, "-sa FILE", in any order; -u and
// -sa exactly once each.
struct sign_request {
    std::string user_id;
    std::string file;
};

// The request, or nothing when the arguments are anything else.
std::optional<sign_request> parse_sign_arguments(const std::vector<std::string>& args);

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

// gpg's arguments for a detached, ASCII-armored text signature of `file`
// with the key of `request.user_id` (as gpg_user_id gives it), written to
// standard output ("--output -"), never to a file gpg would open by name,
// with the digest SHA-256 whatever gpg.conf prefers (news servers running
// Sequoia reject SHA-1). They override the settings of a gpg.conf that
// would change the armor's layout.
std::vector<std::string> gpg_sign_arguments(const sign_request& request);

// gpg's arguments for listing, as colons, the secret keys that
// `request.user_id` selects (see usable_secret_keys).
std::vector<std::string> gpg_list_arguments(const sign_request& request);

// The longest line, its line feed not counted, that gpg takes in a text
// signature ("can't handle text lines longer than 19995 characters": the
// count includes what gpg adds to the line).
inline constexpr std::size_t gpg_text_line_limit = 19993;

// The 1-based number of the first line of `text` longer than
// gpg_text_line_limit, or 0.
std::size_t first_line_too_long_for_gpg(std::string_view text);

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
