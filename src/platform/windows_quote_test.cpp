/*
 * Compares quoted arguments with the expected text; the rows are C++ literals, so a doubled
 * backslash there is one character.
 */
#include <gtest/gtest.h>

#include "platform/processes.h"

namespace quillmar::platform {
namespace {

TEST(WindowsQuote, EachArgumentArrivesWhole) {
    struct row {
        std::string_view arg, quoted;
    };
    // Two backslashes before a quote come out as 2 * 2 + 1 = 5, then the quote.
    const row rows[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"a@b;rm${IFS}-rf${IFS}x", "a@b;rm${IFS}-rf${IFS}x"},
        {"a&b|c<d>e^f", "a&b|c<d>e^f"},
    };
    for (const row& c : rows) EXPECT_EQ(quote_windows_argument(c.arg), c.quoted) << c.arg;
}

}  // namespace
}  // namespace quillmar::platform
