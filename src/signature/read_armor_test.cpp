#include "signature/read_armor.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

TEST(ArmorReader, ReadsDataLinesAfterTheHeadersUpToTheEndLine) {
    struct row {
        const char* what;
        std::string armor;
        armor_status status;
        std::string signature;
        std::string version;
    };
    const std::string begin = "-----BEGIN PGP MESSAGE-----\n";
    const std::string end = "-----END PGP MESSAGE-----\n";
    const row rows[] = {
        {"standard", begin + "Version: 2.6.3ia\n\nAAAA\nBBBB\n=CCCC\n" + end, armor_status::ok,
         "\tAAAA\n\tBBBB\n\t=CCCC\n", "2.6.3ia"},
        {"second header line skipped",
         begin + "Version: 2.6.3ia\nComment: x\n\nAAAA\n=CCCC\n" + end, armor_status::ok,
         "\tAAAA\n\t=CCCC\n", "2.6.3ia"},
        {"end line with more after the marker",
         begin + "Version: 1\n\nAAAA\n-----END PGP MESSAGE-----xyz\nignored\n", armor_status::ok,
         "\tAAAA\n", "1"},
        {"end line without line feed", begin + "Version: 1\n\nAAAA\n-----END PGP MESSAGE-----",
         armor_status::ok, "\tAAAA\n", "1"},
        {"a version of several words made one", begin + "Version: GnuPG v2 (GNU/Linux)\n\nAAAA\n" + end,
         armor_status::ok, "\tAAAA\n", "GnuPG-v2-(GNU/Linux)"},
        {"a Comment on the second line gives its text as one word",
         begin + "Comment: made \t by hand\r\n\nAAAA\n" + end, armor_status::ok, "\tAAAA\n", "made-by-hand"},
        {"no space after the colon", begin + "Version:2.6.3\n\nAAAA\n" + end, armor_status::ok,
         "\tAAAA\n", "2.6.3"},
        {"empty file", "", armor_status::no_version, "", ""},
        {"only the opening line", begin, armor_status::no_version, "", ""},
        {"version line without colon", begin + "Version 1\n\nAAAA\n" + end,
         armor_status::no_version, "", ""},
        {"blank version", begin + "Version: \n\nAAAA\n" + end, armor_status::no_version, "", ""},
        {"version of blanks", begin + "Version: \t \r\n\nAAAA\n" + end, armor_status::no_version, "", ""},
        {"no empty line after the headers", begin + "Version: 1\nAAAA\n" + end,
         armor_status::no_header_end, "", "1"},
        {"no data lines", begin + "Version: 1\n\n" + end, armor_status::no_data, "", "1"},
        {"stopped half-way", begin + "Version: 1\n\nAAAA\nBB", armor_status::no_end_line, "\tAAAA\n",
         "1"},
        {"no end line", begin + "Version: 1\n\nAAAA\n", armor_status::no_end_line, "\tAAAA\n", "1"},
        {"empty data line", begin + "Version: 1\n\nAAAA\n\nBBBB\n" + end, armor_status::blank_line,
         "", "1"},
        {"second empty line after the headers", begin + "Version: 1\n\n\nAAAA\n" + end,
         armor_status::blank_line, "", "1"},
        {"data line of white space", begin + "Version: 1\n\nAAAA\n \t\r\n" + end,
         armor_status::blank_line, "", "1"},
        {"CR LF line ends",
         "-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6.3ia\r\nComment: x\r\n\r\nAAAA\r\n=CCCC\r\n"
         "-----END PGP MESSAGE-----\r\n",
         armor_status::ok, "\tAAAA\n\t=CCCC\n", "2.6.3ia"},
        {"CR inside a data line stays", begin + "Version: 1\n\nAA\rAA\n" + end, armor_status::ok,
         "\tAA\rAA\n", "1"},
        {"a lone CR does not end the headers", begin + "Version: 1\n\rAAAA\n" + end,
         armor_status::no_header_end, "", "1"},
        {"CR LF data line that is empty", begin + "Version: 1\r\n\r\nAAAA\r\n\r\n" + end,
         armor_status::blank_line, "", "1"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        std::string signature = "stale", version = "stale";
        EXPECT_EQ(parse_armored_signature(c.armor, signature, version), c.status);
        if (c.status == armor_status::ok) {
            EXPECT_EQ(signature, c.signature);
        }
        EXPECT_EQ(version, c.version);
    }
}

TEST(ArmorReader, MissingFileCannotBeOpened) {
    std::string signature, version;
    EXPECT_EQ(read_armored_signature("no-such-dir/pgp.asc", signature, version),
              armor_status::cannot_open);
}

}  // namespace
}  // namespace quillmar
