/*
 * Checks the armor parser on texts held in memory, and the file reader on paths that cannot be
 * opened as an armor. A row of the first table expects either a problem or the header lines and
 * version taken from its text. The second table needs neither a signer nor a prepared file: the
 * signer's name serves only to word the cause.
 */
#include "signature/read_armor.h"

#include <gtest/gtest.h>

#include "common/messages.h"

namespace quillmar {
namespace {

TEST(ArmorReader, ReadsDataLinesAfterTheHeadersUpToTheEndLine) {
    struct row {
        const char* what;
        std::string armor;
        std::string_view problem; // the failure's line; empty when the armor is read
        // The empty defaults let a row that expects a problem stop after naming it.
        std::string signature = {};
        std::string version = {};
    };
    const std::string begin = "-----BEGIN PGP MESSAGE-----\n";
    const std::string end = "-----END PGP MESSAGE-----\n";
    // Several rows show which problem is found first. With no empty line after the headers, AAAA
    // and the end line are skipped as headers too, so the text runs out with armor_no_header_end,
    // not armor_no_data. In "stopped half-way", BB lacks its line feed and counts as cut off,
    // although AAAA before it was complete. Of two empty lines after the headers, the first ends
    // them and the second is a blank data line. A lone CR is no line end, so "\rAAAA" is one more
    // header line.
    const row rows[] = {
        {"standard", begin + "Version: 2.6.3ia\n\nAAAA\nBBBB\n=CCCC\n" + end, {},
         "\tAAAA\n\tBBBB\n\t=CCCC\n", "2.6.3ia"},
        {"second header line skipped",
         begin + "Version: 2.6.3ia\nComment: x\n\nAAAA\n=CCCC\n" + end, {},
         "\tAAAA\n\t=CCCC\n", "2.6.3ia"},
        {"end line with more after the marker",
         begin + "Version: 1\n\nAAAA\n-----END PGP MESSAGE-----xyz\nignored\n", {},
         "\tAAAA\n", "1"},
        {"end line without line feed", begin + "Version: 1\n\nAAAA\n-----END PGP MESSAGE-----",
         {}, "\tAAAA\n", "1"},
        {"a version of several words made one", begin + "Version: GnuPG v2 (GNU/Linux)\n\nAAAA\n" + end,
         {}, "\tAAAA\n", "GnuPG-v2-(GNU/Linux)"},
        {"a Comment on the second line gives its text as one word",
         begin + "Comment: made \t by hand\r\n\nAAAA\n" + end, {}, "\tAAAA\n", "made-by-hand"},
        {"no space after the colon", begin + "Version:2.6.3\n\nAAAA\n" + end, {},
         "\tAAAA\n", "2.6.3"},
        {"empty file", "", messages::armor_no_version},
        {"only the opening line", begin, messages::armor_no_version},
        {"version line without colon", begin + "Version 1\n\nAAAA\n" + end,
         messages::armor_no_version},
        {"blank version", begin + "Version: \n\nAAAA\n" + end, messages::armor_no_version},
        {"version of blanks", begin + "Version: \t \r\n\nAAAA\n" + end, messages::armor_no_version},
        {"no empty line after the headers", begin + "Version: 1\nAAAA\n" + end,
         messages::armor_no_header_end},
        {"no data lines", begin + "Version: 1\n\n" + end, messages::armor_no_data},
        {"stopped half-way", begin + "Version: 1\n\nAAAA\nBB", messages::armor_no_end_line},
        {"no end line", begin + "Version: 1\n\nAAAA\n", messages::armor_no_end_line},
        {"empty data line", begin + "Version: 1\n\nAAAA\n\nBBBB\n" + end, messages::armor_blank_line},
        {"second empty line after the headers", begin + "Version: 1\n\n\nAAAA\n" + end,
         messages::armor_blank_line},
        {"data line of white space", begin + "Version: 1\n\nAAAA\n \t\r\n" + end,
         messages::armor_blank_line},
        {"CR LF line ends",
         "-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6.3ia\r\nComment: x\r\n\r\nAAAA\r\n=CCCC\r\n"
         "-----END PGP MESSAGE-----\r\n",
         {}, "\tAAAA\n\t=CCCC\n", "2.6.3ia"},
        {"CR inside a data line stays", begin + "Version: 1\n\nAA\rAA\n" + end, {},
         "\tAA\rAA\n", "1"},
        {"a lone CR does not end the headers", begin + "Version: 1\n\rAAAA\n" + end,
         messages::armor_no_header_end},
        {"CR LF data line that is empty", begin + "Version: 1\r\n\r\nAAAA\r\n\r\n" + end,
         messages::armor_blank_line},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const result<armored_signature> read = parse_armored_signature(c.armor);
        // An empty `problem` marks a row whose armor must be read, so a row for a failure has to
        // name its message.
        if (c.problem.empty()) {
            ASSERT_TRUE(read) << read.error().line;
            // "AAAA\r\n" becomes "\tAAAA\n": the CR goes only as part of the line end, and the one
            // inside "AA\rAA" stays. Text after the end marker, on its line or below, adds
            // nothing.
            EXPECT_EQ(read->lines, c.signature);
            // A run of blanks becomes one hyphen: "made \t by hand" gives "made-by-hand". The
            // line's first word is not looked at, so a Comment line serves as well as a Version
            // line.
            EXPECT_EQ(read->version, c.version);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().line, c.problem);
            // The parser's message stands alone; a cause comes only from a file that could not be
            // opened.
            EXPECT_EQ(read.error().cause, "");
        }
    }
}

// An armor that cannot be opened after the signer ended with exit status 0:
// the cause says what the signer left, or that it is gpg itself.
TEST(ArmorReader, AnArmorThatCannotBeOpenedBlamesTheSigner) {
    struct row {
        const char* path;
        const char* signer;
        const char* cause;
    };
    // The first and last rows share a path and differ in the signer: for gpg the advice replaces
    // what would be said about the armor. The path "." exists but is a directory, which gives the
    // second wording.
    const row rows[] = {
        {"no-such-dir/pgp.asc", "quillmar-gpg",
         "the signer quillmar-gpg ended with exit status 0 but left no no-such-dir/pgp.asc that could be "
         "opened."},
        {".", "/usr/bin/quillmar-gpg",
         "the signer /usr/bin/quillmar-gpg ended with exit status 0, but . is not a regular file (a link, "
         "a FIFO or a directory) and is not read."},
        {"no-such-dir/pgp.asc", "/usr/bin/gpg",
         "pgp_path names gpg itself, which does not take PGP 2's command line (it ended with exit status "
         "0); name quillmar-gpg, which runs gpg, instead."},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.path);
        const result<armored_signature> read = read_armored_signature(c.path, c.signer);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().line, messages::cannot_open_armor);
        EXPECT_EQ(read.error().cause, c.cause);
    }
}

}  // namespace
}  // namespace quillmar
