#include "control/control_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmar::control {
namespace {

const std::string from = "--from=Hierarchy Admin <control@example.org>";

TEST(ControlArguments, ReadsEachVerbsOrder) {
    const result<compose_order> newgroup = read_compose_order(
        "newgroup", {"larkspur.test", "moderated", "--description", "Tests. (Moderated)", from, "-o", "out.txt"});
    ASSERT_TRUE(newgroup) << newgroup.error().line;
    EXPECT_EQ(newgroup->r.group, "larkspur.test");
    EXPECT_TRUE(newgroup->r.moderated);
    EXPECT_EQ(newgroup->r.description, "Tests. (Moderated)");
    EXPECT_EQ(newgroup->r.from, "Hierarchy Admin <control@example.org>");
    EXPECT_EQ(newgroup->r.address, "control@example.org");
    EXPECT_EQ(newgroup->output, "out.txt");

    const result<compose_order> one_list = read_compose_order(
        "checkgroups", {"groups.txt", "--newsgroups=larkspur.admin", "--scope", "larkspur", "--scope=!larkspur.x",
                        "--serial", "7", "--from", "control@example.org"});
    ASSERT_TRUE(one_list) << one_list.error().line;
    EXPECT_EQ(one_list->list_file, "groups.txt");
    EXPECT_EQ(one_list->r.scope, (std::vector<std::string>{"larkspur", "!larkspur.x"}));
    EXPECT_EQ(one_list->r.serial, "7");
    EXPECT_EQ(one_list->r.newsgroups, "larkspur.admin");
    EXPECT_EQ(one_list->output, std::nullopt);

    const result<changes_order> changes =
        read_changes_order({"-", "new.txt", "--newsgroups", "larkspur.admin", "--scope=larkspur", from, "--dry-run"});
    ASSERT_TRUE(changes) << changes.error().line;
    EXPECT_EQ(changes->old_file, "-");
    EXPECT_EQ(changes->new_file, "new.txt");
    EXPECT_EQ(changes->dir, std::nullopt);
    EXPECT_EQ(changes->shared.scope, std::vector<std::string>{"larkspur"});

    const auto clock = std::chrono::system_clock::time_point{} + std::chrono::hours(24);
    const result<check_order> check = read_check_order({"a.txt", "--now", "Wed, 16 Dec 2026 12:00:00 +0000", "b.txt"}, clock);
    ASSERT_TRUE(check) << check.error().line;
    EXPECT_EQ(check->files, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(check->now, std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + std::chrono::hours(12));
    const result<check_order> by_clock = read_check_order({"a.txt"}, clock);
    ASSERT_TRUE(by_clock);
    EXPECT_EQ(by_clock->now, clock);
}

// Each usage error, worded as quillmar-control(1) lists it.
TEST(ControlArguments, UsageErrorsNameWhatIsWrong) {
    struct row {
        std::string verb;
        std::vector<std::string> args;
        std::string line;
    };
    const row rows[] = {
        {"newgroup", {"larkspur.test", from}, "newgroup needs --description TEXT"},
        {"newgroup", {"larkspur.test", "unmoderated", "--description=x", from},
         "newgroup takes \"moderated\" after GROUP, not \"unmoderated\""},
        {"newgroup", {"--description=x", from}, "newgroup takes GROUP and perhaps \"moderated\""},
        {"rmgroup", {"a.b", "c.d", from}, "rmgroup takes one GROUP"},
        {"rmgroup", {"a.b", "--serial=1", from}, "unknown option --serial for rmgroup"},
        {"checkgroups", {"groups.txt", from}, "checkgroups needs --newsgroups LIST"},
        {"checkgroups", {"--newsgroups=a.b", from}, "checkgroups takes one FILE"},
        {"checkgroups", {"a.txt", "--newsgroups=a.b", from, "--", "--b.txt"}, "checkgroups takes one FILE"},
        {"rmgroup", {"a.b", "--from", "not an address"},
         "--from takes an e-mail address, local@domain, or Name <local@domain>"},
        {"changes", {"old.txt", "--newsgroups=a.b", "-o", "dir", from}, "changes takes OLD and NEW"},
        {"changes", {"old.txt", "new.txt", "-o", "dir", from}, "changes needs --newsgroups LIST"},
        {"changes", {"old.txt", "new.txt", "--newsgroups=a.b", from}, "changes takes either -o DIR or --dry-run"},
        {"changes", {"old.txt", "new.txt", "--newsgroups=a.b", "-o", "dir", "--dry-run", from},
         "changes takes either -o DIR or --dry-run"},
        {"check", {}, "check needs at least one FILE"},
        {"check", {"--now", "yesterday"}, "--now takes a date such as \"Wed, 16 Dec 2026 12:00:00 +0000\""},
        {"check", {"a.txt", "--from=x"}, "unknown option --from for check"},
    };
    for (const row& r : rows) {
        std::string line;
        if (r.verb == "changes") {
            const result<changes_order> read = read_changes_order(r.args);
            ASSERT_FALSE(read) << r.line;
            line = read.error().line;
        } else if (r.verb == "check") {
            const result<check_order> read = read_check_order(r.args, std::chrono::system_clock::now());
            ASSERT_FALSE(read) << r.line;
            line = read.error().line;
        } else {
            const result<compose_order> read = read_compose_order(r.verb, r.args);
            ASSERT_FALSE(read) << r.line;
            line = read.error().line;
        }
        EXPECT_EQ(line, r.line);
    }
}

}  // namespace
}  // namespace quillmar::control
