// The armor that the stand-in signer writes, shared with the tests that
// predict it. Data lines are the signing input in base64, so the armor
// shows which text the signer was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace stand_in {

inline constexpr std::string_view fixed_armor =
    "-----BEGIN PGP MESSAGE-----\n"
    "Version: 2.6.3ia\n"
    "\n"
    "iQBVAwUBMoXyZ3QKVIAL4uKRAQFeqgH/YkJ8sQ2oYvWb1l8c9X0mUaXq3h5sR7n\n"
    "Zk3pT0bq8Jd2wLrA6yC1fE4gH9iK0mN=\n"
    "=7NrF\n"
    "-----END PGP MESSAGE-----\n";

// The lines of fixed_armor that the signed article carries after a tab.
inline constexpr std::string_view fixed_signature_lines =
    "\tiQBVAwUBMoXyZ3QKVIAL4uKRAQFeqgH/YkJ8sQ2oYvWb1l8c9X0mUaXq3h5sR7n\n"
    "\tZk3pT0bq8Jd2wLrA6yC1fE4gH9iK0mN=\n"
    "\t=7NrF\n";

inline std::string base64(std::string_view data) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t n = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size()) n |= static_cast<unsigned char>(data[i + 1]) << 8;
        if (i + 2 < data.size()) n |= static_cast<unsigned char>(data[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < data.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? digits[n & 63] : '=';
    }
    return out;
}

// The armor's checksum: CRC-24 as armored messages carry it.
inline std::string checksum_line(std::string_view data) {
    std::uint32_t crc = 0xB704CE;
    for (unsigned char c : data) {
        crc ^= static_cast<std::uint32_t>(c) << 16;
        for (int bit = 0; bit < 8; ++bit) {
            crc <<= 1;
            if (crc & 0x1000000) crc ^= 0x1864CFB;
        }
    }
    std::string bytes = {static_cast<char>((crc >> 16) & 0xFF), static_cast<char>((crc >> 8) & 0xFF),
                         static_cast<char>(crc & 0xFF)};
    return "=" + base64(bytes) + "\n";
}

// The data lines (and checksum line) for a signing input, each ending in a
// line feed; `prefix` goes before each line.
inline std::string data_lines(std::string_view input, std::string_view prefix) {
    std::string encoded = base64(input);
    std::string lines;
    for (std::size_t i = 0; i < encoded.size(); i += 64) {
        lines += prefix;
        lines += std::string_view(encoded).substr(i, 64);
        lines += '\n';
    }
    lines += prefix;
    lines += checksum_line(input);
    return lines;
}

// An armor as PGP 2 writes it: opening line, version header, empty line,
// data lines, checksum line, end line.
inline std::string pgp2_armor(std::string_view input) {
    return "-----BEGIN PGP MESSAGE-----\nVersion: 2.6.3ia\n\n" + data_lines(input, "") +
           "-----END PGP MESSAGE-----\n";
}

// The start of `armor`, as a signer leaves it when it stops half-way: up to
// the end of the first line that ends after byte 60.
inline std::string half_armor_of(const std::string& armor) {
    return armor.substr(0, armor.find('\n', 60) + 1);
}

// The start of pgp2_armor, as half_armor_of cuts it.
inline std::string half_armor(std::string_view input) { return half_armor_of(pgp2_armor(input)); }

// The GnuPG version that the stand-in for gpg says it is.
inline constexpr const char* gpg_version = "2.2.40";

// pgp2_armor with an empty line after its first data line.
inline std::string armor_with_blank_line(std::string_view input) {
    std::string armor = pgp2_armor(input);
    std::size_t first_data = armor.find("\n\n") + 2;
    return armor.insert(armor.find('\n', first_data) + 1, "\n");
}

// The stand-in gpg's secret keys, and a key as gpg lists it with
// --with-colons --list-secret-keys: an RSA 3072 key that signs.
inline constexpr std::string_view first_fingerprint = "0123456789ABCDEF0123456789ABCDEF01234567";
inline constexpr std::string_view second_fingerprint = "89ABCDEF0123456789ABCDEF0123456789ABCDEF";
inline std::string secret_key_listing(std::string_view fingerprint) {
    const std::string fpr(fingerprint);
    return "sec:u:3072:1:" + fpr.substr(24) + ":1700000000:::u:::scESC:::+:::23::0:\n"
           "fpr:::::::::" + fpr + ":\n"
           "uid:u::::1700000000::0000000000000000000000000000000000000000::Stand-in <s@example.org>::::::::::0:\n";
}

}  // namespace stand_in
