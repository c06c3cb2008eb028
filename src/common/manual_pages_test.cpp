// Every manual page of the package has its sections in one order, after
// man-pages(7), so that a reader finds each in the same place on every
// page: the usual sections in the order below, and the page's own topics
// (OUTPUT, TRUST, INN ...) after OPTIONS and before EXIT STATUS.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/manual_page.h"

namespace {

constexpr std::array<std::string_view, 11> usual_sections = {
    "NAME",        "SYNOPSIS",    "DESCRIPTION", "OPTIONS",  "EXIT STATUS", "DIAGNOSTICS",
    "ENVIRONMENT", "FILES",       "NOTES",       "EXAMPLES", "SEE ALSO",
};

// A section's place in the order: twice its index among the usual ones,
// and for a page's own topic the odd place between OPTIONS and EXIT STATUS.
std::size_t place(std::string_view title) {
    const auto usual = std::find(usual_sections.begin(), usual_sections.end(), title);
    if (usual != usual_sections.end()) return 2 * static_cast<std::size_t>(usual - usual_sections.begin());
    const auto exit_status = std::find(usual_sections.begin(), usual_sections.end(), "EXIT STATUS");
    return 2 * static_cast<std::size_t>(exit_status - usual_sections.begin()) - 1;
}

// The first section out of place among `titles`, said with the one before
// it; nothing when every one is in place. A usual section given twice is
// out of place too; a page's own topics may follow one another.
std::optional<std::string> order_fault(const std::vector<std::string>& titles) {
    if (titles.empty() || titles.front() != "NAME") return "the page does not begin with NAME";
    for (std::size_t at = 1; at < titles.size(); ++at) {
        const std::size_t before = place(titles[at - 1]), here = place(titles[at]);
        if (here < before || (here == before && here % 2 == 0))
            return titles[at] + " comes after " + titles[at - 1];
    }
    return std::nullopt;
}

TEST(ManualPages, OrderFaultNamesTheFirstSectionOutOfPlace) {
    struct order_case {
        std::vector<std::string> titles;
        std::optional<std::string> fault;
    };
    const std::vector<order_case> cases = {
        {{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SETTINGS", "TRUST", "WINDOWS", "EXIT STATUS",
          "DIAGNOSTICS", "ENVIRONMENT", "FILES", "NOTES", "EXAMPLES", "SEE ALSO"},
         std::nullopt},
        // Sections left out leave the others in order; own topics still come
        // before EXIT STATUS where there are no OPTIONS.
        {{"NAME", "SYNOPSIS", "DESCRIPTION", "OUTPUT", "EXIT STATUS", "SEE ALSO"}, std::nullopt},
        {{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "OUTPUT", "DIAGNOSTICS", "EXIT STATUS", "HIERARCHY FILE",
          "EXAMPLES", "SEE ALSO"},
         "EXIT STATUS comes after DIAGNOSTICS"},
        {{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "INN", "SEE ALSO"},
         "INN comes after EXIT STATUS"},
        {{"NAME", "SYNOPSIS", "DESCRIPTION", "TRUST", "OPTIONS", "EXIT STATUS"}, "OPTIONS comes after TRUST"},
        {{"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "NOTES", "SEE ALSO"},
         "NOTES comes after EXAMPLES"},
        {{"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "FILES"}, "FILES comes after FILES"},
        {{"SYNOPSIS", "NAME", "DESCRIPTION"}, "the page does not begin with NAME"},
        {{}, "the page does not begin with NAME"},
    };
    for (const order_case& c : cases) {
        std::string shown;
        for (const std::string& title : c.titles) shown += "[" + title + "]";
        EXPECT_EQ(order_fault(c.titles), c.fault) << shown;
    }
}

TEST(ManualPages, EveryPageHasItsSectionsInOrder) {
    std::vector<std::filesystem::path> pages;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(MANUAL_DIRECTORY)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && extension.size() == 2 && extension[1] >= '1' && extension[1] <= '9')
            pages.push_back(entry.path());
    }
    ASSERT_FALSE(pages.empty()) << "no manual page in " << MANUAL_DIRECTORY;
    for (const std::filesystem::path& page : pages) {
        const std::vector<std::string> titles = test_support::section_titles(page.string().c_str());
        const std::optional<std::string> fault = order_fault(titles);
        EXPECT_FALSE(fault) << page.filename().string() << ": " << fault.value_or("");
    }
}

}  // namespace
