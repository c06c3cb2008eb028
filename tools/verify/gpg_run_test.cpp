/*
 * Checks the two steps of the GnuPG run that are pure text work, so no gpg has to be started:
 * reading a key listing into user ids, and turning signed text into what gpg is given.
 */
#include "verify/gpg_run.h"

#include <gtest/gtest.h>

namespace quillmar::verify {
namespace {

// A "pub" line makes the next "fpr" line open an entry; a "sub" line cancels that, so the subkey's
// fingerprint opens none. "\x3a" becomes a colon only after the line is split at its colons, and
// "\x5cx" gives a backslash and an "x" that are not unescaped again.
TEST(GpgRun, KeyListingGivesEachPrimaryKeysUserIdsThatAreNotRevoked) {
    const std::string a = "F414AC5379A2FDE9AEBA89D62AFC8326CCFC9A48";
    const std::string sub = "0123456789ABCDEF0123456789ABCDEF01234567";
    const std::string b = "89ABCDEF0123456789ABCDEF0123456789ABCDEF";
    const user_id_listing keys = read_key_listing(
        "tru::1:1797513178:0:3:1:5\n"
        "pub:-:255:22:2AFC8326CCFC9A48:1797513178:::-:::scSC:::::ed25519:::0:\n"
        "fpr:::::::::" + a + ":\n"
        "grp:::::::::0000:\n"
        "uid:-::::1797513178::AAAA::Board\\x3a Larkspur <b@l>::::::::::0:\n"
        "uid:r::::1797513178::BBBB::Old <old@l>::::::::::0:\n"
        "uid:-::::1797513178::CCCC::Ren\\xe9 \\x5cx <r@l>::::::::::0:\r\n"
        "sub:-:255:22:0123456701234567:1797513178::::::s::::::ed25519::\n"
        "fpr:::::::::" + sub + ":\n"
        "pub:r:255:22:0123456789ABCDEF:1797513178:::-:::sc:::::ed25519:::0:\n"
        "fpr:::::::::" + b + ":\n");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at(a), (std::vector<std::string>{"Board: Larkspur <b@l>", "Ren\xE9 \\x <r@l>"}));
    EXPECT_EQ(keys.at(b), std::vector<std::string>{});
    EXPECT_EQ(keys.count(sub), 0u) << "a subkey's fingerprint names no key of its own";
}

// Only the CR of a CR LF goes: the lone CR stays inside its line, and "last" gains no line feed.
TEST(GpgRun, TheTextForGpgHasLineFeedsOnly) {
    server_check check;
    check.text = "X-Signed-Headers: Subject\nSubject: a\n\nbody\r\nlone\rcr\r\nlast";
    EXPECT_EQ(text_for_gpg(check), "X-Signed-Headers: Subject\nSubject: a\n\nbody\nlone\rcr\nlast");
}

}  // namespace
}  // namespace quillmar::verify
