#include "gpg_adapter/signing_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmar::gpg_adapter {
namespace {

TEST(SigningFailure, TheFaultComesFromTheFailureStatus) {
    struct row {
        const char* status;
        signing_fault fault;
    };
    // Large numbers carry an error source above the low 16 bits: 67108949 is 4 * 2^24 + 85 and
    // 83886179 is 5 * 2^24 + 99, of which only 85 is a pass phrase code. The rows after them show
    // that a "\r\n" ending is accepted, that a FAILURE of another operation does not count, and
    // that a number with a letter or too many digits gives unknown.
    const row rows[] = {
        {"[GNUPG:] KEY_CONSIDERED 6BAAC38AAA8908A176F98387666FD61A894728C3 3\n"
         "[GNUPG:] INV_SGNR 9 <exp@larkspur.test>\n[GNUPG:] FAILURE sign 54\n",
         signing_fault::unusable_key},
        {"[GNUPG:] INV_SGNR 9 <nobody@larkspur.test>\n[GNUPG:] FAILURE sign 17\n", signing_fault::no_secret_key},
        // Inappropriate ioctl for device, from pinentry (source 5).
        {"[GNUPG:] BEGIN_SIGNING H8\n[GNUPG:] PINENTRY_LAUNCHED 18240 curses 1.2.1 - xterm - - 0/0 -\n"
         "[GNUPG:] FAILURE sign 83918950\n",
         signing_fault::no_pass_phrase},
        {"[GNUPG:] FAILURE sign 67108949\n", signing_fault::no_pass_phrase}, // no pinentry
        {"[GNUPG:] FAILURE sign 83886179\n", signing_fault::unknown},        // cancelled
        {"[GNUPG:] FAILURE sign 54\r\n", signing_fault::unusable_key},
        {"[GNUPG:] FAILURE encrypt 54\n", signing_fault::unknown},
        {"[GNUPG:] FAILURE sign x54\n", signing_fault::unknown},
        {"[GNUPG:] FAILURE sign 999999999999999\n", signing_fault::unknown},
        {"gpg: signing failed: Unusable secret key\n", signing_fault::unknown},
        {"", signing_fault::unknown},
    };
    for (const row& r : rows) EXPECT_EQ(fault_of(r.status), r.fault) << r.status;
}

// The seventh field of the "sec" line is the expiry time, 1797511513, two seconds after the key
// was made.
const std::string expired_key =
    "sec:e:255:22:666FD61A894728C3:1797511511:1797511513::u:::sc:::+::ed25519:::0:\n"
    "fpr:::::::::6BAAC38AAA8908A176F98387666FD61A894728C3:\n"
    "grp:::::::::4DA1B8E41666909ED2EC65D1F81B323BCB7600EA:\n"
    "uid:e::::1797511511::EB7335F707EE693021D7F73C491DDB600D1E7835::Exp <exp@larkspur.test>::::::::::0:\n";

// The primary key is valid but has no small "s" of its own, so signing rests on the subkey, which
// expired one day (86400 seconds) after it was made.
const std::string expired_subkey =
    "sec:u:255:22:1111111111111111:1797511511:::u:::cSC:::+::ed25519:::0:\n"
    "fpr:::::::::AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA:\n"
    "uid:u::::1797511511::EB7335F707EE693021D7F73C491DDB600D1E7835::Sub <sub@larkspur.test>::::::::::0:\n"
    "ssb:e:255:22:2222222222222222:1797511511:1797597911:::::s:::+::ed25519::\n"
    "fpr:::::::::BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB:\n";

TEST(SigningFailure, AnUnusableKeyIsNamedWithItsFix) {
    const std::string publish = ", then give news servers the updated public key (gpg --armor --export ";
    struct row {
        const char* what;
        std::string listing, cause;
    };
    // The second row builds its listing from expired_subkey. "sec:e" is as long as the "sec:u" it
    // replaces, so a position found in the unchanged string still fits the copy. Replacing zero
    // characters just after the first colon of ":::u:::cSC" inserts the time into the empty expiry
    // field. The disabled key has validity "u" and is recognised by the "D" in "scD".
    const row rows[] = {
        {"an expired key", expired_key,
         "cannot sign as <exp@larkspur.test>: the key 6BAAC38AAA8908A176F98387666FD61A894728C3 expired on "
         "2026-12-17 12:45:13 UTC. Extend it with: gpg --quick-set-expire 6BAAC38AAA8908A176F98387666FD61A894728C3 1y" +
             publish + "6BAAC38AAA8908A176F98387666FD61A894728C3)."},
        {"an expired primary key and signing subkey",
         std::string(expired_subkey).replace(0, 5, "sec:e").replace(expired_subkey.find(":::u:::cSC") + 1, 0, "1797511513"),
         "cannot sign as <exp@larkspur.test>: the key AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA expired on "
         "2026-12-17 12:45:13 UTC. Extend it with: gpg --quick-set-expire AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA 1y "
         "(and its signing subkeys with: gpg --quick-set-expire AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA 1y '*')" +
             publish + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA)."},
        {"an expired signing subkey", expired_subkey,
         "cannot sign as <exp@larkspur.test>: the signing subkey BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB of "
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA expired on 2026-12-18 12:45:11 UTC. Extend it with: gpg "
         "--quick-set-expire AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA 1y '*'" +
             publish + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA)."},
        {"a revoked key",
         "sec:r:255:22:6D8322BFD6C4680F:1797511535:1829047535::-:::sc:::+::ed25519:::0:\n"
         "fpr:::::::::26A23B4B23831E8190C6F8806D8322BFD6C4680F:\n",
         "cannot sign as <exp@larkspur.test>: the key 26A23B4B23831E8190C6F8806D8322BFD6C4680F is revoked. Make a "
         "new signing key, give news servers its public key, and name it as the sender in quillmar.ini."},
        {"a disabled key",
         "sec:u:255:22:6D8322BFD6C4680F:1797511535:1829047535::-:::scD:::+::ed25519:::0:\n"
         "fpr:::::::::26A23B4B23831E8190C6F8806D8322BFD6C4680F:\n",
         "cannot sign as <exp@larkspur.test>: the key 26A23B4B23831E8190C6F8806D8322BFD6C4680F is disabled. Enable "
         "it (gpg --edit-key 26A23B4B23831E8190C6F8806D8322BFD6C4680F enable), or name another key as the sender "
         "in quillmar.ini."},
        {"a listing that tells nothing", "",
         "cannot sign as <exp@larkspur.test>: gpg finds its secret key unusable for signing (it may have no "
         "signing key, or a revoked one); list it with gpg --list-secret-keys <exp@larkspur.test>."},
    };
    // The complete text is compared, since it contains commands to be copied, with the primary
    // key's fingerprint even where a subkey is at fault.
    for (const row& r : rows) EXPECT_EQ(unusable_key_cause(r.listing, "<exp@larkspur.test>"), r.cause) << r.what;
}

TEST(SigningFailure, OtherCausesNameTheirFix) {
    EXPECT_NE(no_pass_phrase_cause("<a@b.test>")
                  .find("\"Signing without a terminal\" in quillmar's document for administrators, administrators.md"),
              std::string::npos);
    EXPECT_EQ(no_secret_key_cause("<a@b.test>", "/home/board/.gnupg"),
              "cannot sign as <a@b.test>: gpg has no secret key for it in the GnuPG home /home/board/.gnupg "
              "(GNUPGHOME, or ~/.gnupg). Import the secret key there, or set GNUPGHOME to the home that holds it, "
              "or name the key to sign with as the sender in quillmar.ini.");
    EXPECT_EQ(utc_time(0), "1970-01-01 00:00:00 UTC");
    EXPECT_EQ(utc_time(1797511513), "2026-12-17 12:45:13 UTC");
}

}  // namespace
}  // namespace quillmar::gpg_adapter
