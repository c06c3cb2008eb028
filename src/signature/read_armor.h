// Reading the signer's ASCII armor: the version text and the armor's data
// lines, each turned into a header continuation line.
#pragma once

#include <string>
#include <string_view>

namespace quillmar {

enum class armor_status {
    ok,
    cannot_open,
    read_error,
    no_version,    // no second line, or one with no version after its first word
    no_header_end, // no empty line ends the armor headers
    no_data,       // no data line before the end line
    no_end_line,   // the file ends before the END PGP MESSAGE line
    blank_line,    // a data line is empty or only white space
};

// Line 1 is ignored; line 2 gives the version text (pgp_armor::version_text),
// made one word (pgp_armor::one_word) as X-PGP-Sig carries it;
// the armor header lines after it are skipped up to and including the first
// empty line; the data lines follow, up to the line that begins with "-----END PGP MESSAGE-----".
// `signature` receives each data line after a tab, with its line feed. A
// blank data line is refused: after its tab it would be a header line of
// only white space, which news software takes for the end of the headers or
// rejects.
armor_status parse_armored_signature(std::string_view armor, std::string& signature,
                                     std::string& version);

// Reads and parses the armor file at `path`: cannot_open also when it is not
// a regular file of its own (a link, a FIFO, a directory), which is never
// read.
armor_status read_armored_signature(const std::string& path, std::string& signature,
                                    std::string& version);

}  // namespace quillmar
