#include "control/newsgroup_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmar::control {
namespace {

using level = problem::level;

// Problems as "error: TEXT", "warning: TEXT", for a comparison that shows them.
std::vector<std::string> listed(const std::vector<problem>& problems) {
    std::vector<std::string> lines;
    for (const problem& p : problems)
        lines.push_back((p.severity == level::error ? "error: " : p.severity == level::warning ? "warning: " : "note: ") +
                        p.text);
    return lines;
}

TEST(NewsgroupNames, AGroupNameIsCheckedByItsComponents) {
    const std::pair<std::string, std::vector<std::string>> rows[] = {
        {"larkspur.gardens.alpine", {}},
        {"larkspur.comp.lang.c++", {}},
        {"", {"error: empty group name"}},
        // The first character that no component may hold, shown as bytes.
        {"larkspur.rock gardens", {"error: group name \"larkspur.rock gardens\" has the character \" \"; a component "
                                   "holds only letters, digits, \"+\", \"-\" and \"_\""}},
        {"larkspur.\x1b[2m",
         {"error: group name \"larkspur.\\x1B[2m\" has the character \"\\x1B\"; a component holds only letters, "
          "digits, \"+\", \"-\" and \"_\""}},
        {"larkspur.caf\xc3\xa9",
         {"error: group name \"larkspur.caf\\xC3\\xA9\" has the character \"\\xC3\"; a component holds only letters, "
          "digits, \"+\", \"-\" and \"_\""}},
        {"poster", {"error: \"poster\" is never a group name"}},
        {"junk", {"error: \"junk\" is reserved for servers' own use"}},
        // Reserved first components, and reserved components anywhere.
        {"example.test", {"error: group name \"example.test\" begins with \"example\", which no group name may"}},
        {"control.cancel", {"error: group name \"control.cancel\" begins with \"control\", reserved for special purposes"}},
        {"to.larkspur", {"error: group name \"to.larkspur\" begins with \"to\", reserved for special purposes"}},
        {"larkspur.control", {}},
        {"larkspur.example", {}},
        {"larkspur.all.news",
         {"error: group name \"larkspur.all.news\" has the component \"all\", reserved for special purposes"}},
        {"larkspur.ctl", {"error: group name \"larkspur.ctl\" has the component \"ctl\", reserved for special purposes"}},
        {"larkspur.allium", {}},
        // An empty component is one error, however many there are.
        {"larkspur..gardens.", {"error: group name \"larkspur..gardens.\" has an empty component"}},
        {".larkspur", {"error: group name \".larkspur\" has an empty component"}},
        {"larkspur.2027", {"warning: group name \"larkspur.2027\" has the all-digit component \"2027\""}},
        {"larkspur.2027b", {}},
        {"larkspur._local",
         {"warning: group name \"larkspur._local\" has the component \"_local\", beginning with \"_\" (reserved)"}},
        {"larkspur.+x",
         {"warning: group name \"larkspur.+x\" has the component \"+x\", beginning with \"+\" (for private use)"}},
        {"larkspur.-x",
         {"warning: group name \"larkspur.-x\" has the component \"-x\", beginning with \"-\" (for private use)"}},
        // Upper case is one warning, after the component's own.
        {"Larkspur.Gardens.007", {"warning: group name \"Larkspur.Gardens.007\" has the all-digit component \"007\"",
                                  "warning: group name \"Larkspur.Gardens.007\" has upper-case letters"}},
    };
    for (const auto& [name, problems] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(listed(group_name_problems(name)), problems);
    }
    EXPECT_EQ(listed(group_name_problems("", "scope word")), std::vector<std::string>{"error: empty scope word"});
    EXPECT_EQ(listed(group_name_problems("a..b", "scope word")),
              std::vector<std::string>{"error: scope word \"a..b\" has an empty component"});
}

TEST(NewsgroupNames, ANewsgroupsListIsSplitAtCommas) {
    using names = std::vector<std::string_view>;
    const std::pair<std::string, names> rows[] = {
        {"larkspur.config", {"larkspur.config"}},
        {"larkspur.config, larkspur.old ,\tlarkspur.new", {"larkspur.config", "larkspur.old", "larkspur.new"}},
        // An empty name stays, for the checker to report.
        {"larkspur.config,,larkspur.old", {"larkspur.config", "", "larkspur.old"}},
        {"larkspur.config,", {"larkspur.config", ""}},
        {"", {""}},
        {" \t ", {""}},
    };
    for (const auto& [list, expected] : rows) {
        SCOPED_TRACE(list);
        EXPECT_EQ(newsgroups_names(list), expected);
    }
}

TEST(NewsgroupNames, AHierarchyHoldsItselfAndWhatLiesBelowIt) {
    const struct {
        const char *name, *hierarchy;
        bool inside;
    } rows[] = {
        {"larkspur", "larkspur", true},
        {"larkspur.gardens", "larkspur", true},
        {"larkspur.gardens.alpine", "larkspur.gardens", true},
        {"larkspurs.gardens", "larkspur", false},
        {"larkspur", "larkspur.gardens", false},
        {"other.larkspur", "larkspur", false},
    };
    for (const auto& r : rows) EXPECT_EQ(inside(r.name, r.hierarchy), r.inside) << r.name << " in " << r.hierarchy;
}

TEST(NewsgroupNames, ANewsgroupsLineIsANameTabsAndADescription) {
    struct row {
        std::string line;
        std::string name, description;
        bool moderated;
        std::vector<std::string> problems;
    };
    const row rows[] = {
        {"larkspur.gardens.alpine\tAlpine plants.", "larkspur.gardens.alpine", "Alpine plants.", false, {}},
        {"larkspur.gardens.herbs\t\t\tHerbs. (Moderated)", "larkspur.gardens.herbs", "Herbs.", true, {}},
        // A tab inside the description is the description's.
        {"larkspur.talk\tTalk\tof all kinds.", "larkspur.talk", "Talk\tof all kinds.", false, {}},
        {"larkspur.talk Talk.", "larkspur.talk", "", false,
         {"error: newsgroups line for \"larkspur.talk\" separates the name from the description with spaces; a tab "
          "is needed"}},
        {"larkspur.talk", "larkspur.talk", "", false,
         {"error: newsgroups line \"larkspur.talk\" has no tab and no description"}},
        {"larkspur.talk\t", "larkspur.talk", "", false,
         {"error: newsgroups line for \"larkspur.talk\" has no description"}},
        {"larkspur.talk\t   ", "larkspur.talk", "   ", false,
         {"error: newsgroups line for \"larkspur.talk\" has no description"}},
        {"larkspur.talk\t (Moderated)", "larkspur.talk", "", true,
         {"error: newsgroups line for \"larkspur.talk\" has no description"}},
        // The marker only ends the line, after one space.
        {"larkspur.talk\tTalk.(Moderated)", "larkspur.talk", "Talk.(Moderated)", false,
         {"error: the description of \"larkspur.talk\" has \"(Moderated)\" inside it; it may only end the line, "
          "after one space"}},
        {"larkspur.talk\tTalk. (Moderated) by the board", "larkspur.talk", "Talk. (Moderated) by the board", false,
         {"error: the description of \"larkspur.talk\" has \"(Moderated)\" inside it; it may only end the line, "
          "after one space"}},
        {"larkspur.talk\tTalk.\x1b[2J", "larkspur.talk", "Talk.\x1b[2J", false,
         {"error: the description of \"larkspur.talk\" has the control character \\x1B"}},
        {"larkspur.talk\tTalk.\x7f", "larkspur.talk", "Talk.\x7f", false,
         {"error: the description of \"larkspur.talk\" has the control character \\x7F"}},
        // UTF-8 in a description is text, not a control character.
        {"larkspur.talk\tCaf\xc3\xa9s.", "larkspur.talk", "Caf\xc3\xa9s.", false, {}},
        // The name's own problems come with the line's.
        {"Larkspur.talk\tTalk.", "Larkspur.talk", "Talk.", false,
         {"warning: group name \"Larkspur.talk\" has upper-case letters"}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.line);
        std::vector<problem> found;
        const newsgroups_line read = read_newsgroups_line(c.line, found);
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.description, c.description);
        EXPECT_EQ(read.moderated, c.moderated);
        EXPECT_EQ(listed(found), c.problems);
    }
}

TEST(NewsgroupNames, AShownTextShowsEveryByteThatIsNotPrintableAscii) {
    EXPECT_EQ(control::shown("larkspur.talk"), "larkspur.talk");
    EXPECT_EQ(control::shown(std::string("a\0b\x7f\xff ~", 7)), "a\\x00b\\x7F\\xFF ~");
    EXPECT_EQ(control::shown(""), "");
}

}  // namespace
}  // namespace quillmar::control
