#include "control/changes.h"

#include <gtest/gtest.h>

namespace quillmar::control {
namespace {

TEST(SerialAfter, TheClockUnlessTheOldSerialIsNotBelowIt) {
    struct row {
        const char* old;
        const char* now;
        const char* next;
    };
    const row rows[] = {
        {"20261216120000", "20261218140000", "20261218140000"},
        {"20261218140000", "20261218140000", "20261218140001"},
        {"99999999999999", "20261218140000", "100000000000000"},
        {"0000000000000000042", "20261218140000", "20261218140000"},
        {"7", "20261218140000", "20261218140000"},
        {"120261218140000", "20261218140000", "120261218140001"},
    };
    for (const row& r : rows) EXPECT_EQ(serial_after(r.old, r.now), r.next) << r.old;
}

TEST(BatchFileName, TheNumberIsAsWideAsTheCount) {
    const change newgroup{"newgroup", "larkspur.gardens.alpine", false, "Alpine plants.", "new group", ""};
    const change checkgroups{"checkgroups", "", false, "", "the list", ""};
    EXPECT_EQ(batch_file_name(1, 301, newgroup), "001-newgroup-larkspur.gardens.alpine");
    EXPECT_EQ(batch_file_name(301, 301, checkgroups), "301-checkgroups");
    EXPECT_EQ(batch_file_name(10, 10, checkgroups), "10-checkgroups");
    EXPECT_EQ(batch_file_name(3, 9, newgroup), "3-newgroup-larkspur.gardens.alpine");
}

TEST(ReadGroups, AChecklistArticleGivesItsBodyAtItsLinesAndItsSerial) {
    const std::string article =
        "From: control@larkspur.test\nControl: checkgroups larkspur #20261216120000\nX-PGP-Sig: 1.0 From\n"
        "\tAAAA\n\nlarkspur.a\tA.\n\nlarkspur.a\tAgain.\nlarch.b\tB.\n";
    const read_group_list read = read_groups(article, {"larkspur", "!larkspur.private"});
    ASSERT_EQ(read.groups.size(), 2u);
    EXPECT_EQ(read.groups[0].name, "larkspur.a");
    EXPECT_EQ(read.groups[0].number, 6u);
    EXPECT_EQ(read.serial, "20261216120000");
    ASSERT_EQ(read.findings.size(), 2u);
    EXPECT_EQ(finding_line("old", read.findings[0]), "old:8: error: \"larkspur.a\" is listed twice, first on line 6");
    EXPECT_EQ(finding_line("old", read.findings[1]),
              "old:9: error: \"larch.b\" lies outside the scope of the Control header");

    const read_group_list other = read_groups("Control: rmgroup larkspur.a\n\nPlease remove it.\n", {});
    ASSERT_EQ(other.findings.size(), 1u);
    EXPECT_EQ(finding_line("old", other.findings[0]),
              "old:1: error: the article is a control article but not a checkgroups");
    const read_group_list plain = read_groups("larkspur.a\tA: the first.\n", {});
    EXPECT_TRUE(plain.findings.empty());
    EXPECT_FALSE(plain.serial);
    ASSERT_EQ(plain.groups.size(), 1u);
    EXPECT_EQ(plain.groups[0].description, "A: the first.");
}

}  // namespace
}  // namespace quillmar::control
