#include "trust/checked_program.h"

#include <gtest/gtest.h>

namespace quillmar {
namespace {

// A bare name is looked for on PATH; a name with a directory is the file
// it names, checked as it is, there or not.
TEST(CheckedProgram, IsFoundOnPathOrWhereItsNameLeads) {
    EXPECT_EQ(find_checked_program("quillmar-no-such-program"), std::nullopt);
    const std::optional<found_program> named = find_checked_program("./quillmar-no-such-program");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->file, "./quillmar-no-such-program");
    ASSERT_TRUE(named->checked.fault);
    EXPECT_TRUE(named->checked.fault->missing);
}

}  // namespace
}  // namespace quillmar
