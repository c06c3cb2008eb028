/*
 * Checks the two steps that sort an armor by its content: armor_data joins and decodes the lines,
 * and classify_packets walks the packet headers in the bytes that come out. The gpg samples go
 * through both steps in a chain, so a decoding error would show as a wrong class as well. Length
 * forms and broken headers are fed to classify_packets directly as short hand-written byte
 * strings.
 */
#include "verify/openpgp_packets.h"

#include <gtest/gtest.h>

namespace quillmar::verify {
namespace {

using lines = std::vector<std::string>;

// Made by gpg 2.2 over the same short text: a detached signature with an
// ed25519 key and with an RSA key (3072 bits: its packet's length takes two
// bytes), and a signed message, compressed and not.
const lines ed25519_signature = {
    "iH8EARYIACcWIQSKa4dZrWP5777fwoY50M/xkWmZ6QUCayK/dwkcdEB4LnRlc3QA",
    "CgkQOdDP8ZFpmelF3AD/YeKs/5rONH/Fesgy5+3hUlyVzjqTC6WnhebgEFlWHH0B",
    "AIUFK2IsusA46uO14vebDFAb1OdRi/f8SioFDRsiMtAI",
    "=2xR3",
};
const lines rsa_signature = {
    "iQG9BAEBCgAnFiEEQnmivQUzyEfYwLHRXWHfLEEr4UwFAmsiv3kJHHJAeC50ZXN0",
    "AAoJEF1h3yxBK+FMhbAL/RtMFjywEe6zQmHJRtQkZFPXfvuL+kJEcbQUmRDwg+Is",
    "CM9B7lwJfwgn4OHmv5tr0DwysNb3pjY9X7yPagKqiRa8zwD2+M21s307dwEMixea",
    "2ATn6oxNl2tyFZ4pnvFmCH4uFbGfMoyy8Ujb8ckiu2DAnsyCPQjI8apjdixzMEuK",
    "qLLTHFqz14wW7u1bAuZl9/SmBEPs6n5CyPEM1tTQdKNhav01CSWS8Y9Ueh/hkFtg",
    "iY5nrJObFlg0FYH5f+imIdd/TDs2uXDq4LUVRdQZQqmZN0Dgczl/rOLWRtvpIt7v",
    "Phf1geTBclRDq4UwY3C4VnIEQcLjVE5LCjQhqPY2YOajjJ+kqkAAE801sRYzUDNO",
    "UZfi3F9NGXcVgtU7N8gcL62M8r/+oqo6++2invkRGMakq8aIoTn4p/nkDpxKHrx9",
    "vtYWxu/OYUD7LZXK6V90WvAQ3qZ/O56uR44AyZo74ENz6IGwQotINCk5dOj7q/4y",
    "dCEZqrOEkNnpjOHHSeVT8g==",
    "=5H05",
};
const lines compressed_message = {
    "owGbwMvMyCFmeeH8x4mZM18ynrYuYS3OTczJyVbaXx6hG5yZnpeaouuRmpiSWlRs",
    "pRBcmpSVmlzCywVlWClkZPJy8XIl5adU8nJ11LMwinEwqIspsnRlt0euTf75ft/9",
    "Q20ww1mZQIZyypQ4VOiVpBaXMHBxCsDkXO8w/E98tOb/rHMm9UerThg9f/swKGbq",
    "OavJ3EuXtz57IBAZJlPLyNDKqp2ks+uAxavHWx99n80TIH3leWD39z9eWqy80kpG",
    "FzgA",
    "=5mZh",
};
const lines uncompressed_message = {
    "kA0DAQgWOdDP8ZFpmekByzt0BXNtYWxsayK/d1gtU2lnbmVkLUhlYWRlcnM6IFN1",
    "YmplY3QNClN1YmplY3Q6IGhpDQoNCmJvZHkNCoh/BAEWCAAnFiEEimuHWa1j+e++",
    "38KGOdDP8ZFpmekFAmsiv3cJHHRAeC50ZXN0AAoJEDnQz/GRaZnpRdwA/2HirP+a",
    "zjR/xXrIMuft4VJclc46kwulp4Xm4BBZVhx9AQCFBStiLLrAOOrjteL3mwxQG9Tn",
    "UYv3/EoqBQ0bIjLQCA==",
    "=YolD",
};

TEST(ArmorData, DecodesTheBase64OfTheDataLines) {
    // The same checksum line follows two different texts here and below, and both decode: the line
    // is left out, not compared with the bytes.
    EXPECT_EQ(armor_data({"aGVsbG8g", "d29ybGQ=", "=AbCd"}), "hello world");
    EXPECT_EQ(armor_data({"YQ==", "=AbCd"}), "a");
    // No lines at all give an empty string, which is distinct from the nothing that bad base64
    // gives.
    EXPECT_EQ(armor_data({}), "");
    // The three data lines have 64, 64 and 44 characters, 172 in all and without padding, so 172 /
    // 4 * 3 = 129 bytes.
    EXPECT_EQ(armor_data(ed25519_signature)->size(), 129u);
    // A blank inside a line, a character outside the base64 alphabet, and padding with more data
    // after it. Each line of the last case would decode alone; it is the padding in the middle of
    // the joined text that is refused.
    for (const lines& bad : {lines{"aGVs bG8g"}, lines{"aGVs*bG8g"}, lines{"YQ==", "YQ=="}})
        EXPECT_EQ(armor_data(bad), std::nullopt) << bad[0];
}

TEST(Packets, TellsADetachedSignatureFromASignedMessage) {
    struct row {
        const char* what;
        const lines& data;
        packet_content content;
    };
    const row rows[] = {
        {"ed25519 signature", ed25519_signature, packet_content::detached_signature},
        {"RSA signature", rsa_signature, packet_content::detached_signature},
        {"compressed signed message", compressed_message, packet_content::signed_message},
        {"one-pass signed message", uncompressed_message, packet_content::signed_message},
    };
    // The decoded string is a temporary that lives until the end of this full expression, so the
    // view passed to classify_packets stays valid during the call.
    for (const row& r : rows) EXPECT_EQ(classify_packets(*armor_data(r.data)), r.content) << r.what;

    // A signature cut short, with its length running past the end.
    lines cut = ed25519_signature;
    // Drops the second line, 64 characters or 48 bytes, so 81 of 129 bytes remain. Whole groups of
    // four go, so the rest still decodes and it is the packet's stated length that fails.
    cut.erase(cut.begin() + 1);
    EXPECT_EQ(classify_packets(*armor_data(cut)), packet_content::other);
}

TEST(Packets, ReadsEveryLengthForm) {
    using namespace std::string_literals;
    struct row {
        const char* what;
        // A std::string and not a const char*, since many rows hold zero bytes, at which a C
        // string would end; those literals carry the s suffix for the same reason.
        std::string data;
        packet_content content;
    };
    // New format headers are 0xC0 plus the tag: 0xC2 is a signature (2), 0xCB literal data (11).
    // Old format headers are 0x80 plus four times the tag plus a length type: 0x88 to 0x8B are
    // signatures with a one-, two- or four-byte length or none, and 0xA3 is compressed data (8)
    // without a length. In the two-byte row, C0 00 means (0xC0 - 192) * 256 + 0 + 192 = 192, the
    // number of x bytes that follow.
    const row rows[] = {
        {"nothing", "", packet_content::other},
        {"new format, one-byte length", "\xC2\x02" "ab", packet_content::detached_signature},
        {"new format, two-byte length", "\xC2\xC0\x00"s + std::string(192, 'x'),
         packet_content::detached_signature},
        {"new format, five-byte length", "\xC2\xFF\x00\x00\x00\x01x"s, packet_content::detached_signature},
        {"old format, one-byte length", "\x88\x01x"s, packet_content::detached_signature},
        {"old format, two-byte length", "\x89\x00\x01x"s, packet_content::detached_signature},
        {"old format, four-byte length", "\x8A\x00\x00\x00\x01x"s, packet_content::detached_signature},
        {"old format, to the end", "\x8Bxyz"s, packet_content::detached_signature},
        {"two signatures", "\xC2\x01x\x88\x01y"s, packet_content::detached_signature},
        {"a signature, then literal data", "\x88\x01x\xCB\x01y"s, packet_content::signed_message},
        {"old format compressed data, to the end", "\xA3\x01xyz"s, packet_content::signed_message},
        {"new format literal data, partial length", "\xCB\xE1xy"s, packet_content::signed_message},
        {"a signature in parts", "\xC2\xE1xy"s, packet_content::other},
        {"a public key", "\x99\x00\x01x"s, packet_content::other},
        {"a signature and a public key", "\xC2\x01x\xC6\x01y"s, packet_content::other},
        {"no packet header", "x\xC2\x01x"s, packet_content::other},
        {"one byte past the end", "\xC2\x02x"s, packet_content::other},
        {"a length cut short", "\xC2\xFF\x00\x00"s, packet_content::other},
        {"a header without length", "\xC2"s, packet_content::other},
        {"old format length cut short", "\x8A\x00\x00"s, packet_content::other},
    };
    // The two 0xE1 rows differ only by tag: a partial length is no obstacle for literal data,
    // whose tag alone decides, but makes a signature something else.
    for (const row& r : rows) EXPECT_EQ(classify_packets(r.data), r.content) << r.what;
}

}  // namespace
}  // namespace quillmar::verify
