#include "control/check_findings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "control/changes.h"
#include "control/check_article.h"
#include "support/manual_page.h"

namespace quillmar {
namespace {

std::vector<std::string> findings_section() {
    return test_support::section_of(CONTROL_MANUAL_PAGE, "DIAGNOSTICS", "The findings of check");
}

// Every text check reports is in quillmar-control(1), under DIAGNOSTICS,
// "The findings of check", word for word.
TEST(CheckFindings, EveryOneIsInTheManualPage) {
    const std::vector<std::string> section = findings_section();
    ASSERT_FALSE(section.empty()) << "no \"The findings of check\" in DIAGNOSTICS of " << CONTROL_MANUAL_PAGE;
    for (std::string_view text : check_findings::all)
        EXPECT_TRUE(test_support::documented(section, text))
            << "quillmar-control(1) lacks the finding \"" << test_support::as_documented(text) << "\"";
    for (std::string_view text : check_findings::literal)
        EXPECT_NE(std::find(section.begin(), section.end(), text), section.end())
            << "quillmar-control(1) lacks the finding \"" << text << "\"";
}

// A pattern that matches `text` with anything in place of each word in
// braces, or, `literal`, `text` alone.
std::regex pattern(std::string_view text, bool literal = false) {
    std::string expression;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!literal && text[at] == '{') {
            at = text.find('}', at);
            expression += "(.*)";
        } else {
            if (std::string_view("\\^$.|?*+()[]{}").find(text[at]) != std::string_view::npos) expression += '\\';
            expression += text[at];
        }
    }
    return std::regex(expression);
}

// The patterns of every text check may report: its own, and quillmar's
// refusals without their full stop.
std::vector<std::regex> every_text() {
    std::vector<std::regex> patterns;
    for (std::string_view text : check_findings::all) patterns.push_back(pattern(text));
    for (std::string_view text : check_findings::literal) patterns.push_back(pattern(text, true));
    for (std::string_view text : check_findings::from_quillmar)
        patterns.push_back(pattern(text.substr(0, text.size() - 1)));
    return patterns;
}

const std::chrono::system_clock::time_point now =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 16) + std::chrono::hours(12);

// Articles with many faults each: every finding check reports in them is
// worded by one of the texts listed, with nothing added or left out.
TEST(CheckFindings, EveryFindingIsWordedByOneOfTheTexts) {
    const std::string long_line(1000, 'x');
    const std::vector<std::string> articles = {
        // Header faults, a newgroup gone wrong, a body that is not UTF-8.
        "Path: not-for-mail\n"
        "From: control@larkspur.test\n"
        "Newsgroups: larkspur.Gardens.2026,,_x.y..z,example.a,to.b,c.all,a.+p\n"
        "Subject: cmsg newgroup larkspur.gardens\n"
        "Control: newgroup larkspur.gardens. strange\n"
        "Message-ID: <left..dots@larkspur.test>\n"
        "Date: Thu, 30 Nov 2026 12:00:00 +0000\n"
        "Sender: control@larkspur.test\n"
        "Bad Name: x\n"
        "Keywords:\n"
        "Summary:x\n"
        "Organization: one\n"
        "organization: two\n"
        "Comments: a\n"
        " \t\n"
        "no colon here\n"
        "X-Long: " + long_line + "\n"
        "\n"
        "For your newsgroups file:\n"
        "larkspur.other\tAlso (Moderated) inside\x01\n"
        "Caf\xE9 " + long_line + "\n"
            + std::string("NUL \0 here", 10),
        // A checkgroups whose list has every fault of a list.
        "From: control@larkspur.test\n"
        "Newsgroups: larkspur.config\n"
        "Subject: cmsg checkgroups larkspur #x12 more\n"
        "Control: checkgroups larkspur #x12 more\n"
        "Approved: control@larkspur.test\n"
        "Message-ID: no-brackets\n"
        "Date: 16 Dec 2026 25:00 GMT\n"
        "Sender: control@larkspur.test\n"
        "\n"
        "larkspur.config\tThe hierarchy's own business.\n"
        "larkspur.config\tAgain.\n"
        "\n"
        "elsewhere.group\tOutside.\n"
        "larkspur.spaced the description\n"
        "larkspur.bare\n"
        "larkspur.empty\t \n"
        "poster\tNo.\n"
        "junk\tNo.\n",
        // quillmar's refusals, an unchecked verb, a Date ahead of the clock.
        "From: control@larkspur.test\n"
        "From: again@larkspur.test\n"
        "Newsgroups: larkspur.config\n"
        "Newsgroups: larkspur.config\n"
        "Subject:  two blanks\n"
        "Control: frob x\n"
        "Message-ID: <a@b>\n"
        "Date: Thu, 16 Dec 2027 12:00:00 +0000\n"
        "X-PGP-Sig: 1.0 Subject x\n"
        "\n"
        "body\r with a carriage return\n",
        // An rmgroup without its group, long ago.
        "From: control@larkspur.test\n"
        "Newsgroups: larkspur.config\n"
        "Subject: cmsg rmgroup\n"
        "Control: rmgroup\n"
        "Approved: control@larkspur.test\n"
        "Message-ID: <rm@larkspur.test>\n"
        "Date: 1 Dec 2026 12:00 +0000\n"
        "Sender: control@larkspur.test\n"
        "\n"
        "Please remove it.\n",
        // No Control, no end of the headers.
        "Date: Mon, 7 Dec 2026 12:00:00 CET\n"
        "Subject: x",
    };
    const std::vector<std::regex> patterns = every_text();
    for (const std::string& article : articles) {
        const std::vector<control::finding> found = control::check_article(article, now);
        EXPECT_FALSE(found.empty()) << article;
        for (const control::finding& f : found)
            EXPECT_TRUE(std::any_of(patterns.begin(), patterns.end(),
                                    [&](const std::regex& p) { return std::regex_match(f.text, p); }))
                << "not worded by a listed text: \"" << f.text << "\"";
    }
    // A list read for changes, from a control article of another verb.
    const control::read_group_list read = control::read_groups(
        "Control: rmgroup larkspur.old\nNewsgroups: larkspur.old\n\nPlease remove it.\n", {"larkspur"});
    ASSERT_EQ(read.findings.size(), 1u);
    EXPECT_EQ(read.findings[0].text, check_findings::not_checkgroups);
}

}  // namespace
}  // namespace quillmar
