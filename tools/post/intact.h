// Whether an article came back from the server as it was posted: the
// lines of every header the signature names, of every header a control
// handler acts on (Newsgroups, Control, Approved, Also-Control, Supersedes:
// as many as were sent, none where none was), X-PGP-Sig itself and the
// body, byte for byte with CR LF and LF taken alike. The article is
// compared as it was sent, its last line ended. Other headers may differ or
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

// `posted` is the article as it was given to be posted, `fetched` the copy
// the server gave back.
fetched_comparison compare_fetched(std::string_view posted, std::string_view fetched);

}  // namespace quillmar::post
