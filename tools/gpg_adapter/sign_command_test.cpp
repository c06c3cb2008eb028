/*
 * Checks how quillmar-gpg turns the signer command line into one for gpg, and gpg's listing and
 * armor into what the run needs. Each test calls functions of sign_command.h with fixed text and
 * compares what they return; gpg itself is not started. Tables pair an input with its expected
 * result, and a failing row prints enough to find it. A result's value or error is read after an
 * ASSERT has shown which of the two it holds. One test also takes signer_arguments and armor_file
 * from the run's side, so that both ends must agree on file names.
 */
#include "gpg_adapter/sign_command.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/working_files.h"
#include "signature/invoke_signer.h"

namespace quillmar::gpg_adapter {
namespace {

using args = std::vector<std::string>;

TEST(SignArguments, AcceptsWhatTheRunPassesInAnyOrder) {
    struct accepted {
        args given;
        std::string user_id, file;
    };
    // In the last row the first "-sa" is taken as the user id, because -u consumes the next word
    // whatever it looks like, and the second one is the option. "+a=" shows that a setting may
    // have an empty value; an empty name, as in "+=0", is refused in the next test.
    const accepted cases[] = {
        {{"-u", "news@example.org", "+verbose=0", "-sa", "pgp.tmp"}, "news@example.org", "pgp.tmp"},
        {{"-u", "0xABCD", "-sa", "pgp.tmp"}, "0xABCD", "pgp.tmp"},
        {{"-sa", "dir/x.tmp", "+a=", "+batchmode=on", "-u", "a&b|c"}, "a&b|c", "dir/x.tmp"},
        // A user id that looks like an option is still the word after -u.
        {{"-u", "-sa", "-sa", "pgp.tmp"}, "-sa", "pgp.tmp"},
    };
    for (const accepted& c : cases) {
        result<sign_request> request = parse_sign_arguments(c.given);
        // Leaves the test at the first refused row, so that the value is not read from a result
        // that holds an error. The word printed is the second argument, which differs from row to
        // row.
        ASSERT_TRUE(request) << c.given[1];
        EXPECT_EQ(request->user_id, c.user_id);
        EXPECT_EQ(request->file, c.file);
    }
}

TEST(SignArguments, RejectsEverythingElse) {
    // The option names must match whole: neither "-s" nor "-sat" passes for "-sa". A repeated
    // option is an error even though the first value could have been kept, and "--" is refused
    // like other unknown options.
    const args cases[] = {
        {},
        {"-u", "news@example.org"},                          // no file
        {"-sa", "pgp.tmp"},                                  // no user id
        {"-u", "a", "-sa"},                                  // -sa without its file
        {"-sa", "pgp.tmp", "-u"},                            // -u without its user id
        {"-u", "", "-sa", "pgp.tmp"},                        // empty user id
        {"-u", "a", "-sa", ""},                              // empty file
        {"-u", "a", "-u", "b", "-sa", "pgp.tmp"},            // twice
        {"-u", "a", "-sa", "pgp.tmp", "-sa", "other.tmp"},   // twice
        {"-u", "a", "-sa", "pgp.tmp", "extra"},              // a stray word
        {"-u", "a", "-s", "pgp.tmp"},                        // another PGP option
        {"-u", "a", "-sat", "pgp.tmp"},
        {"-u", "a", "+verbose", "-sa", "pgp.tmp"},           // + option without a value
        {"-u", "a", "+=0", "-sa", "pgp.tmp"},                // + option without a name
        {"-u", "a", "+", "-sa", "pgp.tmp"},
        {"-u", "a", "--armor", "-sa", "pgp.tmp"},
        {"-u", "a", "--", "-sa", "pgp.tmp"},                 // no end of options
        {"-u", "a", "-sa", "pgp.tmp", "-"},
    };
    for (const args& c : cases) {
        // Each word is printed in brackets so that an empty one can be seen: the empty user id
        // shows as [-u][][-sa][pgp.tmp].
        std::string shown;
        for (const std::string& a : c) shown += "[" + a + "]";
        EXPECT_FALSE(parse_sign_arguments(c)) << shown;
    }
    // What is wrong is named.
    const std::pair<args, std::string> named[] = {
        {{"-u", "a", "--armor", "-sa", "pgp.tmp"}, "unknown option --armor"},
        {{"-u", "a", "--local-user=b", "-sa", "pgp.tmp"}, "unknown option --local-user"},
        {{"-u", "a", "-sa"}, "-sa needs a value"},
        {{"-u", "a", "-u", "b", "-sa", "pgp.tmp"}, "-u given twice"},
        {{"-sa", "pgp.tmp"}, "-u USERID is needed"},
        {{"-u", "a"}, "-sa FILE is needed"},
        {{"-u", "a", "-sa", "pgp.tmp", "extra"},
         "unexpected argument \"extra\": only +name=value settings may go with -u and -sa"},
    };
    for (const auto& [given, why] : named) {
        const result<sign_request> refused = parse_sign_arguments(given);
        ASSERT_FALSE(refused);
        // The whole line is compared, because the administrator reads it as the usage error. For
        // "--local-user=b" it names the option without its value.
        EXPECT_EQ(refused.error().line, why);
    }
}

TEST(SignArguments, ArmorGoesBesideTheFileWithItsExtensionReplaced) {
    EXPECT_EQ(armor_path_for("pgp.tmp"), "pgp.asc");
    // The directory stays, and only the last extension is replaced: "a.b.txt" keeps its "a.b".
    EXPECT_EQ(armor_path_for("work/pgp.tmp"), "work/pgp.asc");
    EXPECT_EQ(armor_path_for("message"), "message.asc");
    EXPECT_EQ(armor_path_for("a.b.txt"), "a.b.asc");
    // The run's command line names the signing input, whose armor goes where
    // the run reads it.
    const result<sign_request> from_run = parse_sign_arguments(signer_arguments("news@example.org"));
    ASSERT_TRUE(from_run);
    // Ties the two programs together: a change to the signing input's name, to armor_file or to
    // the extension rule that breaks the match fails here, before a run looks for an armor in the
    // wrong place.
    EXPECT_EQ(armor_path_for(from_run->file), armor_file);
}

TEST(SignArguments, GpgGetsTheUserIdAndFileAsWholeWordsAfterTheLayoutOptionsAndWritesToItsOutput) {
    // Both values are awkward on purpose: the user id holds a blank and must stay one argument,
    // and the file name looks like an option.
    args gpg = gpg_sign_arguments({"a b", "-x.tmp"});
    // The file follows "--", so a name that begins with '-' is no option.
    ASSERT_GE(gpg.size(), 3u);
    // The size check above keeps end() - 3 inside the vector. The exact match also shows that
    // nothing follows the file.
    EXPECT_EQ(args(gpg.end() - 3, gpg.end()), (args{"--detach-sign", "--", "-x.tmp"}));
    // Gives the word after the first occurrence of an option, so it is meant for options that take
    // a value and are not the last word. An absent option yields "(absent)", which matches no
    // expected value and makes the failure readable.
    auto at = [&](const std::string& option) {
        auto it = std::find(gpg.begin(), gpg.end(), option);
        return it == gpg.end() ? std::string("(absent)") : *(it + 1);
    };
    EXPECT_EQ(at("--local-user"), "a b");
    EXPECT_EQ(at("--output"), "-") << "gpg must be given no file name to write";
    // Reset first, then level three: "GnuPG v" and the full version number.
    auto reset = std::find(gpg.begin(), gpg.end(), "--no-emit-version");
    ASSERT_NE(reset, gpg.end());
    // Counting starts at the reset, since an --emit-version before it would be cancelled and must
    // not count towards the three.
    EXPECT_EQ(std::count(reset, gpg.end(), "--emit-version"), 3);
    for (const char* option : {"--armor", "--no-comments", "--textmode"})
        EXPECT_NE(std::find(gpg.begin(), gpg.end(), option), gpg.end()) << option;
    EXPECT_EQ(at("--digest-algo"), "SHA256");
}

TEST(SignArguments, LinesLongerThanGpgTakesAreFound) {
    const std::string limit(gpg_text_line_limit, 'x');
    const std::pair<std::string, std::size_t> rows[] = {
        {"a\n" + limit + "\n" + limit, 0},
        {"a\n" + limit + "x\n", 2},
        {"a\nb\n" + limit + "x", 3},
        {limit + "\r\n", 1},
        {"", 0},
    };
    for (const auto& [text, line] : rows) EXPECT_EQ(first_line_too_long_for_gpg(text), line) << text.size();

    // Named as the administrator knows the line, in a signing input as
    // quillmar writes it.
    const std::string input = "X-Signed-Headers: Subject,Control\nSubject: s\r\nControl: c\n\nb1\n\nb3\n";
    const std::pair<std::size_t, std::string> names[] = {
        {1, "the X-Signed-Headers line"}, {2, "the Subject header"}, {3, "the Control header"},
        {5, "body line 1"}, {7, "body line 3"},
    };
    for (const auto& [line, name] : names) EXPECT_EQ(signed_line_name(input, line, "pgp.tmp"), name) << line;
    // Without an X-Signed-Headers line at the top the text is not taken for a signing input, so
    // even a line after an empty one is named by its plain number and the file.
    EXPECT_EQ(signed_line_name("Subject: s\n\nbody\n", 3, "article"), "line 3 of article");
}

TEST(SecretKeys, UsableSigningKeysWithTheirFingerprintsAndWeakSigningKeys) {
    // In a key line the second field is the validity, the third the length in bits, the fourth the
    // algorithm (1 RSA, 17 DSA, 22 EdDSA) and the twelfth the capabilities. There a small "s"
    // means that this very key signs, a capital "S" that the key as a whole can. The seven-key
    // listing thus covers strong, weak, expired, revoked and certify-only cases.
    const std::string listing =
        "sec:u:255:22:AAAAAAAAAAAAAAAA:1797430843:::u:::scSC:::+:::ed25519:::0:\n"
        "fpr:::::::::1111111111111111111111111111111111111111:\n"
        "grp:::::::::0000:\n"
        "uid:u::::1797430843::HASH::Admin <a@x>::::::::::0:\n"
        "sec:e:255:22:BBBBBBBBBBBBBBBB:1:2::u:::scSC:::+:::ed25519:::0:\n"
        "fpr:::::::::2222222222222222222222222222222222222222:\n"
        "sec:u:1024:1:CCCCCCCCCCCCCCCC:1:::u:::scSC:::+::::::0:\n"
        "fpr:::::::::3333333333333333333333333333333333333333:\n"
        "sec:u:3072:1:DDDDDDDDDDDDDDDD:1:::u:::cS:::+::::::0:\n"
        "fpr:::::::::4444444444444444444444444444444444444444:\n"
        "ssb:u:1024:17:EEEEEEEEEEEEEEEE:1:::u:::s:::+::::::0:\n"
        "fpr:::::::::5555555555555555555555555555555555555555:\n"
        "ssb:r:1024:1:FFFFFFFFFFFFFFFF:1:::u:::s:::+::::::0:\n"
        "sec:u:4096:1:GGGGGGGGGGGGGGGG:1:::u:::scESC:::+::::::0:\n"
        "fpr:::::::::6666666666666666666666666666666666666666:\n"
        "sec:u:255:22:HHHHHHHHHHHHHHHH:1:::u:::cC:::+::::::0:\n"
        "fpr:::::::::7777777777777777777777777777777777777777:\n";
    const std::vector<secret_key> keys = usable_secret_keys(listing);
    // An ASSERT, since the lines below index the first four elements.
    ASSERT_EQ(keys.size(), 4u) << "the expired key and the one that cannot sign are left out";
    EXPECT_EQ(keys[0].fingerprint, std::string(40, '1'));
    // This key has 255 bits but is EdDSA; the 2048-bit floor is for RSA and DSA.
    EXPECT_TRUE(keys[0].weak_signing_keys.empty());
    EXPECT_EQ(keys[1].fingerprint, std::string(40, '3'));
    EXPECT_EQ(keys[1].weak_signing_keys, std::vector<std::string>{"RSA 1024"});
    // The fingerprint comes from the line after "sec", not from the later one, 5555..., which
    // belongs to the subkey.
    EXPECT_EQ(keys[2].fingerprint, std::string(40, '4'));
    // The primary key has only "cS", so its subkeys do the signing. The valid 1024-bit DSA subkey
    // is reported although the primary key has 3072 bits.
    EXPECT_EQ(keys[2].weak_signing_keys, std::vector<std::string>{"DSA 1024"})
        << "the revoked subkey does not count";
    EXPECT_EQ(keys[3].fingerprint, std::string(40, '6'));
    EXPECT_TRUE(usable_secret_keys("").empty());
}

TEST(UserId, AddressesGoInAngleBracketsKeyNumbersAsTheyAre) {
    // The long key id in the rows below is the last 16 digits of this fingerprint, and the refused
    // short one its last 8.
    const std::string fpr = "F414AC5379A2FDE9AEBA89D62AFC8326CCFC9A48";
    struct row {
        std::string given;
        std::optional<std::string> to_gpg;
    };
    // A leading "=" is a matching mode of its own to gpg; inside the brackets it is just part of
    // the address. The two UTF-8 bytes of "é" must pass although a signed char holds them as
    // negative numbers, while 0x7F is refused as a control character. Only one pair of brackets is
    // taken off, so "<<...>>" still contains some and is refused.
    const row rows[] = {
        {"control@example.org", "<control@example.org>"},
        {"<control@example.org>", "<control@example.org>"},
        {"news.admin+ctl@news.example.org", "<news.admin+ctl@news.example.org>"},
        {"a@b", "<a@b>"},
        {"=control@example.org", "<=control@example.org>"},
        {"r\xC3\xA9seau@example.org", "<r\xC3\xA9seau@example.org>"},
        {fpr, fpr},
        {"0x" + fpr, "0x" + fpr},
        {std::string(64, 'a'), std::string(64, 'a')},
        {"2AFC8326CCFC9A48", "2AFC8326CCFC9A48"},
        {"0x2afc8326ccfc9a48", "0x2afc8326ccfc9a48"},
        {"0X2AFC8326CCFC9A48", "0X2AFC8326CCFC9A48"},
        // Refused: each would let gpg pick a key by part of a user id.
        {"Example", std::nullopt},
        {"@example.org", std::nullopt},
        {"control@", std::nullopt},
        {"a@b@example.org", std::nullopt},
        {"control example@example.org", std::nullopt},
        {"control@example.org\t", std::nullopt},
        {"control\x7F@example.org", std::nullopt},
        {"Control <control@example.org>", std::nullopt},
        {"<control@example.org", std::nullopt},
        {"control@example.org>", std::nullopt},
        {"<<control@example.org>>", std::nullopt},
        {"<>", std::nullopt},
        {"CCFC9A48", std::nullopt},                   // a short key id
        {"0x" + fpr.substr(1), std::nullopt},         // 39 digits
        {"2AFC8326CCFC9A4G", std::nullopt},
        {"0x", std::nullopt},
    };
    for (const row& r : rows) EXPECT_EQ(gpg_user_id(r.given), r.to_gpg) << r.given;
}

TEST(GpgArmor, RelabelledAsAMessageWithAOneWordVersion) {
    const std::string data = "iHUEARYIAB0WIQSKa4dZrWP5777fwoY50M/xkWmZ6QUCayK89QAKCRA50M/x\n=9xGl\n";
    struct rewrite {
        std::string line, expected;
    };
    // Each run of blanks and tabs inside the value becomes one hyphen, and those around it, like a
    // "\r" at the end, are dropped. The colon rule is applied to the value: "GnuPG v2 (a:b)" is
    // cut to "GnuPG v2 (a" and becomes "GnuPG-v2-(a".
    const rewrite cases[] = {
        {"Version: GnuPG v2.2.40", "Version: GnuPG-v2.2.40"},
        {"Version: GnuPG v2", "Version: GnuPG-v2"},
        {"Version: GnuPG v2.4.4 (GNU/Linux)", "Version: GnuPG-v2.4.4-(GNU/Linux)"},
        {"Version:  \tGnuPG \t v2.2.40  ", "Version: GnuPG-v2.2.40"},
        {"Version: 2.6.3ia", "Version: 2.6.3ia"},
        {"Version:GnuPG", "Version: GnuPG"},
        {"Version: GnuPG v2.2.40\r", "Version: GnuPG-v2.2.40"},
        // The version the run reads ends at a colon.
        {"Version: GnuPG v2 (a:b)", "Version: GnuPG-v2-(a"},
    };
    for (const rewrite& c : cases) {
        const result<std::string> adapted = armor_for_quillmar("-----BEGIN PGP SIGNATURE-----\n" + c.line +
                                                               "\n\n" + data + "-----END PGP SIGNATURE-----\n");
        ASSERT_TRUE(adapted) << c.line;
        // Comparing the complete armor shows that the empty line, the signature data and the
        // checksum come through unchanged.
        EXPECT_EQ(*adapted, "-----BEGIN PGP MESSAGE-----\n" + c.expected + "\n\n" + data +
                                "-----END PGP MESSAGE-----\n");
    }
    // Further headers stay; so does what follows the END line.
    const result<std::string> kept = armor_for_quillmar("-----BEGIN PGP SIGNATURE-----\nVersion: GnuPG v2\nHash: x\n\n" +
                                                        data + "-----END PGP SIGNATURE-----");
    ASSERT_TRUE(kept);
    // The input has no line end after its END line, and none is added.
    EXPECT_EQ(*kept, "-----BEGIN PGP MESSAGE-----\nVersion: GnuPG-v2\nHash: x\n\n" + data + "-----END PGP MESSAGE-----");
}

TEST(GpgArmor, AnythingButADetachedSignatureWithAVersionIsRefused) {
    const std::string begin = "-----BEGIN PGP SIGNATURE-----\n";
    const std::string end = "-----END PGP SIGNATURE-----\n";
    struct row {
        std::string armor;
        const char* message;
    };
    const char* const not_a_signature = "gpg wrote no armored detached signature.";
    const char* const no_version = "gpg wrote no Version header on the armor's second line.";
    // The row with nothing but the BEGIN line lacks both a Version header and an END line, and the
    // missing header is what gets reported. The header must stand directly on the second line, be
    // spelled with a capital V and have a value that is more than blanks.
    const row rows[] = {
        {"", not_a_signature},
        {"-----BEGIN PGP MESSAGE-----\nVersion: GnuPG v2\n\nowGb\n-----END PGP MESSAGE-----\n",
         not_a_signature},
        {"\n" + begin + "Version: GnuPG v2\n\niHUE\n" + end, not_a_signature},
        {begin + "Version: GnuPG v2\n\niHUE\n", not_a_signature},
        {begin + "Version: GnuPG v2\n\niHUE\n-----END PGP MESSAGE-----\n", not_a_signature},
        {begin, no_version},
        {begin + "\niHUE\n" + end, no_version},
        {begin + "Comment: x\nVersion: GnuPG v2\n\niHUE\n" + end, no_version},
        {begin + "Version:   \n\niHUE\n" + end, no_version},
        {begin + "version: GnuPG v2\n\niHUE\n" + end, no_version},
    };
    for (const row& r : rows) {
        const result<std::string> adapted = armor_for_quillmar(r.armor);
        ASSERT_FALSE(adapted) << r.armor;
        EXPECT_EQ(adapted.error().line, r.message) << r.armor;
        // The whole message is in the line; these failures have no separate cause to show.
        EXPECT_EQ(adapted.error().cause, "") << r.armor;
    }
}

}  // namespace
}  // namespace quillmar::gpg_adapter
