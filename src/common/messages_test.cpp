// Every message quillmar can print on standard output, every word of the
// refusal of a path another user could change and every cause of a lock
// that cannot be had is documented in quillmar(1), under DIAGNOSTICS, word
// for word.
#include "common/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace quillmar {
namespace {

// The words of a request line after its macro name: quoted strings whole.
std::vector<std::string> arguments(std::string_view rest) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < rest.size();) {
        if (rest[at] == ' ') {
            ++at;
        } else if (rest[at] == '"') {
            std::size_t end = rest.find('"', at + 1);
            if (end == std::string_view::npos) end = rest.size();
            words.emplace_back(rest.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            std::size_t end = rest.find(' ', at);
            if (end == std::string_view::npos) end = rest.size();
            words.emplace_back(rest.substr(at, end - at));
            at = end;
        }
    }
    return words;
}

// A line of the page as it reads: font macros (.B, .BI, .IR ...) joined as
// troff sets them, escapes for the minus, the space, the double quote and
// fonts resolved.
std::string as_read(const std::string& line) {
    std::string text;
    if (line.starts_with(".")) {
        std::size_t space = line.find(' ');
        const std::string macro = line.substr(1, space == std::string::npos ? space : space - 1);
        if (space == std::string::npos || macro.find_first_not_of("BIR") != std::string::npos) return {};
        const std::vector<std::string> words = arguments(std::string_view(line).substr(space + 1));
        // One font: its words with spaces; alternating fonts: run together.
        const char* between = macro.size() == 1 ? " " : "";
        for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
    } else {
        text = line;
    }
    std::string read;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\' || at + 1 == text.size()) {
            read += text[at];
        } else if (text[at + 1] == 'f' && at + 2 < text.size()) {
            at += 2; // a font change
        } else if (text.compare(at + 1, 3, "(dq") == 0) {
            read += '"';
            at += 3;
        } else {
            read += text[++at]; // \- and "\ "
        }
    }
    return read;
}

TEST(Messages, EveryOneIsInTheManualPage) {
    std::ifstream page(MANUAL_PAGE);
    ASSERT_TRUE(page) << MANUAL_PAGE;
    std::vector<std::string> diagnostics;
    bool inside = false;
    for (std::string line; std::getline(page, line);) {
        if (line.starts_with(".SH")) inside = line == ".SH DIAGNOSTICS";
        else if (inside) diagnostics.push_back(as_read(line));
    }
    ASSERT_FALSE(diagnostics.empty()) << "no DIAGNOSTICS section";
    std::vector<std::string_view> documented(messages::all.begin(), messages::all.end());
    documented.insert(documented.end(), messages::trust::all.begin(), messages::trust::all.end());
    documented.insert(documented.end(), messages::lock::all.begin(), messages::lock::all.end());
    for (std::string_view message : documented) {
        // The words in braces are set in italics, without the braces.
        std::string expected;
        for (char c : message)
            if (c != '{' && c != '}') expected += c;
        bool found = false;
        for (const std::string& line : diagnostics) found = found || line == expected;
        EXPECT_TRUE(found) << "quillmar(1) DIAGNOSTICS lacks the message \"" << expected << "\"";
    }
}

TEST(Messages, FillPutsTheValuesInOrder) {
    EXPECT_EQ(messages::fill(messages::output_is_working_file, {"./pgp.asc", "pgp.asc"}),
              "cannot write output file ./pgp.asc: it is the working file pgp.asc.");
    EXPECT_EQ(messages::fill(messages::headers_not_found, {"6"}), "6 header(s) not found.");
    // A value that holds braces is put in as it is.
    EXPECT_EQ(messages::fill(messages::cannot_open_article, {"{a}"}), "cannot open file {a} for input.");
    EXPECT_EQ(messages::fill(messages::already_signed, {}), messages::already_signed);
}

}  // namespace
}  // namespace quillmar
