// What an article must pass before it is sent, and what quillmar-verify
// says of it: the checks quillmar-control check makes (the rules for a
// signed control article, or only the general ones for an article without
// a Control header), and, with a keyring, quillmar-verify's good verdict on
// every control article and every article that carries an X-PGP-Sig.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillmar::post {

// quillmar-verify's verdict on `text`, given to it in a private temporary
// file: its line, and whether it is good. A failure when it could not be run.
struct verifier_verdict {
    bool good = false;
    std::string line;
};
result<verifier_verdict> run_verifier(std::string_view text, const std::string& keyring);

// True when the article has a Control header or an X-PGP-Sig, so that its
// signature is to be verified where a keyring is given.
bool wants_verification(std::string_view text);

// The article's Message-ID as written, or empty when it has none.
std::string message_id_of(std::string_view text);

// Checks the article `text` read from `name`: check's warnings go to
// `warnings` as "NAME:LINE: warning: TEXT"; an error (all of them in
// `warnings` too), or a verdict that is not good, is the failure, whose line
// says why the article is not sent.
result<void> check_before_sending(const std::string& name, std::string_view text, const std::string& keyring,
                                  std::vector<std::string>& warnings);

}  // namespace quillmar::post
