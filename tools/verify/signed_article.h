// What a signed article says about its signature: the X-PGP-Sig header and
// its continuation lines, the armored message they stand for, and the text
// the signature must cover.
#pragma once

#include <string>
#include <string_view>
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

// The armored signed message that the header carries.
std::string armored_message(const pgp_sig& sig);

// The signed headers of `a` for the names of `sig`: for each name the last
// header line with that name, as the signer picked them.
signed_header_set signed_headers_of(const article& a, const pgp_sig& sig);

// Compares the text that the signature covers with what the article says:
// "X-Signed-Headers: " and the names, each signed header line, an empty line,
// the body. Returns "" when they are equal, or else what changed.
std::string describe_change(const signed_header_set& set, std::string_view body,
                            std::string_view signed_text);

}  // namespace quillmar::verify
