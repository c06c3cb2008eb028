// What a signed article says about its signature, as a news server reads it:
// the X-PGP-Sig header and its continuation lines, the detached signature
// they stand for, and the text the signature must cover.
#pragma once

#include <string>
#include <vector>

#include "article/server_reading.h"
#include "common/result.h"

namespace quillmar::verify {

// "X-PGP-Sig: VERSION NAME,NAME,..." followed by the armor's data lines, one
// per continuation line; or, as a server that joins folded headers leaves
// it, the armor's lines as words after the names on the one line.
struct pgp_sig {
    std::string version;
    std::vector<std::string> names;
    std::vector<std::string> armor_lines; // without the blanks around them
};

// Reads the X-PGP-Sig field of the article (its name in any letter case) and
// its continuation lines. Or the verdict on an article without one ("no
// X-PGP-Sig header"), or with one that is malformed or appears more than
// once ("malformed X-PGP-Sig header: " and what is wrong), as the failure's
// line.
result<pgp_sig> read_pgp_sig(const server_reading& reading);

// The detached signature that the header carries, armored: the BEGIN PGP
// SIGNATURE line, "Version: " and the version, an empty line, the armor
// lines, the END PGP SIGNATURE line.
std::string detached_signature(const pgp_sig& sig);

// What gpg is given to check: the detached signature and the signed text
// that news servers rebuild from the article alone (server_reading.h). Or
// why the article is refused without asking gpg, in this order: a signed
// name appears more than once (software may act on the copy not checked), a
// signed header is folded (servers read folded headers differently), the
// header holds a signed message (the text inside it, not the article's,
// would be checked), it leaves a header that quillmar signs unsigned, or a
// signed header is missing from the article.
struct server_check {
    std::string refusal; // empty when gpg is to check the rest
    std::string signature;
    std::string text;
};
server_check rebuild_for_check(const server_reading& reading, const pgp_sig& sig);

}  // namespace quillmar::verify
