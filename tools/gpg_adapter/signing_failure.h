// Why gpg did not sign, told from what it writes for programs (its status
// lines, --status-file, and its colon listing of the secret keys), never
// from its messages, which change with its version and language.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quillmar::gpg_adapter {

// What the status lines of a signing gpg that failed say.
enum class signing_fault {
    unknown,        // nothing below: gpg's own messages have said it
    unusable_key,   // a secret key was found but cannot sign: expired, revoked, disabled
    no_secret_key,  // no secret key for the user id
    no_pass_phrase, // the pass phrase could not be asked for (no terminal, no pinentry)
};
signing_fault fault_of(std::string_view status_lines);

// The cause for an unusable key, from the colon listing of the secret keys
// the user id selects (--with-colons --list-secret-keys), with the fix: for
// an expired key or signing subkey, which one, when it expired, the command
// that extends it and that news servers need the updated public key; for a
// revoked or disabled key, that another key is needed. `user_id` as gpg was
// given it.
std::string unusable_key_cause(std::string_view colon_listing, const std::string& user_id);

// The causes of the other faults, with their fixes; `home`: the GnuPG home
// gpg looked in, as it is to be shown.
std::string no_secret_key_cause(const std::string& user_id, const std::string& home);
std::string no_pass_phrase_cause(const std::string& user_id);

// `seconds` since 1970 as "2026-12-17 10:45:13 UTC".
std::string utc_time(long long seconds);

}  // namespace quillmar::gpg_adapter
