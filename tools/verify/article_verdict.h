// quillmar-verify's verdict on one article, whatever it is printed as: the
// verdict line, INN's exit status and user id, or a JSON object.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmar::verify {

struct article_verdict {
    enum kind {
        good,              // a good signature (key_expired: the key has expired since)
        bad,               // the signature does not match the article
        unknown_key,       // the signing key is not among the keys
        no_signature,      // no X-PGP-Sig header
        refused,           // refused before gpg: as news servers could read it otherwise
        revoked_key,       // a good signature by a revoked key
        expired_signature, // a good signature made to expire, and expired
        unusable,          // a signature gpg cannot check
        not_allowed,       // good, but the key may not sign for a group (or lacks --findid's text)
        failed,            // no verdict could be given: a file or gpg failed
    } verdict = failed;
    bool key_expired = false;
    std::string fingerprint;            // the signing primary key's; empty when unknown
    std::string issuer;                 // the key that made the signature: its fingerprint where known, else
                                        // its key id; empty when gpg read no signature
    std::vector<std::string> user_ids;  // of that key, not revoked, the primary first (when listed)
    std::vector<std::string> signed_headers;
    std::optional<std::string> control; // the Control header's value
    std::vector<std::string> groups;    // acted on (see control_groups.h)
    std::optional<bool> allowed;        // by the hierarchy file, when one is given
    std::string line;                   // the verdict line; empty when no verdict was given
    std::string cause;                  // why no verdict was given (a file or gpg failed)
    std::string user_id;                // the user id a good signature is reported by
    std::string warning;                // after "warning: " on standard error, outside --inn
};

// The verdict's name in JSON: "good", "bad", "unknown-key", ...
const char* verdict_name(article_verdict::kind k);

// The exit status INN's control handler reads: 0 good, 1 no signature, 2
// the key is unknown, 3 a bad signature (a refusal, a revoked key and an
// expired signature count as bad), 4 not allowed, 255 any other failure.
int inn_status(const article_verdict& v);

// The exit status otherwise: 0 good, 1 anything else.
inline int plain_status(const article_verdict& v) { return v.verdict == article_verdict::good ? 0 : 1; }

// The verdict as one line of JSON (without its line feed), `article` being
// the name the article was given by ("-" for standard input). Every string
// is valid UTF-8: a byte that is not is written as the text \xNN.
std::string json_line(const article_verdict& v, const std::string& article);

}  // namespace quillmar::verify
