// What an article must pass before it is sent, and what quillmar-verify
// says of it: the checks quillmar-control check makes (the rules for a
// signed control article, or only the general ones for an article without
// a Control header), and quillmar-verify's good verdict on every control
// article and every article that carries an X-PGP-Sig, with the keys of a
// keyring file or of the user's GnuPG home.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillmar::post {

// quillmar-verify's verdict on `text`, given to it in a private temporary
// file, with the keys of `keyring`, or of the user's GnuPG home where it is
// empty: its line and whether it is good, and what it said on standard
// error besides (each line without "quillmar-verify: "). A failure when it
// gave no verdict: it could not be run, or could not judge (a keyring or a
// home it cannot use); the line then quotes its reason.
struct verifier_verdict {
    bool good = false;
    std::string line;
    std::vector<std::string> remarks;
};
result<verifier_verdict> run_verifier(std::string_view text, const std::string& keyring);

// True when the article has a Control header or an X-PGP-Sig, so that its
// signature is to be verified where a keyring is given.
bool wants_verification(std::string_view text);

// The article's Message-ID as written, or empty when it has none.
std::string message_id_of(std::string_view text);

// Checks the article `text` read from `name`: check's warnings go to
// `warnings` as "NAME:LINE: warning: TEXT"; an error (all of them in
// `warnings` too) is the failure, whose line says why the article is not
// sent.
result<void> check_before_sending(const std::string& name, std::string_view text,
                                  std::vector<std::string>& warnings);

// The verifier's refusal of the article `text` read from `name` ("quillmar-verify
// says: VERDICT"), or nothing when it is good or needs no verdict; what the
// verifier remarked on a good one goes to `warnings` as "NAME: REMARK". A
// failure when the verifier could not judge it, which keeps every article
// back: the line quotes its reason, the cause gives the fix.
result<std::optional<std::string>> verify_before_sending(const std::string& name, std::string_view text,
                                                         const std::string& keyring,
                                                         std::vector<std::string>& warnings);

}  // namespace quillmar::post
