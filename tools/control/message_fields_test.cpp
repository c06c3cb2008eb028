#include "control/message_fields.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace quillmar::control {
namespace {

using namespace std::chrono;

// Wed, 16 Dec 2026 21:05:09 UTC.
const system_clock::time_point now = sys_days(2026y / December / 16) + 21h + 5min + 9s + 450ms;

TEST(MessageFields, DatesAndSerials) {
    EXPECT_EQ(format_date(sys_days(2027y / January / 3) + 4h + 5min + 6s), "Sun, 03 Jan 2027 04:05:06 +0000");
    EXPECT_EQ(serial_digits(sys_days(2027y / January / 3) + 4h + 5min + 6s), "20270103040506");
    EXPECT_EQ(date_problem(format_date(now)), std::nullopt);
    EXPECT_EQ(date_problem("Sun, 3 Jan 2027 04:05:06 GMT"), std::nullopt);
    EXPECT_EQ(date_time("Sun, 3 Jan 2027 04:05:06 GMT"), sys_days(2027y / January / 3) + 4h + 5min + 6s);
    EXPECT_EQ(date_time("3 Jan 2027 04:05 -0130"), sys_days(2027y / January / 3) + 5h + 35min);
    EXPECT_EQ(date_time("Sun, 3 Jan 2027 04:05:06 +1000 (AEST)"), sys_days(2027y / January / 2) + 18h + 5min + 6s);
    EXPECT_EQ(date_time("Mon, 3 Jan 2027 04:05:06 GMT"), std::nullopt);
    EXPECT_EQ(date_problem("Fri, 31 Dec 9999 23:59:59 +0000"), std::nullopt);
    // A year of more than four digits, however many: none is taken for
    // another year.
    for (const char* year : {"10000", "99999", "299999999", "99999999999999999999"})
        EXPECT_EQ(date_problem(std::string("3 Jan ") + year + " 04:05:06 GMT"), "the Date's year is out of range")
            << year;
    EXPECT_TRUE(is_dot_atom_address("control@larkspur.test"));
    EXPECT_FALSE(is_dot_atom_address("Larkspur <control@larkspur.test>"));
    EXPECT_FALSE(is_dot_atom_address("0123456789ABCDEF"));
}

// From as given on the command line: an address, or a display name and an
// address, the name quoted where it must be.
TEST(MessageFields, Mailboxes) {
    struct row {
        const char* given;
        std::optional<std::string> from; // nullopt: refused
    };
    // The backslash row has its closing quote escaped, so it does not count as quoted: the whole
    // name, both quotes included, is escaped and wrapped again. "admin@larkspur" shows that a
    // domain needs no dot.
    const row rows[] = {
        {"admin@larkspur.test", "admin@larkspur.test"},
        {"Larkspur Admin <admin@larkspur.test>", "Larkspur Admin <admin@larkspur.test>"},
        {"  Larkspur Admin\t<admin@larkspur.test>", "Larkspur Admin <admin@larkspur.test>"},
        {"<admin@larkspur.test>", "admin@larkspur.test"},
        {"Admin, Larkspur <admin@larkspur.test>", "\"Admin, Larkspur\" <admin@larkspur.test>"},
        {"J. R. \"Bob\" Dobbs <admin@larkspur.test>", "\"J. R. \\\"Bob\\\" Dobbs\" <admin@larkspur.test>"},
        {"\"Admin, Larkspur\" <admin@larkspur.test>", "\"Admin, Larkspur\" <admin@larkspur.test>"},
        {"\"ends in a backslash\\\" <admin@larkspur.test>", "\"\\\"ends in a backslash\\\\\\\"\" <admin@larkspur.test>"},
        {"Larkspur Admin <admin@larkspur>", "Larkspur Admin <admin@larkspur>"},
        {"Larkspur Admin admin@larkspur.test", std::nullopt},
        {"Larkspur Admin <admin at larkspur.test>", std::nullopt},
        {"Larkspur\nAdmin <admin@larkspur.test>", std::nullopt},
    };
    for (const row& c : rows) {
        const std::optional<mailbox> read = read_mailbox(c.given);
        // Both sides are optionals, so a refusal and a wrong From are caught by one comparison;
        // the input is printed on failure.
        EXPECT_EQ(read ? std::optional<std::string>(read->from) : std::nullopt, c.from) << c.given;
    }
}

}  // namespace
}  // namespace quillmar::control
