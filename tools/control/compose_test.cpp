#include "control/compose.h"

#include <gtest/gtest.h>

#include <chrono>

#include "control/changes.h"
#include "control/check_article.h"
#include "control/message_fields.h"

namespace quillmar::control {
namespace {

using namespace std::chrono;

// Wed, 16 Dec 2026 21:05:09 UTC.
const system_clock::time_point now = sys_days(2026y / December / 16) + 21h + 5min + 9s + 450ms;

request base(const std::string& verb) {
    request r;
    r.verb = verb;
    r.from = r.address = "control@larkspur.test";
    return r;
}

TEST(Compose, NewgroupWritesEveryHeaderAndTheNewsgroupsLine) {
    request r = base("newgroup");
    r.group = "larkspur.gardens.alpine";
    r.moderated = true;
    r.description = "Alpine plants and rock gardens.";
    const composition c = compose(r, now, "0123abcd");
    // Compares the whole text, so a change in header order, spacing or the closing marker shows up
    // here; the 450 ms in `now` must leave no trace in the seconds.
    EXPECT_EQ(c.text,
              "Path: not-for-mail\n"
              "From: control@larkspur.test\n"
              "Newsgroups: larkspur.gardens.alpine\n"
              "Subject: cmsg newgroup larkspur.gardens.alpine moderated\n"
              "Control: newgroup larkspur.gardens.alpine moderated\n"
              "Approved: control@larkspur.test\n"
              "Message-ID: <newgroup.20261216210509.0123abcd@larkspur.test>\n"
              "Date: Wed, 16 Dec 2026 21:05:09 +0000\n"
              "Sender: control@larkspur.test\n"
              "\n"
              "larkspur.gardens.alpine is a new moderated newsgroup. Please create it.\n"
              "\n"
              "For your newsgroups file:\n"
              "larkspur.gardens.alpine\tAlpine plants and rock gardens. (Moderated)\n");
    EXPECT_TRUE(check_article(c.text, now).empty());
}

TEST(Compose, RmgroupNamesTheGroupAndTakesTheNewsgroupsGiven) {
    request r = base("rmgroup");
    r.group = "larkspur.old";
    r.newsgroups = " larkspur.config , larkspur.old";
    const composition c = compose(r, now, "ff");
    EXPECT_NE(c.text.find("\nNewsgroups: larkspur.config,larkspur.old\n"), std::string::npos);
    EXPECT_NE(c.text.find("\nControl: rmgroup larkspur.old\n"), std::string::npos);
    EXPECT_TRUE(c.text.ends_with("\n\nPlease remove the newsgroup larkspur.old.\n"));
    EXPECT_TRUE(check_article(c.text, now).empty());
}

TEST(Compose, CheckgroupsSortsTheListAndMapsItsLinesBack) {
    request r = base("checkgroups");
    r.newsgroups = "larkspur.config";
    r.scope = {"larkspur", "!larkspur.private"};
    const std::string list = "larkspur.b\tB.\r\n\nlarkspur.a.b\tAB.\nlarkspur.a\tA. (Moderated)\n";
    take_list(r, read_list_file(list, r.scope).groups);
    const composition c = compose(r, now, "1");
    EXPECT_NE(c.text.find("\nControl: checkgroups larkspur !larkspur.private #20261216210509\n"), std::string::npos);
    EXPECT_TRUE(c.text.ends_with("\n\nlarkspur.a\tA. (Moderated)\nlarkspur.a.b\tAB.\nlarkspur.b\tB.\n"));
    // Lines 11 to 13 of the article are lines 4, 3 and 1 of the list.
    ASSERT_EQ(c.source_line.size(), 14u);
    EXPECT_EQ(c.source_line[11], 4u);
    EXPECT_EQ(c.source_line[12], 3u);
    EXPECT_EQ(c.source_line[13], 1u);
    EXPECT_TRUE(check_article(c.text, now).empty());

    r.serial = "7";
    EXPECT_NE(compose(r, now, "1").text.find("\nControl: checkgroups larkspur !larkspur.private #7\n"), std::string::npos);
}

TEST(Compose, WhatCheckRefusesIsFoundInTheComposition) {
    request r = base("newgroup");
    r.group = "larkspur.x";
    r.description = "Looks (Moderated) but is not.";
    EXPECT_TRUE(has_error(check_article(compose(r, now, "1").text, now)));
    r.description = "Fine.";
    // The long domain goes into Approved, Message-ID and Sender; the Message-ID alone comes to 263
    // characters with its angle brackets.
    r.address = "control@" + std::string(230, 'd') + ".test";
    EXPECT_TRUE(has_error(check_article(compose(r, now, "1").text, now)));
    r.description = "Two\nlines.";
    EXPECT_EQ(request_problem(r), "the description is more than one line");
}

// A display name in From; Sender, Approved and the Message-ID take the
// address alone.
TEST(Compose, FromWithADisplayName) {
    request r = base("rmgroup");
    r.group = "larkspur.old";
    r.from = "\"Larkspur Admin, Esq.\" <admin@larkspur.test>";
    r.address = "admin@larkspur.test";
    const composition c = compose(r, now, "ff");
    EXPECT_NE(c.text.find("\nFrom: \"Larkspur Admin, Esq.\" <admin@larkspur.test>\n"), std::string::npos);
    EXPECT_NE(c.text.find("\nApproved: admin@larkspur.test\n"), std::string::npos);
    EXPECT_NE(c.text.find("\nSender: admin@larkspur.test\n"), std::string::npos);
    EXPECT_NE(c.text.find(".ff@larkspur.test>\n"), std::string::npos);
    EXPECT_TRUE(check_article(c.text, now).empty());
}

// A body with UTF-8 beyond ASCII names its charset; an ASCII one, or one
// that is not UTF-8, gets no MIME headers (check warns of the latter).
TEST(Compose, Utf8BodyGetsMimeHeaders) {
    request r = base("newgroup");
    r.group = "larkspur.cafe";
    // Starting at Sender and ending with the empty line pins the two MIME lines to the end of the
    // headers.
    const std::string mime = "\nSender: control@larkspur.test\nMIME-Version: 1.0\n"
                             "Content-Type: text/plain; charset=UTF-8\n\n";
    // C3 A9 is the two-byte UTF-8 form of an e with an acute accent; the s after it is no
    // hexadecimal digit, so it ends the escape.
    r.description = "Caf\xC3\xA9s.";
    composition c = compose(r, now, "1");
    EXPECT_NE(c.text.find(mime), std::string::npos) << c.text;
    EXPECT_TRUE(check_article(c.text, now).empty());
    r.description = "Cafes.";
    EXPECT_EQ(compose(r, now, "1").text.find("MIME-Version"), std::string::npos);
    // E9 opens a three-byte UTF-8 sequence, and the s after it cannot continue one, so the body is
    // beyond ASCII but not UTF-8.
    r.description = "Caf\xE9s.";
    c = compose(r, now, "1");
    EXPECT_EQ(c.text.find("MIME-Version"), std::string::npos);
    const std::vector<finding> found = check_article(c.text, now);
    // ASSERT stops the test here when nothing is found, before found[0] would be read.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].severity, problem::level::warning);
}

}  // namespace
}  // namespace quillmar::control
