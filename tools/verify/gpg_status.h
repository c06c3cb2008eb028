// gpg's verdict on a signed message, read from its machine-readable status
// lines ("[GNUPG:] KEYWORD ARGS...").
#pragma once

#include <string>
#include <string_view>

namespace quillmar::verify {

struct gpg_verdict {
    enum kind {
        good,         // every signature good, by a valid key
        bad,          // a signature does not match the signed text
        unknown_key,  // the public key is not in the keyring
        expired_key,  // good, but the key has expired
        revoked_key,  // good, but the key has been revoked
        expired_sig,  // good, but the signature has expired
        unusable,     // a signature gpg could not check for another reason
        no_signature, // gpg found no signed message
    } result = no_signature;
    std::string user_id;     // of the signer, for good and bad signatures
    std::string fingerprint; // of the signer's primary key, for good ones
    std::string key_id;      // as the signature names it
};

// Reads the status lines; `exit_status` is gpg's. A signature counts as good
// only with both GOODSIG and VALIDSIG and a gpg that ended with 0.
gpg_verdict read_gpg_status(std::string_view status_lines, int exit_status);

}  // namespace quillmar::verify
