// What a signed article says about its signature, as a news server reads it:
// the X-PGP-Sig header and its continuation lines, the detached signature
// they stand for, and the text the signature must cover.
#pragma once

#include <string>
#include <vector>

#include "common/header_table.h"
#include "common/signed_header_set.h"

namespace quillmar::verify {

// "X-PGP-Sig: VERSION NAME,NAME,..." followed by the armor's data lines, one
// per continuation line.
struct pgp_sig {
    std::string version;
    std::vector<std::string> names;
    std::vector<std::string> armor_lines; // without the blanks around them
};

enum class sig_status { ok, absent, malformed };

// Reads the last X-PGP-Sig header of `a` (its name written exactly so) and
// the continuation lines after it, those that begin with a space or a tab.
// For a malformed header `problem` says what is wrong.
sig_status read_pgp_sig(const article& a, pgp_sig& sig, std::string& problem);

// The detached signature that the header carries, armored: the BEGIN PGP
// SIGNATURE line, "Version: " and the version, an empty line, the armor
// lines, the END PGP SIGNATURE line.
std::string detached_signature(const pgp_sig& sig);

// The signed headers of `a` for the names of `sig`: for each name the last
// header line with that name, as the signer picked them.
signed_header_set signed_headers_of(const article& a, const pgp_sig& sig);

// What gpg is given to check: the detached signature and the signed text
// ("X-Signed-Headers: " and the names, each signed header line, an empty
// line, the body), both rebuilt from the article alone. Or why the article is
// refused without asking gpg, in this order: a signed header is folded (the
// signature would cover its first line only), the header holds a signed message (the text
// inside it, not the article's, would be checked), it leaves a header that
// quillmar signs unsigned, or a signed header is missing from the article.
struct server_check {
    std::string refusal; // empty when gpg is to check the rest
    std::string signature;
    std::string text;
};
server_check rebuild_for_check(const article& a, const pgp_sig& sig);

}  // namespace quillmar::verify
