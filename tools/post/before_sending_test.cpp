#include "post/before_sending.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace quillmar::post {
namespace {

// The Date header of this moment, which the check measures against its clock.
std::string date_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "Date: %a, %d %b %Y %H:%M:%S +0000\n", &utc);
    return text;
}

const std::string general = "From: poster@larkspur.test\n"
                            "Newsgroups: larkspur.talk\n"
                            "Subject: hello\n"
                            "Message-ID: <hello.1@larkspur.test>\n" +
                            date_now() + "\nA general article.\n";

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// A newgroup as quillmar-control composes it, not yet signed.
const std::string unsigned_newgroup = "From: control@larkspur.test\n"
                                      "Newsgroups: larkspur.gardens.alpine\n"
                                      "Subject: cmsg newgroup larkspur.gardens.alpine\n"
                                      "Control: newgroup larkspur.gardens.alpine\n"
                                      "Approved: control@larkspur.test\n"
                                      "Message-ID: <ng.1@larkspur.test>\n" +
                                      date_now() +
                                      "Sender: control@larkspur.test\n"
                                      "\n"
                                      "larkspur.gardens.alpine is a new unmoderated newsgroup.\n";

TEST(BeforeSending, ControlArticlesAndSignedOnesAreVerified) {
    const std::pair<std::string, bool> rows[] = {
        {general, false},
        {unsigned_newgroup, true},
        // Servers read header names whatever their case.
        {"control: cancel <1@x>\nSubject: s\n\nbody\n", true},
        {"Subject: s\nX-PGP-Sig: GnuPG-v2 Subject\n\tiQ\n\nbody\n", true},
        // Only a header counts, not a line of the body, nor a longer name.
        {"Subject: s\n\nControl: newgroup a.b\n", false},
        {"X-Control: newgroup a.b\nSubject: s\n\nbody\n", false},
    };
    for (const auto& [text, wanted] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(wants_verification(text), wanted);
    }
}

TEST(BeforeSending, MessageIdIsTheHeadersValueAsWritten) {
    const std::pair<std::string, std::string> rows[] = {
        {general, "<hello.1@larkspur.test>"},
        {"Message-ID:   <spaced@x>  \r\nSubject: s\r\n\r\nbody\r\n", "<spaced@x>"},
        {"message-id: <lower@x>\n\nbody\n", "<lower@x>"},
        {"Subject: s\n\nMessage-ID: <in-the-body@x>\n", ""},
        {"Subject: s\n\nbody\n", ""},
    };
    for (const auto& [text, id] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(message_id_of(text), id);
    }
}

TEST(BeforeSending, TheCheckKeepsBackWhatItFindsAnErrorIn) {
    struct row {
        const char* what;
        std::string text;
        std::string failed; // "" when the article passes
        std::vector<std::string> warnings;
    };
    const row rows[] = {
        {"a general article", general, "", {}},
        // A Control header brings the rules for a signed control article.
        {"a control article not signed", unsigned_newgroup,
         "it fails the check: line 1: no X-PGP-Sig header: the control article is not signed",
         {"article.txt:1: error: no X-PGP-Sig header: the control article is not signed",
          "article.txt:4: error: the body has no line \"For your newsgroups file:\" followed by the group's "
          "newsgroups line"}},
        // Every finding is listed, the first error is the failure.
        {"a general article without Newsgroups or Subject",
         replaced(replaced(general, "Newsgroups: larkspur.talk\n", ""), "Subject: hello\n", ""),
         "it fails the check: line 1: no Newsgroups header",
         {"article.txt:1: error: no Newsgroups header", "article.txt:1: error: no Subject header"}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings;
        const result<void> checked = check_before_sending("article.txt", c.text, warnings);
        EXPECT_EQ(checked ? "" : checked.error().line, c.failed);
        EXPECT_EQ(warnings, c.warnings);
    }
}

// The verifier is asked only about an article with a Control header or an
// X-PGP-Sig; its refusal keeps the article back, and so does its failure to
// judge (here a keyring it cannot open), with the fix for --keyring.
TEST(BeforeSending, VerifyingAsksTheVerifierWhereItMustAndKeepsBackWhatItRefusesOrCannotJudge) {
    const std::string no_keyring = "/nonexistent/keyring.gpg";
    const std::string signed_newgroup = replaced(
        unsigned_newgroup, "Sender: control@larkspur.test\n",
        "Sender: control@larkspur.test\nX-PGP-Sig: 2.6.3i Subject,Control,Message-ID,Date,From,Sender\n"
        "\tiQCVAwUBOnAgAAAAAAAAAAAAAQEBAQEB\n\t=abcd\n");
    std::vector<std::string> warnings;
    const result<std::optional<std::string>> general_verdict =
        verify_before_sending("article.txt", general, no_keyring, warnings);
    ASSERT_TRUE(general_verdict);
    EXPECT_EQ(*general_verdict, std::nullopt);

    const result<std::optional<std::string>> refused =
        verify_before_sending("article.txt", unsigned_newgroup, no_keyring, warnings);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "quillmar-verify says: no X-PGP-Sig header");

    const result<std::optional<std::string>> not_judged =
        verify_before_sending("article.txt", signed_newgroup, no_keyring, warnings);
    ASSERT_FALSE(not_judged);
    EXPECT_TRUE(not_judged.error().line.starts_with("quillmar-verify cannot verify signatures: "))
        << not_judged.error().line;
    EXPECT_FALSE(not_judged.error().line.ends_with(".")) << not_judged.error().line;
    EXPECT_EQ(not_judged.error().cause,
              "give --keyring a keyring file with the signers' public keys (gpg --export KEY > FILE)");
    EXPECT_EQ(warnings, std::vector<std::string>());
}

}  // namespace
}  // namespace quillmar::post
