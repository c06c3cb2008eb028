// gpg's verdict on a signed message, read from its machine-readable status
// lines ("[GNUPG:] KEYWORD ARGS...").
#pragma once

#include <string>
#include <string_view>

namespace quillmar::verify {

struct gpg_verdict {
    enum kind {
        good,         // every signature good, by a valid key
        expired_key,  // good, made while the key was valid; the key has expired since
        bad,          // a signature does not match the signed text
        unknown_key,  // the public key is not in the keyring
        revoked_key,  // good, but the key has been revoked: it may be in other hands
        expired_sig,  // good, but the signature has expired
        unusable,     // a signature gpg could not check for another reason
        gpg_failed,   // gpg reported no signature at all: it failed before checking
    } result = gpg_failed;
    std::string user_id;     // of the signer, as gpg gives it (unescaped)
    std::string fingerprint; // of the signer's primary key, where gpg names it
    std::string key_id;      // as the signature names it
    std::string issuer;      // the signing key's fingerprint: VALIDSIG's, or ERRSIG's where the
                             // signature carries it (GnuPG 2.2 and later); else empty
    // True for a verdict that passes: every signature good (expired_key among them).
    bool passes() const { return result == good || result == expired_key; }
};

// Reads the status lines; `exit_status` is gpg's. A signature counts as good
// only with GOODSIG (or EXPKEYSIG) and VALIDSIG and a gpg that ended with 0;
// the worst signature decides. gpg has failed when it printed none of
// NEWSIG, GOODSIG, BADSIG, ERRSIG, EXPSIG, EXPKEYSIG, REVKEYSIG. A line
// whose key id or fingerprint is not hexadecimal digits is malformed: it
// counts as a signature gpg could not check.
gpg_verdict read_gpg_status(std::string_view status_lines, int exit_status);

// The verdict as quillmar-verify prints it, the key first and the user id
// last, quoted (see shown_text.h): "good signature by key FINGERPRINT,
// "USER ID"", "unknown key ISSUER" (the issuer's fingerprint, else the key
// id), ...
std::string verdict_line(const gpg_verdict& v);

// The key that made the signature: its fingerprint where known, else its
// key id; empty when gpg read none.
inline const std::string& issuer_of(const gpg_verdict& v) { return v.issuer.empty() ? v.key_id : v.issuer; }

}  // namespace quillmar::verify
