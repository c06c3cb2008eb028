#include "verify/gpg_status.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillmar::verify {
namespace {

// Its last 16 digits are the key id 2AFC8326CCFC9A48 used in the rows; the reader joins the two by
// that tail, so they must change together.
const std::string fpr = "F414AC5379A2FDE9AEBA89D62AFC8326CCFC9A48";
const std::string sub = "0123456789ABCDEF0123456789ABCDEF01234567";
// Here the signing key is a subkey: VALIDSIG has sub as its first argument and fpr as its tenth. A
// reader that took the first would report sub and fail the first row. Built from fpr and sub when
// the program starts, so it must stay below both.
const std::string good_lines =
    "[GNUPG:] NEWSIG demo@example.org\n"
    "[GNUPG:] KEY_CONSIDERED " + fpr + " 0\n"
    "[GNUPG:] GOODSIG 2AFC8326CCFC9A48 Demo Admin <demo@example.org>\n"
    "[GNUPG:] VALIDSIG " + sub + " 2026-12-16 1797430843 0 4 0 22 8 01 " + fpr + "\n";

// The key a verdict names: the primary key's fingerprint where gpg gives
// it, the user id with gpg's escapes undone, and whether it passes. A
// field left out is not checked in that row.
TEST(GpgStatus, VerdictsNameTheirKey) {
    // The KEYEXPIRED line is there to be passed over: it is EXPKEYSIG that sets the verdict, and
    // VALIDSIG with exit status 0 that lets it pass.
    const std::string expired = "[GNUPG:] NEWSIG\n[GNUPG:] KEY_CONSIDERED " + fpr + " 0\n[GNUPG:] KEYEXPIRED 1\n"
                                "[GNUPG:] EXPKEYSIG 2AFC8326CCFC9A48 Old <o@x>\n[GNUPG:] VALIDSIG " + fpr +
                                " 2026-12-06 1796596030 0 4 0 22 8 01 " + fpr + "\n";
    struct row {
        const char* what;
        std::string lines;
        int exit_status;
        gpg_verdict::kind result;
        // {} leaves a field unset, whereas "" would demand that it be empty.
        std::optional<std::string> fingerprint, user_id, key_id;
        std::optional<bool> passes;
    };
    // The second row's VALIDSIG has nine arguments, one short of a primary key, so the first is
    // used. In the row after it "100%25" becomes "100%", while the '%' at the end has no digits to
    // go with it. Where a good signature is followed by one of an expired key, the user id must
    // change to "Old <o@x>" along with the result. In the last row sub is considered first, but
    // only fpr ends with the key id.
    const row rows[] = {
        {"good: the user id and the primary key's fingerprint",
         "[GNUPG:] PLAINTEXT 74 1797430843 pgp.tmp\n" + good_lines, 0, gpg_verdict::good, fpr,
         "Demo Admin <demo@example.org>", "2AFC8326CCFC9A48", {}},
        {"good without the primary key's fingerprint: the signing key's",
         "[GNUPG:] GOODSIG 2AFC8326CCFC9A48 A\n[GNUPG:] VALIDSIG " + fpr + " 2026-12-16 1797430843 0 4 0 22 8 01\n", 0,
         gpg_verdict::good, fpr, {}, {}, {}},
        {"escaped bytes in the user id are restored; a lone '%' stays",
         "[GNUPG:] GOODSIG 1 Ren%C3%A9 100%25 <r@x>%\n[GNUPG:] VALIDSIG " + fpr + "\n", 0, gpg_verdict::good, {},
         "Ren\xC3\xA9 100% <r@x>%", {}, {}},
        {"a signature by a key that has expired since passes", expired, 0, gpg_verdict::expired_key, fpr,
         "Old <o@x>", {}, true},
        {"after a good one, a signature by a key that has expired since passes", good_lines + expired, 0,
         gpg_verdict::expired_key, fpr, "Old <o@x>", {}, true},
        {"bad: the fingerprint of the key gpg considered",
         "[GNUPG:] NEWSIG\n[GNUPG:] KEY_CONSIDERED " + sub + " 0\n[GNUPG:] KEY_CONSIDERED " + fpr + " 0\n"
         "[GNUPG:] BADSIG 2AFC8326CCFC9A48 Demo <d@x>\n",
         1, gpg_verdict::bad, fpr, {}, {}, false},
    };
    for (const row& r : rows) {
        const gpg_verdict v = read_gpg_status(r.lines, r.exit_status);
        EXPECT_EQ(v.result, r.result) << r.what;
        // Reading an optional that holds nothing is undefined, so each field is tested before it
        // is compared.
        if (r.fingerprint) {
            EXPECT_EQ(v.fingerprint, *r.fingerprint) << r.what;
        }
        if (r.user_id) {
            EXPECT_EQ(v.user_id, *r.user_id) << r.what;
        }
        if (r.key_id) {
            EXPECT_EQ(v.key_id, *r.key_id) << r.what;
        }
        if (r.passes) {
            EXPECT_EQ(v.passes(), *r.passes) << r.what;
        }
    }
}

TEST(GpgStatus, EverythingElseIsNotGood) {
    struct row {
        const char* what;
        std::string lines;
        int exit_status;
        gpg_verdict::kind result;
        std::string key_id;
    };
    const row rows[] = {
        {"no status at all: gpg failed", "", 2, gpg_verdict::gpg_failed, ""},
        {"no signed data: gpg failed", "[GNUPG:] NODATA 1\n[GNUPG:] FAILURE verify 1\n", 2,
         gpg_verdict::gpg_failed, ""},
        {"bad signature", "[GNUPG:] NEWSIG\n[GNUPG:] BADSIG 2AFC8326CCFC9A48 Demo <d@x>\n", 1,
         gpg_verdict::bad, "2AFC8326CCFC9A48"},
        {"public key missing",
         "[GNUPG:] ERRSIG 2AFC8326CCFC9A48 22 8 01 1797430843 9 " + fpr + "\n[GNUPG:] NO_PUBKEY 2AFC8326CCFC9A48\n",
         2, gpg_verdict::unknown_key, "2AFC8326CCFC9A48"},
        {"unknown algorithm", "[GNUPG:] ERRSIG 2AFC8326CCFC9A48 99 8 01 1797430843 4\n", 2,
         gpg_verdict::unusable, "2AFC8326CCFC9A48"},
        {"expired key, but gpg failed", "[GNUPG:] EXPKEYSIG 2AFC8326CCFC9A48 Demo\n[GNUPG:] VALIDSIG " + fpr + "\n", 2,
         gpg_verdict::unusable, "2AFC8326CCFC9A48"},
        {"one good, one by an expired key, one revoked: the revoked counts",
         good_lines + "[GNUPG:] EXPKEYSIG 1111111111111111 A\n[GNUPG:] REVKEYSIG 2222222222222222 B\n", 0,
         gpg_verdict::revoked_key, "2222222222222222"},
        {"revoked key", "[GNUPG:] REVKEYSIG 2AFC8326CCFC9A48 Demo\n[GNUPG:] VALIDSIG " + fpr + "\n", 0,
         gpg_verdict::revoked_key, "2AFC8326CCFC9A48"},
        {"expired signature", "[GNUPG:] EXPSIG 2AFC8326CCFC9A48 Demo\n", 0, gpg_verdict::expired_sig,
         "2AFC8326CCFC9A48"},
        {"good without VALIDSIG", "[GNUPG:] GOODSIG 2AFC8326CCFC9A48 Demo\n", 0,
         gpg_verdict::unusable, "2AFC8326CCFC9A48"},
        {"good but gpg failed", good_lines, 2, gpg_verdict::unusable, "2AFC8326CCFC9A48"},
        {"one good, one bad: the bad one counts",
         good_lines + "[GNUPG:] NEWSIG\n[GNUPG:] BADSIG 1111111111111111 Other\n", 1, gpg_verdict::bad,
         "1111111111111111"},
        {"one good, one by a missing key",
         good_lines + "[GNUPG:] ERRSIG 1111111111111111 22 8 01 1797430843 9\n", 2,
         gpg_verdict::unknown_key, "1111111111111111"},
        // A key id or fingerprint that is not hexadecimal is a malformed line, taken for nothing.
        {"a fingerprint that is not UTF-8", "[GNUPG:] NEWSIG\n[GNUPG:] KEY_CONSIDERED " + fpr +
         " 0\n[GNUPG:] GOODSIG 2AFC8326CCFC9A48 A\n[GNUPG:] VALIDSIG \xC3\x28" + fpr.substr(2) + " 2026-12-16\n", 0,
         gpg_verdict::unusable, ""},
        {"a primary key's fingerprint that is not hex",
         "[GNUPG:] GOODSIG 2AFC8326CCFC9A48 A\n[GNUPG:] VALIDSIG " + fpr + " 2026-12-16 1797430843 0 4 0 22 8 01 0x" +
         fpr.substr(2) + "\n", 0, gpg_verdict::unusable, ""},
        {"a considered key that is not hex", "[GNUPG:] KEY_CONSIDERED \xFF 0\n" + good_lines, 0,
         gpg_verdict::unusable, ""},
        {"a key id that is not hex", "[GNUPG:] GOODSIG -2AFC8326CCFC9A48 A\n[GNUPG:] VALIDSIG " + fpr + "\n", 0,
         gpg_verdict::unusable, ""},
        {"an empty key id", "[GNUPG:] GOODSIG  A\n[GNUPG:] VALIDSIG " + fpr + "\n", 0, gpg_verdict::unusable, ""},
        {"human text is not status",
         "gpg: Good signature from \"Demo\"\nGOODSIG 1 Demo\n[GNUPG:]GOODSIG 1 Demo\n", 0,
         gpg_verdict::gpg_failed, ""},
    };
    for (const row& r : rows) {
        gpg_verdict v = read_gpg_status(r.lines, r.exit_status);
        EXPECT_EQ(v.result, r.result) << r.what;
        EXPECT_EQ(v.key_id, r.key_id) << r.what;
    }
}

// The key an unknown key's verdict names: the issuer's fingerprint that
// GnuPG 2.2 and later put in ERRSIG, else the key id the signature names.
TEST(GpgStatus, AnUnknownKeyIsNamedByTheIssuersFingerprint) {
    const std::string missing = "[GNUPG:] NEWSIG\n[GNUPG:] ERRSIG 2AFC8326CCFC9A48 22 8 01 1797430843 9";
    const struct {
        const char* what;
        std::string lines;
        gpg_verdict::kind result;
        std::string issuer, line;
    } rows[] = {
        {"the fingerprint carried", missing + " " + fpr + "\n", gpg_verdict::unknown_key, fpr, "unknown key " + fpr},
        {"an older gpg: the key id", missing + "\n", gpg_verdict::unknown_key, "", "unknown key 2AFC8326CCFC9A48"},
        {"an empty field: the key id", missing + " \n", gpg_verdict::unknown_key, "", "unknown key 2AFC8326CCFC9A48"},
        {"after a good one, the missing key's", good_lines + missing + " " + sub + "\n", gpg_verdict::unknown_key, sub,
         "unknown key " + sub},
        {"a bad one after it: its issuer is not kept", missing + " " + fpr + "\n[GNUPG:] BADSIG 1111111111111111 B\n",
         gpg_verdict::bad, "", "bad signature by key 1111111111111111, \"B\""},
        {"a fingerprint that is not hex: malformed", missing + " 0x" + fpr.substr(2) + "\n", gpg_verdict::unusable, "",
         "gpg could not check the signature"},
    };
    for (const auto& r : rows) {
        const gpg_verdict v = read_gpg_status(r.lines, 2);
        EXPECT_EQ(v.result, r.result) << r.what;
        EXPECT_EQ(v.issuer, r.issuer) << r.what;
        EXPECT_EQ(verdict_line(v), r.line) << r.what;
    }
    // A good signature's issuer is the key that made it, a subkey here, as
    // VALIDSIG names it.
    const gpg_verdict good = read_gpg_status(good_lines, 0);
    EXPECT_EQ(good.issuer, sub);
    EXPECT_EQ(issuer_of(good), sub);
    EXPECT_EQ(issuer_of(read_gpg_status("[GNUPG:] BADSIG 2AFC8326CCFC9A48 B\n", 1)), "2AFC8326CCFC9A48");
}

// Each verdict has every field filled, whether or not its line uses it, which shows what a line
// leaves out: unknown_key prints the key id even though a fingerprint is there, and the last three
// rows print no key at all.
TEST(GpgStatus, EachVerdictHasItsLineWithTheUserIdEscaped) {
    // Passing "" for the fingerprint is how the second row gets the key id printed in its place.
    const auto verdict = [](gpg_verdict::kind result, std::string fingerprint = fpr) {
        gpg_verdict v;
        v.result = result;
        // A line feed and a backslash, both of which must come out escaped: a raw line feed in a
        // user id would break the verdict into two lines.
        v.user_id = "Demo\n\\ <d@x>";
        v.fingerprint = std::move(fingerprint);
        v.key_id = "2AFC8326CCFC9A48";
        return v;
    };
    // As printed, the line feed is the four characters \x0A and the backslash is doubled, so the
    // two cannot be confused.
    const std::string by = "\"Demo\\x0A\\\\ <d@x>\"";
    const struct {
        gpg_verdict v;
        std::string line;
    } rows[] = {
        {verdict(gpg_verdict::good), "good signature by key " + fpr + ", " + by},
        {verdict(gpg_verdict::good, ""), "good signature by key 2AFC8326CCFC9A48, " + by},
        {verdict(gpg_verdict::expired_key), "good signature by key " + fpr + " (expired since), " + by},
        {verdict(gpg_verdict::bad), "bad signature by key " + fpr + ", " + by},
        {verdict(gpg_verdict::unknown_key), "unknown key 2AFC8326CCFC9A48"},
        {verdict(gpg_verdict::revoked_key), "signature by the revoked key " + fpr + ", " + by},
        {verdict(gpg_verdict::expired_sig), "the signature has expired"},
        {verdict(gpg_verdict::unusable), "gpg could not check the signature"},
        {verdict(gpg_verdict::gpg_failed), "gpg failed: it checked no signature"},
    };
    for (const auto& r : rows) EXPECT_EQ(verdict_line(r.v), r.line);
}

}  // namespace
}  // namespace quillmar::verify
