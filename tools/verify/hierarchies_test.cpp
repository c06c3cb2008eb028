#include "verify/hierarchies.h"

#include <gtest/gtest.h>

namespace quillmar::verify {
namespace {

// The expected values are upper case because that is how the reader stores them, whatever case the
// text had.
const std::string a = "F414AC5379A2FDE9AEBA89D62AFC8326CCFC9A48";
const std::string b = "0123456789ABCDEF0123456789ABCDEF01234567";
const std::string c = "89ABCDEF0123456789ABCDEF0123456789ABCDEF";
// Its first 40 digits are b and its last 40 are c, so a comparison of part of a fingerprint would
// confuse them.
const std::string v5 = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";

// `fingerprint` in groups of four, lower case, as a user may copy it.
std::string grouped(const std::string& fingerprint) {
    std::string out;
    for (std::size_t i = 0; i < fingerprint.size(); i += 4) {
        out += (i ? " " : "") + fingerprint.substr(i, 4);
        // After the fifth group another space is added, so the halves of a 40-digit fingerprint
        // stand two spaces apart and the reader must accept the wider gap.
        if (i == 16) out += " ";
    }
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

hierarchy_pins pins(const std::string& text) {
    result<hierarchy_pins> read = read_hierarchies(text, "pins");
    // ASSERT_TRUE would not compile here, since it returns without a value. A failed read is
    // reported and the test goes on with no rules.
    EXPECT_TRUE(read) << (read ? "" : read.error().line);
    return read ? *read : hierarchy_pins{};
}

TEST(Hierarchies, ReadsPatternsCommentsAndFingerprintsInAnyWriting) {
    const hierarchy_pins read = pins("# the keys of each hierarchy\n"
                                     "larkspur.* " + grouped(a) + "   # the board\r\n"
                                     "\n"
                                     "larkspur.gardens\t" + b + " " + v5 + "\n"
                                     "larkspur.*  " + b + "\n"
                                     "* " + c + "\n");
    // Stops the test before the indexing below could run past the end. Four pattern lines make
    // three rules, as "larkspur.*" comes twice.
    ASSERT_EQ(read.rules.size(), 3u);
    EXPECT_EQ(read.rules[0].pattern, "larkspur.*");
    // The key b from the later line joins a in the first rule, which keeps its place.
    EXPECT_EQ(read.rules[0].fingerprints, (std::vector<std::string>{a, b}));
    EXPECT_EQ(read.rules[1].pattern, "larkspur.gardens");
    EXPECT_EQ(read.rules[1].fingerprints, (std::vector<std::string>{b, v5}));
    EXPECT_EQ(read.rules[2].fingerprints, (std::vector<std::string>{c}));
}

TEST(Hierarchies, AMalformedLineIsNamedByItsNumber) {
    const struct {
        std::string text, line;
    } rows[] = {
        {"larkspur.* " + a + "\nlarkspur.*\n", "pins:2: no fingerprint after the pattern"},
        {"larkspur* " + a + "\n", "pins:1: \"larkspur*\" is not a pattern: \"*\", a group's name or a name followed by \".*\""},
        {"*.larkspur " + a + "\n", "pins:1: \"*.larkspur\" is not a pattern: \"*\", a group's name or a name followed by \".*\""},
        {"larkspur..x " + a + "\n", "pins:1: \"larkspur..x\" is not a pattern: \"*\", a group's name or a name followed by \".*\""},
        {"larkspur.* " + a.substr(0, 16) + "\n", "pins:1: \"" + a.substr(0, 16) + "\" is not a whole fingerprint of 40 or 64 digits"},
        {"larkspur.* control@larkspur.test\n",
         "pins:1: \"control@larkspur.test\" is not a fingerprint: hexadecimal digits are expected"},
        {"larkspur.* " + grouped(a) + " " + grouped(b) + "\n",
         "pins:1: the groups of four digits make 80 digits, not a fingerprint of 40 or 64 (write one grouped fingerprint a line)"},
    };
    for (const auto& r : rows) {
        const result<hierarchy_pins> read = read_hierarchies(r.text, "pins");
        // Must stop the test on an unexpected success, because error() is read next.
        ASSERT_FALSE(read) << r.text;
        EXPECT_EQ(read.error().line, r.line);
    }
}

TEST(Hierarchies, TheMostSpecificPatternDecidesEachGroup) {
    const hierarchy_pins read = pins("larkspur.* " + a + "\n"
                                     "larkspur.private.* " + b + "\n"
                                     "larkspur.gardens.alpine " + c + "\n"
                                     "* " + c + "\n");
    const struct {
        const char* what;
        std::string key;
        std::vector<std::string> groups;
        std::optional<std::string> denied;
        std::vector<std::string> excluded = {}; // what a checkgroups leaves out ("!larkspur.private")
    } rows[] = {
        {"the hierarchy's key", a, {"larkspur.gardens", "larkspur"}, std::nullopt},
        {"a fingerprint in lower case", "f414ac5379a2fde9aeba89d62afc8326ccfc9a48", {"larkspur.misc"}, std::nullopt},
        {"a longer prefix decides", a, {"larkspur.gardens", "larkspur.private.x"}, "larkspur.private.x"},
        {"its key there", b, {"larkspur.private", "larkspur.private.x"}, std::nullopt},
        {"an exact name decides", a, {"larkspur.gardens.alpine"}, "larkspur.gardens.alpine"},
        {"not a prefix by characters", b, {"larkspur.privateer"}, "larkspur.privateer"},
        {"\"*\" takes the rest", c, {"comp.lang.c"}, std::nullopt},
        {"another hierarchy's key", a, {"comp.lang.c"}, "comp.lang.c"},
        {"the whole hierarchy wants every key inside it: the pattern without it is named", a, {"larkspur.*"},
         "larkspur.private.*"},
        {"a hierarchy inside", b, {"larkspur.private.*"}, std::nullopt},
        {"a hierarchy whose deciding pattern lacks the key: that pattern is named", b, {"larkspur.gardens.*"},
         "larkspur.*"},
        {"a hierarchy decided by \"*\"", a, {"comp.*"}, "*"},
        {"no group at all", a, {}, "(no group)"},
        // What a checkgroups leaves out needs not list the signer: none of
        // the patterns inside it is acted on.
        {"the inner hierarchy left out, with what lies inside it", a, {"larkspur.*"}, "larkspur.gardens.alpine",
         {"larkspur.private.*"}},
        {"both left out", a, {"larkspur.*"}, std::nullopt, {"larkspur.private.*", "larkspur.gardens.*"}},
        {"a hierarchy below the pattern left out, not the pattern", a, {"larkspur.*"}, "larkspur.private.*",
         {"larkspur.private.x.*", "larkspur.gardens.*"}},
        {"a name that only begins like it", a, {"larkspur.*"}, "larkspur.private.*",
         {"larkspur.priv.*", "larkspur.gardens.*"}},
        {"what is left out does not widen the deciding pattern", b, {"larkspur.*"}, "larkspur.*",
         {"larkspur.private.*"}},
    };
    for (const auto& r : rows) EXPECT_EQ(first_not_allowed(read, r.key, r.groups, r.excluded), r.denied) << r.what;
}

TEST(Hierarchies, AGroupNoPatternMatchesIsAllowedToNoKey) {
    const hierarchy_pins read = pins("larkspur.* " + a + "\n");
    // The first group is allowed by "larkspur.*", so the answer is the second.
    EXPECT_EQ(first_not_allowed(read, a, {"larkspur.x", "comp.lang.c"}), "comp.lang.c");
    // "*.*" is read as a hierarchy named "*", which "larkspur.*" does not cover; with no "*" rule
    // nothing decides it.
    EXPECT_EQ(first_not_allowed(read, a, {"*.*"}), "*.*");
}

}  // namespace
}  // namespace quillmar::verify
