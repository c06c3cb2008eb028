/*
 * Returns the first failure in a chain that starts with the article's own headers, goes on to
 * `reading`, and ends by comparing the text to be signed with the one rebuilt from `posted`.
 */
#include "article/check_before_signing.h"

#include <optional>
#include <string>
#include <vector>

#include "article/reading_refusals.h"
#include "article/signed_headers.h"
#include "common/messages.h"

namespace quillmar {

namespace {

// Refusal messages arrive without their full stop, so it is put back here.
failure refused(const reading_refusal& refusal) { return failure{refusal.message + ".", refusal.fix}; }

}  // namespace

result<void> check_before_signing(const article& a, const signed_header_set& set,
                                  const server_reading& reading, const server_reading& posted) {
    if (has_header(a, "X-PGP-Sig")) return failure{std::string(messages::already_signed), {}};
    if (const std::optional<std::string> folded = folded_signed_header(a, set))
        return failure{messages::fill(messages::header_folded, {*folded}), {}};
    const std::vector<std::string> names = set.names();
    // The list is in line order, except that a header block ended by a line that is not empty
    // comes first, so front() is the earliest problem or the one that changes how everything after
    // it is read.
    if (const std::vector<reading_refusal> refusals = signing_refusals(a.text, reading, names);
        !refusals.empty())
        return refused(refusals.front());
    if (const std::optional<reading_refusal> differs =
            signing_input_mismatch(signing_input_head(set), a.body(), rebuild_signed_text(posted, names)))
        return refused(*differs);
    return {};
}

}  // namespace quillmar
