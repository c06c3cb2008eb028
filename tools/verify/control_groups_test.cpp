#include "verify/control_groups.h"

#include <gtest/gtest.h>

namespace quillmar::verify {
namespace {

control_groups of(const std::string& text) { return groups_acted_on(read_as_server(text)); }

TEST(ControlGroups, EachVerbActsOnItsGroups) {
    const struct {
        const char* what;
        std::string article;
        std::optional<std::string> control;
        std::vector<std::string> groups;
        std::vector<std::string> excluded = {};
    } rows[] = {
        {"newgroup", "Control: newgroup larkspur.gardens moderated\nNewsgroups: larkspur.config\n\nbody\n",
         "newgroup larkspur.gardens moderated", {"larkspur.gardens"}},
        {"rmgroup, CR LF", "Control: rmgroup larkspur.old\r\n\r\n", "rmgroup larkspur.old", {"larkspur.old"}},
        {"checkgroups: scope, exclusion, serial and body",
         "Control: checkgroups larkspur !larkspur.private comp #20261217\n\n"
         "larkspur.gardens\tGardens.\nlarkspur.config\tThe hierarchy.\n\ncomp.lang.c\tC.\n",
         "checkgroups larkspur !larkspur.private comp #20261217",
         {"larkspur.*", "comp.*", "larkspur.gardens", "larkspur.config", "comp.lang.c"}, {"larkspur.private.*"}},
        {"checkgroups: what an exclusion leaves out is not acted on",
         "Control: checkgroups larkspur !larkspur.private !comp.lang comp.lang.c\n\n"
         "larkspur.private\tThe board.\nlarkspur.private.club\tThe club.\nlarkspur.privateer\tPirates.\n",
         "checkgroups larkspur !larkspur.private !comp.lang comp.lang.c",
         {"larkspur.*", "larkspur.privateer"}, {"larkspur.private.*", "comp.lang.*"}},
        {"another verb: Newsgroups", "Control: version\nNewsgroups: larkspur.a, larkspur.b,larkspur.a\n\n",
         "version", {"larkspur.a", "larkspur.b"}},
        {"newgroup without a group", "Control: newgroup\n\n", "newgroup", {}},
        {"no Control", "Subject: hello\nNewsgroups: larkspur.a\n\n", std::nullopt, {}},
    };
    for (const auto& r : rows) {
        const control_groups acted = of(r.article);
        EXPECT_EQ(acted.control, r.control) << r.what;
        EXPECT_EQ(acted.groups, r.groups) << r.what;
        EXPECT_EQ(acted.excluded, r.excluded) << r.what;
    }
}

}  // namespace
}  // namespace quillmar::verify
