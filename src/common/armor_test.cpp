/*
 * Checks the marker lines, the detection of an armor, the reading and joining of version texts,
 * and the layout of a whole armor. The tables set accepted input beside close variants, so a
 * looser comparison in any of these functions would show up as a failing row.
 */
#include "common/armor.h"

#include <gtest/gtest.h>

namespace quillmar::pgp_armor {
namespace {

TEST(Armor, MarkerLinesAndTheKindsTheyName) {
    EXPECT_EQ(marker(edge::end, kind::message), "END PGP MESSAGE");
    EXPECT_EQ(marker_line(edge::begin, kind::message), "-----BEGIN PGP MESSAGE-----");
    EXPECT_EQ(marker_line(edge::end, kind::signature), "-----END PGP SIGNATURE-----");

    using found = std::optional<kind>;
    struct row {
        std::string_view line;
        edge e;
        found k;
    };
    // The match is exact apart from the line end: LF and CR LF are dropped, but a carriage return
    // alone stays on the line and spoils the match, as do a leading space and lower case. An END
    // line is refused when a BEGIN line is asked for.
    const row rows[] = {
        {"-----BEGIN PGP MESSAGE-----\n", edge::begin, kind::message},
        {"-----BEGIN PGP SIGNATURE-----", edge::begin, kind::signature},
        {"-----END PGP SIGNATURE-----\n", edge::end, kind::signature},
        {"-----END PGP MESSAGE-----\n", edge::begin, std::nullopt},
        {"-----BEGIN PGP SIGNED MESSAGE-----\n", edge::begin, std::nullopt},
        {"-----BEGIN PGP PUBLIC KEY BLOCK-----\n", edge::begin, std::nullopt},
        {"-----BEGIN PGP MESSAGE-----\r\n", edge::begin, kind::message},
        {"-----BEGIN PGP MESSAGE-----\r", edge::begin, std::nullopt},
        {" -----BEGIN PGP MESSAGE-----\n", edge::begin, std::nullopt},
        {"-----begin pgp message-----\n", edge::begin, std::nullopt},
        {"", edge::end, std::nullopt},
    };
    for (const row& r : rows) EXPECT_EQ(marker_kind(r.line, r.e), r.k) << r.line;
}

TEST(Armor, TextThatBeginsWithAnArmorOfAnyKind) {
    EXPECT_TRUE(begins_with_armor("-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nmQIN\n"));
    EXPECT_TRUE(begins_with_armor("\n \r\n-----BEGIN PGP SIGNATURE-----\n"));
    EXPECT_FALSE(begins_with_armor(std::string("\x99\x01\x0d\x04", 4)));
    // The length is passed because the data holds zero bytes, and a string made from the literal
    // alone would stop at the first.
    EXPECT_FALSE(begins_with_armor(std::string("\0\0\0\x20\x01\x01\0\0KBXf", 12)));
    EXPECT_FALSE(begins_with_armor("Comment: x\n-----BEGIN PGP SIGNATURE-----\n"));
    EXPECT_FALSE(begins_with_armor("-----BEGIN PGPMESSAGE-----\n"));
    EXPECT_FALSE(begins_with_armor(""));
}

TEST(Armor, VersionTextFollowsTheFirstWordsColon) {
    using opt = std::optional<std::string_view>;
    struct row {
        std::string_view line;
        opt version;
    };
    // "Version:\n" gives an empty text, while "Version\n" gives nothing at all. A carriage return
    // is removed only as part of CR LF, so in "Version: 2.6.3ia\r" it remains in the result.
    const row rows[] = {
        {"Version: 2.6.3ia\n", " 2.6.3ia"},
        {"Version: GnuPG-2.2.40\n", " GnuPG-2.2.40"},
        {"Version:2.6\n", "2.6"},
        {"::Version:: 2.6: rest\n", " 2.6"},
        {"Version: a b\n", " a b"},
        {"Version: 2.6", " 2.6"},
        {"Version\n", std::nullopt},
        {":::\n", std::nullopt},
        {"", std::nullopt},
        {"Version:\n", ""},
        {"Version: 2.6.3ia\r\n", " 2.6.3ia"},
        {"Version: 2.6.3ia\r", " 2.6.3ia\r"},
        {"Version: 2.6\rx\n", " 2.6\rx"},
    };
    for (const row& c : rows) EXPECT_EQ(version_text(c.line), c.version) << c.line;

    EXPECT_TRUE(is_version_header("Version: GnuPG v2\n"));
    EXPECT_TRUE(is_version_header("Version:"));
    // Each of these fails on one point: letter case, no colon right after the name, other text or
    // a space in front, or a longer name.
    for (std::string_view other : {"version: GnuPG v2", "Version GnuPG", "Comment: Version: 2",
                                   " Version: 2", "Versions: 2"})
        EXPECT_FALSE(is_version_header(other)) << other;
}

TEST(Armor, VersionBecomesOneWord) {
    struct row {
        std::string_view version, word;
    };
    // A run of blanks gives one '-' however long it is, so " \t " between two words becomes a
    // single dash. Input made only of blanks gives an empty word.
    const row rows[] = {
        {" GnuPG v2.2.40", "GnuPG-v2.2.40"},
        {" GnuPG v2.4.4 (GNU/Linux)", "GnuPG-v2.4.4-(GNU/Linux)"},
        {"  \tGnuPG \t v2.2.40  \r", "GnuPG-v2.2.40"},
        {"2.6.3ia", "2.6.3ia"},
        {" \t\r", ""},
        {"", ""},
    };
    for (const row& r : rows) EXPECT_EQ(one_word(r.version), r.word) << r.version;
}

TEST(Armor, ComposesAWholeArmor) {
    // The empty line between the version and the data ends the armor headers, and the data lines
    // are copied in the order given, with a line feed after each.
    EXPECT_EQ(compose(kind::signature, "GnuPG-v2.2.40", {"iHUEARYIAB0WIQ", "=9xGl"}),
              "-----BEGIN PGP SIGNATURE-----\n"
              "Version: GnuPG-v2.2.40\n"
              "\n"
              "iHUEARYIAB0WIQ\n"
              "=9xGl\n"
              "-----END PGP SIGNATURE-----\n");
    EXPECT_TRUE(compose(kind::message, "2.6.3ia", {"AAAA"}).ends_with("\nAAAA\n-----END PGP MESSAGE-----\n"));
}

}  // namespace
}  // namespace quillmar::pgp_armor
