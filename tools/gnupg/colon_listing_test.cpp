#include "gnupg/colon_listing.h"

#include <gtest/gtest.h>

namespace quillmar::gnupg {
namespace {

TEST(ColonListing, FieldsSplitAtEveryColon) {
    EXPECT_EQ(colon_fields("fpr:::::::::F414:"), (std::vector<std::string_view>{"fpr", "", "", "", "", "", "", "", "",
                                                                                 "F414", ""}));
    EXPECT_EQ(colon_fields(""), std::vector<std::string_view>{""});
    EXPECT_EQ(colon_fields("a\\x3ab:c"), (std::vector<std::string_view>{"a\\x3ab", "c"}));
}

// Each field is taken by its number; a line shorter than a field's number
// leaves it empty, and the count tells an empty field from a missing one.
TEST(ColonListing, RecordsNameTheirFields) {
    struct row {
        const char* line;
        colon_record record;
    };
    const row rows[] = {
        {"sec:e:1024:17:666FD61A894728C3:1797511511:1797511513::u:::scD:::+::dsa1024:::0:",
         {"sec", "e", "1024", "17", "666FD61A894728C3", "1797511513", "", "scD", 21}},
        {"fpr:::::::::6BAAC38AAA8908A176F98387666FD61A894728C3:",
         {"fpr", "", "", "", "", "", "6BAAC38AAA8908A176F98387666FD61A894728C3", "", 11}},
        {"uid:r::::1797511511::EB73::Old \\x3a <o@l>::::::::::0:", {"uid", "r", "", "", "", "", "Old \\x3a <o@l>", "", 21}},
        {"fpr:::::::::", {"fpr", "", "", "", "", "", "", "", 10}},
        {"fpr::::::::", {"fpr", "", "", "", "", "", "", "", 9}},
        {"ssb:u:255", {"ssb", "u", "255", "", "", "", "", "", 3}},
        {"", {"", "", "", "", "", "", "", "", 1}},
    };
    for (const row& r : rows) {
        const colon_record got = read_colon_record(r.line);
        EXPECT_EQ(got.type, r.record.type) << r.line;
        EXPECT_EQ(got.validity, r.record.validity) << r.line;
        EXPECT_EQ(got.key_length, r.record.key_length) << r.line;
        EXPECT_EQ(got.algorithm, r.record.algorithm) << r.line;
        EXPECT_EQ(got.key_id, r.record.key_id) << r.line;
        EXPECT_EQ(got.expires, r.record.expires) << r.line;
        EXPECT_EQ(got.user_id_field, r.record.user_id_field) << r.line;
        EXPECT_EQ(got.capabilities, r.record.capabilities) << r.line;
        EXPECT_EQ(got.field_count, r.record.field_count) << r.line;
    }
}

// One record a line; a line feed or CR LF ends a line and is no field's.
TEST(ColonListing, AListingIsARecordALine) {
    const std::vector<colon_record> records =
        read_colon_listing("sec:u:255:22:1111:::::::sc:\r\nfpr:::::::::AAAA:\n\nuid:u::::::::A\\x42\rC:\nssb:e");
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].capabilities, "sc");
    EXPECT_EQ(records[1].fingerprint(), "AAAA");
    EXPECT_EQ(records[2].type, "");
    EXPECT_EQ(records[3].user_id(), "AB\rC") << "a carriage return inside a line is kept";
    EXPECT_EQ(records[4].validity, "e");
    EXPECT_TRUE(read_colon_listing("").empty());
}

// Only "\x" and two hexadecimal digits are an escape: no blank, sign or
// single digit.
TEST(ColonListing, UserIdsUnescapeTwoHexDigitsOnly) {
    const struct {
        std::string field, user_id;
    } rows[] = {
        {"\\x-1", "\\x-1"},     {"\\x 9", "\\x 9"},   {"\\x+a", "\\x+a"},   {"\\x0x", "\\x0x"},
        {"a\\x4", "a\\x4"},     {"\\X41", "\\X41"},   {"\\x41", "A"},       {"\\x4a\\x4A1", "JJ1"},
        {"\\x5c\\x41", "\\A"}, {"\\x00", std::string(1, '\0')}, {"\\x", "\\x"}, {"", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(unescaped_colon_field(r.field), r.user_id) << r.field;
        EXPECT_EQ(read_colon_record("uid:-::::1::AAAA::" + r.field + "::").user_id(), r.user_id) << r.field;
    }
}

}  // namespace
}  // namespace quillmar::gnupg
