#include "verify/from_address.h"

#include <gtest/gtest.h>

namespace quillmar::verify {
namespace {

TEST(FromAddress, TheAddressOfAMailboxOrUserId) {
    const std::pair<std::string_view, std::string> rows[] = {
        {"Fernwood Admin <admin@fernwood.test>", "admin@fernwood.test"},
        {"admin@fernwood.test", "admin@fernwood.test"},
        {"  admin@fernwood.test (Fernwood Admin) ", "admin@fernwood.test"},
        {"\"A <b@c>\" <real@fernwood.test>", "real@fernwood.test"},
        {"<  spaced@fernwood.test >", "spaced@fernwood.test"},
        {"Fernwood Admin", ""},
        {"Fernwood Admin <>", ""},
        {"", ""},
    };
    for (const auto& [mailbox, address] : rows) EXPECT_EQ(address_in(mailbox), address) << mailbox;
}

TEST(FromAddress, AFromThatIsNoneOfTheUserIdsIsNamed) {
    const std::vector<std::string> ids = {"Fernwood Admin <admin@fernwood.test>", "Old Name <old@fernwood.test>"};
    const struct {
        std::string_view from;
        std::optional<std::string> unlisted;
    } rows[] = {
        {"Fernwood Admin <admin@fernwood.test>", std::nullopt},
        {"Another Name <OLD@Fernwood.Test>", std::nullopt},
        {"old@fernwood.test", std::nullopt},
        {"Someone <someone@elsewhere.test>", "someone@elsewhere.test"},
        {"Fernwood Admin <admin@fernwood.test.elsewhere.test>", "admin@fernwood.test.elsewhere.test"},
        {"no address at all", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(unlisted_from(r.from, ids), r.unlisted) << r.from;
    EXPECT_EQ(unlisted_from("admin@fernwood.test", {}), "admin@fernwood.test");
    EXPECT_EQ(unlisted_from("admin@fernwood.test", {"Fernwood Admin"}), "admin@fernwood.test");
}

}  // namespace
}  // namespace quillmar::verify
