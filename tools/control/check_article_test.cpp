#include "control/check_article.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillmar::control {
namespace {

const std::string newgroup =
    "Path: not-for-mail\n"
    "From: Larkspur Hierarchy Administrator <control@larkspur.test>\n"
    "Newsgroups: larkspur.gardens.alpine\n"
    "Subject: cmsg newgroup larkspur.gardens.alpine\n"
    "Control: newgroup larkspur.gardens.alpine\n"
    "Approved: control@larkspur.test\n"
    "Message-ID: <ng.1@larkspur.test>\n"
    "Date: Wed, 16 Dec 2026 12:00:00 +0000\n"
    "Sender: control@larkspur.test\n"
    "\n"
    "larkspur.gardens.alpine is a new unmoderated newsgroup.\n"
    "\n"
    "For your newsgroups file:\n"
    "larkspur.gardens.alpine\tAlpine plants and rock gardens.\n";

const std::string rmgroup =
    "From: control@larkspur.test\n"
    "Newsgroups: larkspur.config,larkspur.old\n"
    "Subject: cmsg rmgroup larkspur.old\n"
    "Control: rmgroup larkspur.old\n"
    "Approved: control@larkspur.test\n"
    "Message-ID: <rm.1@larkspur.test>\n"
    "Date: 16 Dec 2026 12:00 GMT\n"
    "Sender: control@larkspur.test\n"
    "\n"
    "Please remove larkspur.old.\n";

const std::string checkgroups =
    "From: control@larkspur.test\n"
    "Newsgroups: larkspur.config\n"
    "Subject: cmsg checkgroups larkspur !larkspur.private #2026121601\n"
    "Control: checkgroups larkspur !larkspur.private #2026121601\n"
    "Approved: control@larkspur.test\n"
    "Message-ID: <cg.1@[192.0.2.1]>\n"
    "Date: Wed, 16 Dec 2026 12:00:00 -0130 (local)\n"
    "Sender: control@larkspur.test\n"
    "\n"
    "larkspur.config\tThe hierarchy's own business.\n"
    "larkspur.gardens.alpine\tAlpine plants and rock gardens.\n"
    "larkspur.gardens.herbs\t\tHerbs. (Moderated)\n"
    "larkspur.private.club\tLeft out of the scope, but may be listed.\n";

// `text` with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Only the first match changes, so `from` must be long enough to miss earlier ones. The group
    // of the rmgroup, for one, stands in Newsgroups and Subject before it stands in Control, so
    // rows that mean the Control header pass that whole line.
    const std::size_t at = text.find(from);
    // A text that is not there fails the test and names what was sought. Without this, a row
    // expecting no findings would pass on an unaltered article after somebody edits the base text.
    // EXPECT is needed rather than ASSERT, which may only be used in a function returning void.
    EXPECT_NE(at, std::string::npos) << from;
    // std::string::replace throws std::out_of_range for a position past the end, as npos is, so
    // the article is returned unchanged once the failure is recorded.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// `text` with every `from` replaced by `to`.
std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, not inside it. Turning "\n" into "\r\n" would
    // otherwise find the new "\n" again and never end, and so would "larkspur.old" into
    // "larkspur.old*". `from` must not be empty, since an empty string matches at every position
    // and the loop would not stop.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The clock the articles above are checked against: their Dates are of
// the same day.
const std::chrono::system_clock::time_point now =
    std::chrono::sys_days(std::chrono::year(2026) / 12 / 16) + std::chrono::hours(12);

// The kind is left at its default, so the article is checked as a control article still to be
// signed. Another kind needs a direct call of check_article, as in the last test. A test may pass
// its own clock as `at`.
std::vector<std::string> printed(const std::string& text, std::chrono::system_clock::time_point at = now) {
    std::vector<std::string> lines;
    // The file name "a" is the prefix of the expected lines, as in "a:4: warning: ...". The order
    // of check_article is kept and nothing is sorted, so the rows also test that findings come in
    // the order of the article's lines.
    for (const finding& f : check_article(text, at)) lines.push_back(finding_line("a", f));
    return lines;
}

// One case: `what` is shown when the row fails, `article` is checked by the default rules, and
// `lines` holds all the findings expected, in order. An empty `lines` means that the article must
// pass without even a note.
struct row {
    const char* what;
    std::string article;
    std::vector<std::string> lines;
};

void expect_rows(const std::vector<row>& rows) {
    // EXPECT lets the rows after a failed one still run, so one run shows all the rows that broke.
    for (const row& r : rows) EXPECT_EQ(printed(r.article), r.lines) << r.what;
}

TEST(CheckArticle, GoodArticlesPass) {
    // In the moderated row the Control header and the newsgroups line change together, as either
    // alone is an error. Its Subject keeps the old text without "moderated", and no finding is
    // expected for that. The row without a scope uses replaced_all, so Subject and Control both
    // lose the scope words; with none left, no group counts as outside. The cancel row expects the
    // warning alone: a missing Approved is not reported for a verb that is not checked.
    expect_rows({
        {"newgroup", newgroup, {}},
        {"newgroup, moderated",
         replaced(replaced(newgroup, "Control: newgroup larkspur.gardens.alpine\n", "Control: newgroup larkspur.gardens.alpine moderated\n"),
                  "gardens.\n", "gardens. (Moderated)\n"),
         {}},
        {"newgroup, CR LF line ends", replaced_all(newgroup, "\n", "\r\n"), {}},
        {"rmgroup, Date in GMT without the day of the week and seconds", rmgroup, {}},
        {"checkgroups", checkgroups, {}},
        {"checkgroups without a scope", replaced_all(checkgroups, " larkspur !larkspur.private", ""), {}},
        {"a verb that is not checked, without Approved",
         replaced(replaced(rmgroup, "Control: rmgroup larkspur.old", "Control: cancel <x@larkspur.test>"),
                  "Approved: control@larkspur.test\n", ""),
         {"a:4: warning: the control verb \"cancel\" is not checked"}},
    });
}

TEST(CheckArticle, HeaderRules) {
    expect_rows({
        {"Date missing", replaced(newgroup, "Date: Wed, 16 Dec 2026 12:00:00 +0000\n", ""), {"a:1: error: no Date header"}},
        {"Sender missing", replaced(newgroup, "Sender: control@larkspur.test\n", ""), {"a:1: error: no Sender header"}},
        {"Approved missing", replaced(newgroup, "Approved: control@larkspur.test\n", ""),
         {"a:5: error: no Approved header; servers do not honour a newgroup without it"}},
        {"no Control", replaced(rmgroup, "Control: rmgroup larkspur.old\n", ""),
         {"a:1: error: no Control header: this is not a control message"}},
        {"a field twice, in another letter case",
         replaced(newgroup, "Approved: control@larkspur.test\n", "Approved: control@larkspur.test\nAPPROVED: x@y\n"),
         {"a:6: error: header Approved appears more than once, at lines 6 and 7"}},
        {"Newsgroups twice", replaced(newgroup, "Approved:", "Newsgroups: larkspur.config\nApproved:"),
         {"a:3: error: header Newsgroups appears more than once, at lines 3 and 6"}},
        {"a field that may occur once, twice", replaced(newgroup, "Path: not-for-mail\n", "Path: not-for-mail\nOrganization: a\norganization: b\n"),
         {"a:3: error: second Organization header (organization), the first is on line 2"}},
        {"a lone CR in an unsigned header", replaced(newgroup, "Path: not-for-mail", "Path: x\rControl: rmgroup larkspur.gardens.alpine"),
         {"a:1: error: header Path at line 1 has a carriage return that does not end the line"}},
        {"a NUL in a header name", replaced(newgroup, "Sender:", "Control" + std::string(1, '\0') + ": rmgroup larkspur.gardens.alpine\nSender:"),
         {"a:9: error: header Control at line 9 has a NUL byte",
          "a:9: error: header name \"Control\\x00\" is not a field name (printable characters, no blank)"}},
        // Read as rmgroup larkspur.gardens.alpine by a splitter at any white space.
        {"a form feed in the Control value",
         replaced(newgroup, "Control: newgroup larkspur.gardens.alpine", "Control: rmgroup\flarkspur.gardens.alpine"),
         {"a:5: error: header Control at line 5 holds \\x0C, which is neither printable ASCII nor a tab"}},
        {"a vertical tab in the Control value",
         replaced(newgroup, "Control: newgroup larkspur.gardens.alpine", "Control: rmgroup\vlarkspur.gardens.alpine"),
         {"a:5: error: header Control at line 5 holds \\x0B, which is neither printable ASCII nor a tab"}},
        {"a second Control<VT>", replaced(newgroup, "Sender:", "Control\v: rmgroup larkspur.gardens\nSender:"),
         {"a:9: error: header Control\\x0B at line 9 has a name that is not printable ASCII"}},
        {"a second <FF>Control", replaced(newgroup, "Sender:", "\fControl: rmgroup larkspur.gardens\nSender:"),
         {"a:9: error: header \\x0CControl at line 9 has a name that is not printable ASCII"}},
        {"a no-break space before the colon", replaced(newgroup, "Sender:", "Control\xC2\xA0: rmgroup larkspur.gardens\nSender:"),
         {"a:9: error: header Control\\xC2\\xA0 at line 9 has a name that is not printable ASCII"}},
        {"the body's last line without a line end", newgroup.substr(0, newgroup.size() - 1),
         {"a:14: warning: the body does not end with a line end; quillmar adds it"}},
        {"a NUL in the body", newgroup + std::string("a\0b\n", 4), {"a:15: error: NUL byte"}},
        {"no space after the colon", replaced(newgroup, "Path: not", "Path:not"),
         {"a:1: error: no space after the colon of Path"}},
        {"empty header body", replaced(newgroup, "Path: not-for-mail", "Path: \t"), {"a:1: error: empty Path header"}},
        {"a folded line of blanks", replaced(newgroup, "Path: not-for-mail\n", "Path: not-for-mail\n \t\n"),
         {"a:2: error: line 2 ends the headers but is not empty", "a:2: error: a folded line of Path holds only blanks"}},
        {"a line without a colon", replaced(newgroup, "Path: not-for-mail", "Path not-for-mail"),
         {"a:1: error: header line without a colon"}},
        {"a blank before the colon", replaced(newgroup, "Path: not-for-mail", "Path : not-for-mail"),
         {"a:1: error: header name \"Path \" is not a field name (printable characters, no blank)"}},
        {"a header line over 998 octets", replaced(newgroup, "Path: not-for-mail", "Path: " + std::string(993, 'x')),
         {"a:1: error: header line of 999 octets, over 998"}},
        {"no empty line after the headers", newgroup.substr(0, newgroup.find("\n\n") + 1),
         {"a:5: error: the body has no line \"For your newsgroups file:\" followed by the group's newsgroups line",
          "a:9: error: no empty line ends the header block"}},
        {"signed", replaced(rmgroup, "Sender:", "X-PGP-Sig: 2.6.3ia Subject\nSender:"),
         {"a:8: note: the article is signed (X-PGP-Sig); quillmar does not sign it again"}},
        {"X-Info as quillmar writes it",
         replaced(rmgroup, "Sender:", "X-Info:\tftp://ftp.example.org/README.html\n\tftp://ftp.example.org/README\nSender:"), {}},
        {"a tab after the colon of another header", replaced(rmgroup, "Sender:", "X-Other:\tx\nSender:"),
         {"a:8: error: no space after the colon of X-Other"}},
    });
}

// The refusals of the signed headers, in the words quillmar uses.
TEST(CheckArticle, SignedHeaders) {
    // The newline is left out, so that a row can put a blank at the end of the value or drop the
    // value and leave the line itself in place.
    const std::string subject = "Subject: cmsg newgroup larkspur.gardens.alpine";
    expect_rows({
        {"twice, in another letter case", replaced(newgroup, "Sender:", "SUBJECT: cmsg\nSender:"),
         {"a:4: error: signed header Subject appears more than once, at lines 4 and 9",
          "a:9: error: signed header Subject at line 9 is written SUBJECT"}},
        {"two spaces after the colon", replaced(newgroup, "Subject: ", "Subject:  "),
         {"a:4: error: signed header Subject at line 4 has more than one blank after its colon"}},
        {"no space after the colon", replaced(newgroup, "Subject: ", "Subject:"),
         {"a:4: error: signed header Subject at line 4 has no space after its colon"}},
        {"a blank before the colon", replaced(newgroup, "Subject: ", "Subject : "),
         {"a:4: error: signed header Subject at line 4 has blanks before its colon"}},
        {"an empty value", replaced(newgroup, subject, "Subject: "),
         {"a:4: error: signed header Subject at line 4 has an empty value"}},
        {"a trailing blank", replaced(newgroup, subject, subject + "\t"),
         {"a:4: error: signed header Subject at line 4 has a blank at the end of its value"}},
        {"a lone CR", replaced(newgroup, "cmsg newgroup", "cmsg\rnewgroup"),
         {"a:4: error: signed header Subject at line 4 has a carriage return that does not end the line"}},
    });
}

TEST(CheckArticle, MessageIdAndDate) {
    const std::string at = "Message-ID: <ng.1@larkspur.test>";
    const std::string date = "Date: Wed, 16 Dec 2026 12:00:00 +0000";
    // The length of a Message-ID includes its angle brackets: "<", 235 letters and the 15 octets
    // of "@larkspur.test>" make 251, one too many, and 234 letters make the 250 that still pass. A
    // Date that cannot be used gives one finding and is not measured against the clock. 31 Nov, if
    // it were carried over to 1 Dec, would be 15 days old at `now` and bring a second error about
    // its age, which the row does not allow.
    expect_rows({
        {"no @", replaced(newgroup, at, "Message-ID: <ng.1.larkspur.test>"), {"a:7: error: the Message-ID has no \"@\""}},
        {"no angle brackets", replaced(newgroup, at, "Message-ID: ng.1@larkspur.test"),
         {"a:7: error: the Message-ID is not enclosed in \"<\" and \">\""}},
        {"a blank inside", replaced(newgroup, at, "Message-ID: <ng 1@larkspur.test>"),
         {"a:7: error: the Message-ID's part before \"@\" is not a dot-atom (letters, digits and !#$%&'*+-/=?^_`{|}~, dots between them)"}},
        {"two dots on the right", replaced(newgroup, at, "Message-ID: <ng.1@larkspur..test>"),
         {"a:7: error: the Message-ID's part after \"@\" is neither a domain nor a bracketed literal"}},
        {"251 octets", replaced(newgroup, at, "Message-ID: <" + std::string(235, 'n') + "@larkspur.test>"),
         {"a:7: error: the Message-ID has 251 octets, over 250"}},
        {"250 octets", replaced(newgroup, at, "Message-ID: <" + std::string(234, 'n') + "@larkspur.test>"), {}},
        {"a zone by name", replaced(newgroup, date, "Date: Wed, 16 Dec 2026 12:00:00 EST"),
         {"a:8: error: the Date's zone \"EST\" is not a numeric zone such as +0000 (or GMT)"}},
        {"the wrong day of the week", replaced(newgroup, date, "Date: Thu, 16 Dec 2026 12:00:00 +0000"),
         {"a:8: error: the Date names a Thu, but 16 Dec 2026 is a Wed"}},
        {"no such day", replaced(newgroup, date, "Date: 31 Nov 2026 12:00:00 +0000"),
         {"a:8: error: the Date names a day that does not exist"}},
        {"an ISO date", replaced(newgroup, date, "Date: 2026-12-16T12:00:00Z"),
         {"a:8: error: the Date is not an RFC 5322 date-time (as in \"Wed, 16 Dec 2026 12:00:00 +0000\")"}},
        {"hour 24", replaced(newgroup, date, "Date: Wed, 16 Dec 2026 24:00:00 +0000"),
         {"a:8: error: the Date's time is out of range"}},
    });
}

TEST(CheckArticle, ControlAndGroupNames) {
    const std::string control = "Control: rmgroup larkspur.old";
    // The rmgroup article with its group renamed in Newsgroups and Control.
    auto renamed = [](const std::string& name) { return replaced_all(rmgroup, "larkspur.old", name); };
    expect_rows({
        {"newgroup's flag", replaced(newgroup, "Control: newgroup larkspur.gardens.alpine\n", "Control: newgroup larkspur.gardens.alpine unmoderated\n"),
         {"a:5: error: the newgroup flag \"unmoderated\" is not \"moderated\"; servers ignore a newgroup with any other flag"}},
        {"rmgroup with a flag", replaced(rmgroup, control, control + " moderated"),
         {"a:4: error: Control rmgroup takes one group name"}},
        {"newgroup without a group", replaced(newgroup, "Control: newgroup larkspur.gardens.alpine", "Control: newgroup"),
         {"a:5: error: Control newgroup takes a group name and perhaps the word \"moderated\""}},
        {"a character outside components", renamed("larkspur.old*"),
         {"a:2: error: group name \"larkspur.old*\" has the character \"*\"; a component holds only letters, digits, \"+\", \"-\" and \"_\"",
          "a:4: error: group name \"larkspur.old*\" has the character \"*\"; a component holds only letters, digits, \"+\", \"-\" and \"_\""}},
        {"an empty component", replaced(rmgroup, control, "Control: rmgroup larkspur..old"),
         {"a:2: warning: Newsgroups does not name \"larkspur..old\", the group of the rmgroup",
          "a:4: error: group name \"larkspur..old\" has an empty component"}},
        {"first component example", replaced(rmgroup, control, "Control: rmgroup example.old"),
         {"a:2: warning: Newsgroups does not name \"example.old\", the group of the rmgroup",
          "a:4: error: group name \"example.old\" begins with \"example\", which no group name may"}},
        {"first component to", replaced(rmgroup, control, "Control: rmgroup to.larkspur"),
         {"a:2: warning: Newsgroups does not name \"to.larkspur\", the group of the rmgroup",
          "a:4: error: group name \"to.larkspur\" begins with \"to\", reserved for special purposes"}},
        {"first component control", replaced(rmgroup, control, "Control: rmgroup control.cancel"),
         {"a:2: warning: Newsgroups does not name \"control.cancel\", the group of the rmgroup",
          "a:4: error: group name \"control.cancel\" begins with \"control\", reserved for special purposes"}},
        {"a component all", replaced(rmgroup, "Newsgroups: larkspur.config,", "Newsgroups: larkspur.all,"),
         {"a:2: error: group name \"larkspur.all\" has the component \"all\", reserved for special purposes"}},
        {"a component ctl", replaced(rmgroup, "Newsgroups: larkspur.config,", "Newsgroups: larkspur.ctl.x,"),
         {"a:2: error: group name \"larkspur.ctl.x\" has the component \"ctl\", reserved for special purposes"}},
        {"poster", replaced(rmgroup, "Newsgroups: larkspur.config,", "Newsgroups: poster,"),
         {"a:2: error: \"poster\" is never a group name"}},
        {"junk", replaced(rmgroup, "Newsgroups: larkspur.config,", "Newsgroups: junk,"),
         {"a:2: error: \"junk\" is reserved for servers' own use"}},
        {"an empty name in Newsgroups", replaced(rmgroup, "Newsgroups: larkspur.config,", "Newsgroups: larkspur.config, ,"),
         {"a:2: error: Newsgroups has an empty name between commas"}},
        {"upper-case letters", renamed("larkspur.Old"),
         {"a:2: warning: group name \"larkspur.Old\" has upper-case letters",
          "a:4: warning: group name \"larkspur.Old\" has upper-case letters"}},
        {"an all-digit component, and components beginning with _ + -",
         replaced(rmgroup, "Newsgroups: larkspur.config,", "Newsgroups: larkspur.2026._x.+y.-z,"),
         {"a:2: warning: group name \"larkspur.2026._x.+y.-z\" has the all-digit component \"2026\"",
          "a:2: warning: group name \"larkspur.2026._x.+y.-z\" has the component \"_x\", beginning with \"_\" (reserved)",
          "a:2: warning: group name \"larkspur.2026._x.+y.-z\" has the component \"+y\", beginning with \"+\" (for private use)",
          "a:2: warning: group name \"larkspur.2026._x.+y.-z\" has the component \"-z\", beginning with \"-\" (for private use)"}},
        {"rmgroup: Newsgroups without the group", replaced(rmgroup, "Newsgroups: larkspur.config,larkspur.old", "Newsgroups: larkspur.config"),
         {"a:2: warning: Newsgroups does not name \"larkspur.old\", the group of the rmgroup"}},
    });
}

TEST(CheckArticle, NewgroupBody) {
    const std::string line = "larkspur.gardens.alpine\tAlpine plants and rock gardens.\n";
    // Moderated by the Control header alone, so it is a faulty article in itself and serves as one
    // row. Two other rows add "(Moderated)" to its last line to test where the word may stand.
    const std::string moderated =
        replaced(newgroup, "Control: newgroup larkspur.gardens.alpine\n", "Control: newgroup larkspur.gardens.alpine moderated\n");
    expect_rows({
        {"no tag", replaced(newgroup, "For your newsgroups file:\n", "For your newsgroups file\n"),
         {"a:5: error: the body has no line \"For your newsgroups file:\" followed by the group's newsgroups line"}},
        {"no newsgroups line after the tag", replaced(newgroup, line, "\n"),
         {"a:13: error: no newsgroups line after \"For your newsgroups file:\""}},
        {"spaces instead of a tab", replaced(newgroup, "alpine\tAlpine", "alpine   Alpine"),
         {"a:14: error: newsgroups line for \"larkspur.gardens.alpine\" separates the name from the description with spaces; a tab is needed"}},
        {"no description", replaced(newgroup, line, "larkspur.gardens.alpine\t\n"),
         {"a:14: error: newsgroups line for \"larkspur.gardens.alpine\" has no description"}},
        {"another group's line", replaced(newgroup, line, "larkspur.gardens\tGardens.\n"),
         {"a:14: error: the newsgroups line names \"larkspur.gardens\", not \"larkspur.gardens.alpine\" of the Control header"}},
        {"moderated by the flag, not by the line", moderated,
         {"a:14: error: the Control header says moderated, but the newsgroups line does not end with \" (Moderated)\""}},
        {"moderated by the line, not by the flag", replaced(newgroup, "gardens.\n", "gardens. (Moderated)\n"),
         {"a:14: error: the newsgroups line ends with \" (Moderated)\", but the Control header has no \"moderated\""}},
        {"(Moderated) inside the description", replaced(moderated, "gardens.\n", "(Moderated) gardens. (Moderated)\n"),
         {"a:14: error: the description of \"larkspur.gardens.alpine\" has \"(Moderated)\" inside it; it may only end the line, after one space"}},
        {"(Moderated) without the space", replaced(moderated, "gardens.\n", "gardens.(Moderated)\n"),
         {"a:14: error: the description of \"larkspur.gardens.alpine\" has \"(Moderated)\" inside it; it may only end the line, after one space",
          "a:14: error: the Control header says moderated, but the newsgroups line does not end with \" (Moderated)\""}},
        {"Newsgroups without the group", replaced(newgroup, "Newsgroups: larkspur.gardens.alpine", "Newsgroups: larkspur.config"),
         {"a:3: warning: Newsgroups does not name \"larkspur.gardens.alpine\", the group of the newgroup"}},
        {"a MIME body", replaced(newgroup, "Sender:", "Content-Type: multipart/mixed; boundary=x\nSender:"),
         {"a:9: warning: the body is MIME; its application/news-groupinfo part is not checked"}},
    });
}

TEST(CheckArticle, CheckgroupsScopeSerialAndList) {
    // The Control line without its newline. Subject repeats the same words one line above, so a
    // row must start its search with "Control:" or end it with "\nApproved", the header after
    // Control. A search for "#2026121601" by itself would change Subject and leave Control as it
    // was.
    const std::string control = "Control: checkgroups larkspur !larkspur.private #2026121601";
    // A scope word that is refused leaves no scope to match, so all four groups are reported as
    // outside it, besides the error for the word. The scope is matched by components and not by
    // letters: "larkspurs.config" begins with "larkspur" but lies outside. A misplaced serial is
    // one error, without the warning for a missing one. The name with \x01 and a UTF-8 letter has
    // several bytes that are not allowed, but the message is about the first. In searches, the tab
    // after "larkspur.config" keeps them from matching the Newsgroups header.
    expect_rows({
        {"a scope word that is no hierarchy name", replaced(checkgroups, control, "Control: checkgroups larkspur.* #1"),
         {"a:4: error: scope word \"larkspur.*\" has the character \"*\"; a component holds only letters, digits, \"+\", \"-\" and \"_\"",
          "a:10: error: \"larkspur.config\" lies outside the scope of the Control header",
          "a:11: error: \"larkspur.gardens.alpine\" lies outside the scope of the Control header",
          "a:12: error: \"larkspur.gardens.herbs\" lies outside the scope of the Control header",
          "a:13: error: \"larkspur.private.club\" lies outside the scope of the Control header"}},
        {"a serial that is not digits", replaced(checkgroups, "#2026121601\nApproved", "#2026-12\nApproved"),
         {"a:4: error: the serial \"#2026-12\" is not \"#\" and digits"}},
        {"a serial before the scope", replaced(checkgroups, control, "Control: checkgroups #1 larkspur"),
         {"a:4: error: the serial \"#1\" is not the last word of the Control header"}},
        {"no serial", replaced(checkgroups, " #2026121601\nApproved", "\nApproved"),
         {"a:4: warning: no serial (\"#\" and digits) after the scope; servers refuse a later list with a smaller serial or none"}},
        {"a group outside the scope", replaced(checkgroups, "larkspur.config\t", "larkspurs.config\t"),
         {"a:10: error: \"larkspurs.config\" lies outside the scope of the Control header"}},
        {"a group twice", checkgroups + "larkspur.config\tAgain.\n",
         {"a:14: error: \"larkspur.config\" is listed twice, first on line 10"}},
        {"an empty line", checkgroups + "\n", {"a:14: error: empty line in the list of groups"}},
        {"a line that is no newsgroups line", replaced(checkgroups, "larkspur.config\tThe", "larkspur.config The"),
         {"a:10: error: newsgroups line for \"larkspur.config\" separates the name from the description with spaces; a tab is needed"}},
        {"a reserved group", replaced(checkgroups, "larkspur.config\t", "larkspur.all\t"),
         {"a:10: error: group name \"larkspur.all\" has the component \"all\", reserved for special purposes"}},
        // Bytes that are not printable ASCII show as \xNN, in the name and in its quotes.
        {"a control byte and a UTF-8 letter in a name", replaced(checkgroups, "larkspur.config\t", "larkspur.c\x01nfig\xC3\xA9\t"),
         {"a:10: error: group name \"larkspur.c\\x01nfig\\xC3\\xA9\" has the character \"\\x01\"; a component holds only "
          "letters, digits, \"+\", \"-\" and \"_\""}},
        {"a control byte in a description", replaced(checkgroups, "larkspur.config\tThe", "larkspur.config\tThe\x7f"),
         {"a:10: error: the description of \"larkspur.config\" has the control character \\x7F"}},
    });
}

TEST(CheckArticle, Body) {
    // The line end is not counted, neither LF nor CR LF: 998 letters and "\r\n" pass, and 19993
    // letters and "\r\n" are still within what gpg signs. One octet over that limit gives the
    // error in place of the warning about 998, not both. The length 13 given for the NUL row is
    // "Please", the NUL and "remove", 6 + 1 + 6.
    expect_rows({
        {"a bare CR", replaced(rmgroup, "Please remove", "Please\rremove"),
         {"a:10: error: line 10, in the body, has a carriage return that does not end the line"}},
        {"a bare CR in a header that is not signed", replaced(rmgroup, "Approved: control", "Approved: \rcontrol"),
         {"a:5: error: header Approved at line 5 has a carriage return that does not end the line"}},
        {"a NUL", replaced(rmgroup, "Please remove", std::string("Please\0remove", 13)), {"a:10: error: NUL byte"}},
        {"a body line over 998 octets", rmgroup + std::string(999, 'x') + "\n",
         {"a:11: warning: body line of 999 octets, over 998"}},
        {"a body line of 998 octets", rmgroup + std::string(998, 'x') + "\r\n", {}},
        {"a body line longer than gpg signs", rmgroup + std::string(19994, 'x') + "\n",
         {"a:11: error: body line of 19994 octets: gpg cannot sign a line longer than 19993 in a text signature"}},
        {"the longest body line gpg signs", rmgroup + std::string(19993, 'x') + "\r\n",
         {"a:11: warning: body line of 19993 octets, over 998"}},
    });
}

// Bytes that are not UTF-8 leave the reader to guess the character set: a
// warning in a header, and in a body whose Content-Type names no charset.
TEST(CheckArticle, BytesThatAreNotUtf8) {
    // In UTF-8, \xE9 opens a sequence of three bytes, but a space follows it here, so the text is
    // not valid. A hex escape in C++ takes in all the hex digits after it, so what follows one in
    // these strings must not be a digit or a letter from a to f.
    const std::string latin1 = "Caf\xE9 owners.";
    // Ends with "Sender:" because it replaces that word: the two MIME lines go in before the
    // Sender header and the header stays whole. The body then starts two lines further down.
    const std::string mime = "MIME-Version: 1.0\nContent-Type: text/plain; charset=ISO-8859-1\nSender:";
    const std::string header_warning = "warning: the header holds bytes that are not UTF-8; readers may show other characters";
    const std::string body_warning = "warning: the body holds bytes that are not UTF-8, and no Content-Type names its "
                                     "charset; readers may show other characters";
    expect_rows({
        {"UTF-8 in the body", replaced(newgroup, "Alpine plants", "Caf\xC3\xA9 plants"), {}},
        {"Latin-1 in a description", replaced(newgroup, "Alpine plants and rock gardens.", latin1), {"a:14: " + body_warning}},
        {"Latin-1 in the body, its charset named", replaced(replaced(newgroup, "Alpine plants and rock gardens.", latin1),
                                                             "Sender:", mime),
         {}},
        {"Latin-1 in two body lines: the first is shown", replaced(rmgroup, "Please remove", "Caf\xE9\n\xE9"),
         {"a:10: " + body_warning}},
        {"a UTF-8 sequence cut short", replaced(rmgroup, "Please remove", "Caf\xC3"), {"a:10: " + body_warning}},
        {"an overlong form", replaced(rmgroup, "Please remove", "\xC0\xAF"), {"a:10: " + body_warning}},
        {"a surrogate", replaced(rmgroup, "Please remove", "\xED\xA0\x80"), {"a:10: " + body_warning}},
        {"Latin-1 in an unsigned header", replaced(rmgroup, "Sender:", "Organization: Caf\xE9\nSender:"),
         {"a:8: " + header_warning}},
        {"UTF-8 in a header", replaced(rmgroup, "Sender:", "Organization: Caf\xC3\xA9\nSender:"), {}},
    });
    // Such bytes must not count as an error. has_error takes a vector, so each finding is wrapped
    // in one of its own and a failure can show its text. The article is a temporary that may be
    // gone before the loop body runs; this works because a finding owns its text as a std::string.
    for (const finding& f : check_article(replaced(rmgroup, "Please remove", "Caf\xE9"), now))
        EXPECT_FALSE(has_error({f})) << f.text;
}

// The Date against the clock: news servers refuse an article from more than
// a day ahead, and drop one older than their history (INN: 10 days).
TEST(CheckArticle, DateAgainstTheClock) {
    using namespace std::chrono;
    // This is `now` as the messages print it, so the two must be changed together.
    const std::string clock = " (the clock says Wed, 16 Dec 2026 12:00:00 +0000)";
    const std::string ahead = "a:7: error: the Date is more than 24 hours ahead of the clock" + clock +
                              "; news servers refuse an article from the future";
    const std::string old = "a:7: error: the Date is more than 10 days old" + clock +
                            "; news servers drop an article older than their history keeps (INN: 10 days)";
    // The one message of the three that is a warning: an article between 3 and 10 days old is
    // still taken by servers with the longer history.
    const std::string aging = "a:7: warning: the Date is more than 3 days old" + clock +
                              "; news servers that keep a shorter history than INN's 10 days drop it";
    const std::string date = "Date: 16 Dec 2026 12:00 GMT";
    // Hides the `row` of the namespace inside this test; it holds a Date line to put in place of
    // the article's own, not a whole article.
    struct row {
        const char* what;
        std::string date;
        std::vector<std::string> lines;
    };
    // The limits themselves are still within what is allowed: exactly 24 hours ahead and exactly 3
    // days old give nothing, and exactly 10 days old gives the warning and not yet the error. A
    // second past each limit changes the result. The zone is applied before comparing: 12:00:00
    // -0001 is 12:01 in UTC, a minute too far ahead, while 12:30:00 +0100 is 11:30 and half an
    // hour inside the limit.
    const row rows[] = {
        {"now", "Date: 16 Dec 2026 12:00 GMT", {}},
        {"24 hours ahead", "Date: Thu, 17 Dec 2026 12:00:00 +0000", {}},
        {"a second more", "Date: Thu, 17 Dec 2026 12:00:01 +0000", {ahead}},
        {"ahead by its zone", "Date: Thu, 17 Dec 2026 12:00:00 -0001", {ahead}},
        {"behind by its zone", "Date: Thu, 17 Dec 2026 12:30:00 +0100", {}},
        {"2035", "Date: 1 Jan 2035 00:00:00 +0000", {ahead}},
        {"3 days old", "Date: 13 Dec 2026 12:00:00 +0000", {}},
        {"older than 3 days", "Date: 13 Dec 2026 11:59:59 +0000", {aging}},
        {"10 days old", "Date: 6 Dec 2026 12:00:00 +0000", {aging}},
        {"older than 10 days", "Date: 6 Dec 2026 11:59:59 +0000", {old}},
        {"2018", "Date: Mon, 17 Dec 2018 12:00:00 +0000", {old}},
    };
    // The check after this loop moves the clock and not the Date. It counts the findings instead
    // of comparing them, because the message would name the later clock and not match `old`.
    for (const row& r : rows) EXPECT_EQ(printed(replaced(rmgroup, date, r.date)), r.lines) << r.what;
    // The same article a year on.
    EXPECT_EQ(printed(rmgroup, now + days(365)).size(), 1u);
}

TEST(CheckArticle, SignedControlAndGeneralArticles) {
    const std::string signature = "X-Info:\tftp://ftp.tessaridon.org/pub/tessaridon/README.html\n"
                                  "X-PGP-Sig: GnuPG-v2 Subject,Control,Message-ID,Date,From,Sender,Approved\n"
                                  "\tiHUEARYIAB0WIQ\n\t=9xGl\n";
    const std::string signed_rmgroup = replaced(rmgroup, "Sender:", signature + "Sender:");
    // Has no Path, Sender, Approved or Control, and must still pass as a general article.
    const std::string article = "From: a@larkspur.test\nNewsgroups: larkspur.config\nSubject: hello\n"
                                "Message-ID: <a.1@larkspur.test>\nDate: 16 Dec 2026 12:00 GMT\n\nHello.\n";
    struct kind_row {
        const char* what;
        std::string article;
        article_kind kind;
        std::vector<std::string> lines;
    };
    const kind_row rows[] = {
        {"signed, as quillmar writes it", signed_rmgroup, article_kind::signed_control, {}},
        {"signed, before signing", signed_rmgroup, article_kind::control_to_sign,
         {"a:9: note: the article is signed (X-PGP-Sig); quillmar does not sign it again"}},
        {"not signed", rmgroup, article_kind::signed_control,
         {"a:1: error: no X-PGP-Sig header: the control article is not signed"}},
        {"an X-Info of another form", replaced(signed_rmgroup, "X-Info:\t", "X-Info:"),
         article_kind::signed_control, {"a:8: error: no space after the colon of X-Info"}},
        {"the rules of control articles still hold", replaced(signed_rmgroup, "Approved: control@larkspur.test\n", ""),
         article_kind::signed_control,
         {"a:4: error: no Approved header; servers do not honour a rmgroup without it"}},
        {"a general article: no Sender, Approved or Control needed", article, article_kind::general, {}},
        {"a general article may be signed", replaced(article, "Date:", signature + "Date:"), article_kind::general,
         {}},
        {"a folded signed header, before signing",
         replaced(newgroup, "Sender: control@larkspur.test\n", "Sender: control@larkspur.test\n (Larkspur)\n"),
         article_kind::control_to_sign, {"a:9: error: signed header Sender is folded; write it on one line"}},
        {"a folded signed header, as signed", replaced(signed_rmgroup, "Subject: cmsg ", "Subject: cmsg\n "),
         article_kind::signed_control, {"a:3: error: signed header Subject is folded; write it on one line"}},
        {"a general article may fold its Subject", replaced(article, "Subject: hello\n", "Subject: hello\n again\n"),
         article_kind::general, {}},
        {"a general article keeps the general rules",
         replaced(replaced(article, "Subject: hello\n", ""), "<a.1@larkspur.test>", "a.1"), article_kind::general,
         {"a:1: error: no Subject header", "a:3: error: the Message-ID is not enclosed in \"<\" and \">\""}},
    };
    for (const kind_row& r : rows) {
        std::vector<std::string> lines;
        // The same steps as in printed, which has no parameter for the kind.
        for (const finding& f : check_article(r.article, now, r.kind)) lines.push_back(finding_line("a", f));
        EXPECT_EQ(lines, r.lines) << r.what;
    }
}

}  // namespace
}  // namespace quillmar::control
