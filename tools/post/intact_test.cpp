#include "post/intact.h"

#include <gtest/gtest.h>

#include "support/test_files.h"

namespace quillmar::post {
namespace {

// The signature names six headers and leaves Path and Organization unsigned. The body has a line
// that begins with a dot, which dot stuffing on the wire would double.
const std::string posted = "Path: not-for-mail\nSubject: cmsg newgroup a.b\nControl: newgroup a.b\n"
                           "Message-ID: <1@x>\nDate: d\nFrom: f\nSender: s\nOrganization: o\n"
                           "X-PGP-Sig: GnuPG-v2 Subject,Control,Message-ID,Date,From,Sender\n"
                           "\tiHUEARYIAB0WIQ\n\t=9xGl\n\nbody\n.line\n";

// Only the first occurrence is replaced. The text must contain `from`: otherwise find gives npos
// and replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

using test_support::crlf;

TEST(Intact, WhatWasSignedMustComeBackByteForByte) {
    struct row {
        const char* what;
        std::string fetched, difference;
        bool unfolded = false;
    };
    // The signature rows come close to each other on purpose. Joined onto one line with the same
    // words, it is accepted and flagged; joined with =9xGm for =9xGl, the words differ; with a
    // space for a tab, the words agree but the field still has three lines, so it is a change.
    const row rows[] = {
        {"the same", posted, ""},
        {"CR LF line ends", crlf(posted), ""},
        {"Path moved, Xref added, an unsigned header changed",
         replaced(replaced(posted, "Path: not-for-mail\n", ""), "Organization: o\n", "Organization: p\nXref: h a.b:1\n"),
         ""},
        {"a signed header changed", replaced(posted, "Date: d\n", "Date:  d\n"), "the Date header came back changed"},
        {"a signed header folded", replaced(posted, "From: f\n", "From:\n f\n"), "the From header came back changed"},
        {"a signed header lost", replaced(posted, "Sender: s\n", ""), "the Sender header came back changed"},
        {"the body changed", replaced(posted, "\n.line\n", "\n..line\n"), "the body came back changed"},
        {"the body cut", replaced(posted, "body\n.line\n", "body\n"), "the body came back changed"},
        {"X-PGP-Sig joined onto one line",
         replaced(posted, "Sender\n\tiHUEARYIAB0WIQ\n\t=9xGl\n", "Sender iHUEARYIAB0WIQ =9xGl\n"), "", true},
        {"X-PGP-Sig with another signature",
         replaced(posted, "Sender\n\tiHUEARYIAB0WIQ\n\t=9xGl\n", "Sender iHUEARYIAB0WIQ =9xGm\n"),
         "the X-PGP-Sig header came back changed"},
        {"X-PGP-Sig refolded", replaced(posted, "\tiHUEARYIAB0WIQ\n", " iHUEARYIAB0WIQ\n"),
         "the X-PGP-Sig header came back changed"},
        {"X-PGP-Sig lost", replaced(posted, "X-PGP-Sig: GnuPG-v2 Subject,Control,Message-ID,Date,From,Sender\n"
                                            "\tiHUEARYIAB0WIQ\n\t=9xGl\n", ""),
         "the X-PGP-Sig header came back changed"},
    };
    for (const row& r : rows) {
        const fetched_comparison compared = compare_fetched(posted, r.fetched);
        EXPECT_EQ(compared.difference, r.difference) << r.what;
        EXPECT_EQ(compared.signature_unfolded, r.unfolded) << r.what;
    }
}

// Headers a control handler acts on count though the signature does not name
// them: as many as were sent, each as sent. The article is compared as it
// was sent: a last line without a line end went with one.
TEST(Intact, WhatControlHandlersReadMustComeBackAsSent) {
    const std::string general = "Newsgroups: a.b\nSubject: s\nApproved: m@x\nMessage-ID: <2@x>\n\nbody\nlast";
    struct row {
        const char* what;
        std::string fetched, difference;
    };
    const row rows[] = {
        {"the last line ended", general + "\n", ""},
        {"the last line ended with CR LF", crlf(general + "\n"), ""},
        {"Newsgroups changed", replaced(general, "a.b", "a.c") + "\n", "the Newsgroups header came back changed"},
        {"Newsgroups twice", replaced(general, "Subject", "Newsgroups: a.b\nSubject") + "\n",
         "the Newsgroups header came back changed"},
        {"Approved lost", replaced(general, "Approved: m@x\n", "") + "\n", "the Approved header came back changed"},
        {"Control added", replaced(general, "Subject", "Control: rmgroup a.b\nSubject") + "\n",
         "the Control header came back changed"},
        {"Also-Control added", replaced(general, "Subject", "Also-Control: rmgroup a.b\nSubject") + "\n",
         "the Also-Control header came back changed"},
        {"Supersedes added", replaced(general, "Subject", "Supersedes: <1@x>\nSubject") + "\n",
         "the Supersedes header came back changed"},
        {"the body cut", replaced(general, "\nlast", ""), "the body came back changed"},
    };
    for (const row& r : rows) EXPECT_EQ(compare_fetched(general, r.fetched).difference, r.difference) << r.what;
    // A signed newgroup sent without its last line end, given back as sent.
    const std::string unended = posted.substr(0, posted.size() - 1);
    EXPECT_EQ(compare_fetched(unended, crlf(posted)).difference, "");
}

}  // namespace
}  // namespace quillmar::post
