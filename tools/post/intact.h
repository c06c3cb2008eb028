// Whether an article came back from the server as it was posted: the
// lines of every header the signature names, X-PGP-Sig itself and the body,
// byte for byte with CR LF and LF taken alike. Other headers may differ or
// move (servers add Path entries and Xref).
#pragma once

#include <string>
#include <string_view>

namespace quillmar::post {

struct fetched_comparison {
    std::string difference; // what differs, empty when the article is intact
    // X-PGP-Sig came back with its lines joined into one, the same words
    // otherwise, and nothing else differs: a verifier reads the same
    // signature.
    bool signature_unfolded = false;
};

fetched_comparison compare_fetched(std::string_view posted, std::string_view fetched);

}  // namespace quillmar::post
