#include "gpg_adapter/key_choice.h"

#include <gtest/gtest.h>

namespace quillmar::gpg_adapter {
namespace {

// Only a whole fingerprint spares the listing: an address, a long key id or
// anything cut short may select several keys.
TEST(KeyChoice, OnlyAWholeFingerprintNamesOneKey) {
    struct row {
        const char* user_id;
        bool one;
    };
    const row rows[] = {
        {"6BAAC38AAA8908A176F98387666FD61A894728C3", true},
        {"0x6baac38aaa8908a176f98387666fd61a894728c3", true},
        {"0X6BAAC38AAA8908A176F98387666FD61A894728C3", true},
        {"6BAAC38AAA8908A176F98387666FD61A894728C36BAAC38AAA8908A176F98387", true},
        {"666FD61A894728C3", false},                                        // long key id
        {"0x666FD61A894728C3", false},
        {"6BAAC38AAA8908A176F98387666FD61A894728C", false},                 // 39 digits
        {"6BAAC38AAA8908A176F98387666FD61A894728C3A", false},               // 41 digits
        {"6BAAC38AAA8908A176F98387666FD61A894728CG", false},                // not hex
        {"<6baac38aaa8908a176f98387666fd61a894728c3@example.org>", false}, // an address
        {"<control@example.org>", false},
        {"", false},
    };
    for (const row& r : rows) EXPECT_EQ(names_one_key(r.user_id), r.one) << r.user_id;
}

// The algorithm comes from SIG_CREATED's second field; other lines, and a
// field that only starts with a number, do not count.
TEST(KeyChoice, TheSigningAlgorithmComesFromSigCreated) {
    struct row {
        const char* status;
        bool rsa_or_dsa;
    };
    const row rows[] = {
        {"[GNUPG:] KEY_CONSIDERED 6BAAC38AAA8908A176F98387666FD61A894728C3 2\n[GNUPG:] BEGIN_SIGNING H8\n"
         "[GNUPG:] SIG_CREATED D 1 8 01 1797567357 6BAAC38AAA8908A176F98387666FD61A894728C3\n",
         true},
        {"[GNUPG:] SIG_CREATED D 3 8 01 1797567357 FPR\n", true},
        {"[GNUPG:] SIG_CREATED D 17 8 01 1797567357 FPR\r\n", true},
        {"[GNUPG:] SIG_CREATED D 22 8 01 1797567357 FPR\n", false}, // EdDSA
        {"[GNUPG:] SIG_CREATED D 19 8 01 1797567357 FPR\n", false}, // ECDSA
        {"[GNUPG:] SIG_CREATED D 11 8 01 1797567357 FPR\n", false},
        {"[GNUPG:] SIG_CREATED D 170 8 01 1797567357 FPR\n", false},
        {"[GNUPG:] SIG_CREATED D\n", false},
        {"[GNUPG:] KEY_CONSIDERED 1 2\n[GNUPG:] FAILURE sign 54\n", false},
        {"", false},
    };
    for (const row& r : rows) EXPECT_EQ(signed_with_rsa_or_dsa(r.status), r.rsa_or_dsa) << r.status;
}

}  // namespace
}  // namespace quillmar::gpg_adapter
