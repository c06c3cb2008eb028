// gpg's colon listings (--with-colons): one record a line, its fields split
// at every colon, read into the fields the tools use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::gnupg {

// The fields of one line of a listing, split at every colon.
std::vector<std::string_view> colon_fields(std::string_view line);

// A record of a listing, each field as gpg writes it (empty where the line
// is shorter), numbered here as gpg's documentation numbers them.
struct colon_record {
    std::string_view type;         // 1: "sec", "pub", "ssb", "sub", "fpr", "uid", ...
    std::string_view validity;     // 2: letters such as "e" (expired), "r" (revoked)
    std::string_view key_length;   // 3: in bits
    std::string_view algorithm;    // 4: OpenPGP's number: 1 to 3 RSA, 17 DSA
    std::string_view key_id;       // 5
    std::string_view expires;      // 7: seconds since 1970, or empty
    std::string_view user_id_field; // 10: a uid's user id, escaped; an fpr's fingerprint
    std::string_view capabilities; // 12: "s" a key that signs, "S" a key as a whole; "D" disabled
    std::size_t field_count = 0;   // how many fields the line has

    // An fpr record's fingerprint.
    std::string_view fingerprint() const { return user_id_field; }
    // A uid record's user id, its escapes undone (unescaped_colon_field).
    std::string user_id() const;
};

// The record of `line`, without its line end.
colon_record read_colon_record(std::string_view line);

// Every record of `listing`, in order, a line each; a line's end (a line
// feed, or CR LF) is not part of it.
std::vector<colon_record> read_colon_listing(std::string_view listing);

// A field with gpg's escapes undone: "\xHH" is the byte HH, HH being two
// hexadecimal digits; anything else after "\x", and every other byte, is
// as written.
std::string unescaped_colon_field(std::string_view field);

}  // namespace quillmar::gnupg
