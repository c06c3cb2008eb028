// The article-stage checks a run makes before it signs: whether the article
// can be signed so that news servers check what was signed.
#pragma once

#include "article/article.h"
#include "article/server_reading.h"
#include "article/signed_header_set.h"
#include "common/result.h"

namespace quillmar {

// Whether `a`, with its signed headers `set` all found, may be signed.
// `reading` is news servers' reading of `a` as it is (read_as_server of
// a.text); `posted` is the signed article as news servers will read it once
// posted (see read_as_posted in article/signed_article.h). The
// first of these that holds is the failure:
// - the article has an X-PGP-Sig header already: signing again would add a
//   second signature, and the first would no longer cover the article;
// - a signed header is folded: the signature would cover its first line alone;
// - a reading refusal (signing_refusals): news servers would read the article
//   otherwise than it is signed; its message, with a full stop, and its fix
//   as the cause;
// - whatever those rules miss: the text to be signed differs from the text
//   news servers rebuild from `posted` (signing_input_mismatch), likewise.
result<void> check_before_signing(const article& a, const signed_header_set& set,
                                  const server_reading& reading, const server_reading& posted);

}  // namespace quillmar
