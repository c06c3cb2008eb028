// Reading the signer's ASCII armor: the version text and the armor's data
// lines, each turned into a header continuation line.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace quillmar {

// What X-PGP-Sig takes from the armor.
struct armored_signature {
    std::string lines;   // each data line after a tab, with its line feed
    std::string version; // the version text, one word
};

// Line 1 is ignored; line 2 gives the version text (pgp_armor::version_text),
// made one word (pgp_armor::one_word) as X-PGP-Sig carries it;
// the armor header lines after it are skipped up to and including the first
// empty line; the data lines follow, up to the line that begins with "-----END PGP MESSAGE-----".
// A blank data line is refused: after its tab it would be a header line of
// only white space, which news software takes for the end of the headers or
// rejects. A failure is the message that says what is wrong, the first
// found of: messages::armor_no_version (no second line, or one with no
// version after its first word), armor_no_header_end (no empty line ends the
// armor headers), armor_no_end_line (the text ends before the END PGP
// MESSAGE line), armor_blank_line (a data line is empty or only white
// space), armor_no_data (no data line before the end line).
result<armored_signature> parse_armored_signature(std::string_view armor);

// Reads and parses the armor file at `path`, which the signer `signer`
// left there when it ended with exit status 0. It is read only when it is a
// regular file of its own (not a link, a FIFO, a directory). When it cannot
// be opened: messages::cannot_open_armor, with the cause that the signer
// left none that could be (signer_left_no_armor); when reading it fails:
// messages::cannot_read_armor.
result<armored_signature> read_armored_signature(const std::string& path, const std::string& signer);

}  // namespace quillmar
