// Which key gpg signs with, and what quillmar-gpg must find out about it
// before or after gpg signs, so that the one secret key the sender names
// signs and nothing is asked of gpg twice that one run can tell.
#pragma once

#include <string_view>

namespace quillmar::gpg_adapter {

// The hex digits of a user id that names a key by its fingerprint or its
// key id: the user id, without a leading "0x", when that is all hex digits;
// empty otherwise.
std::string_view key_digits(std::string_view user_id);

// Whether `gpg_user_id` (as gpg_user_id gives it) can select one key only:
// a whole fingerprint (40 or 64 hex digits, perhaps after "0x"), which names
// one key. An address or a long key id may select several, and the secret
// keys it selects are listed before gpg signs.
bool names_one_key(std::string_view gpg_user_id);

// Whether the status lines of a gpg that signed ("[GNUPG:] SIG_CREATED")
// say its key is an RSA or a DSA key, whose size only the listing of the
// secret keys tells (a signature of one under 2048 bits is rejected by
// Sequoia's sqv). False where they say another algorithm or no signature.
bool signed_with_rsa_or_dsa(std::string_view status_lines);

}  // namespace quillmar::gpg_adapter
