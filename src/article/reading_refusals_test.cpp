#include "article/reading_refusals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmar {
namespace {

// The messages spell a name as it stands here, so a line "CONTROL: ..." is reported as Control. A
// name the article lacks gives no refusal: a row with Subject alone can expect an empty list.
const std::vector<std::string> six = {"Subject", "Control", "Message-ID", "Date", "From", "Sender"};

const std::string good_head =
    "Path: not-for-mail\n"
    "From: Admin <admin@example.org>\n"
    "Subject: cmsg newgroup example.test\n"
    "Control: newgroup example.test\n"
    "Message-ID: <1@example.org>\n"
    "Date: Wed, 16 Dec 2026 12:00:00 +0000\n"
    "Sender: admin@example.org\n";

// The refusals as "line: message".
std::vector<std::string> refusals_of(const std::string& text) {
    std::vector<std::string> found;
    // The refusals own their strings, so they stay valid once the reading, a temporary, is gone.
    for (const reading_refusal& r : signing_refusals(text, read_as_server(text), six))
        found.push_back(std::to_string(r.line) + ": " + r.message);
    return found;
}

TEST(ReadingRefusals, ListsEveryPlaceWhereServersReadOtherwise) {
    struct row {
        const char* what;
        std::string text;
        std::vector<std::string> refusals;
    };
    const row rows[] = {
        {"a good article", good_head + "\nbody\n", {}},
        {"a good article with CR LF line ends", "Subject: a\r\nControl: b\r\n\r\nbody\r\n", {}},
        {"signed name twice", good_head + "Control: rmgroup example.test\n\nbody\n",
         {"4: signed header Control appears more than once, at lines 4 and 8"}},
        {"identical lines twice", good_head + "Date: Wed, 16 Dec 2026 12:00:00 +0000\n\n",
         {"6: signed header Date appears more than once, at lines 6 and 8"}},
        {"letter-case twin before the signed line", "CONTROL: rmgroup x\n" + good_head + "\n",
         {"1: signed header Control appears more than once, at lines 1 and 5",
          "1: signed header Control at line 1 is written CONTROL"}},
        {"blanks before the colon", good_head + "Subject : x\n\n",
         {"3: signed header Subject appears more than once, at lines 3 and 8",
          "8: signed header Subject at line 8 has blanks before its colon"}},
        {"three times", "Date: a\nDate: a\nDATE: a\n\n",
         {"1: signed header Date appears more than once, at lines 1, 2 and 3",
          "3: signed header Date at line 3 is written DATE"}},
        {"two spaces", "Subject:  two\n\n", {"1: signed header Subject at line 1 has more than one blank after its colon"}},
        {"space and tab", "Subject: \tx\n\n", {"1: signed header Subject at line 1 has more than one blank after its colon"}},
        {"no space", "Path: p\nSubject:none\n\n", {"2: signed header Subject at line 2 has no space after its colon"}},
        {"a tab", "Subject:\tx\n\n", {"1: signed header Subject at line 1 has a tab after its colon"}},
        {"empty value", "Subject:\n\n", {"1: signed header Subject at line 1 has an empty value"}},
        {"blank value", "Subject:  \n\n", {"1: signed header Subject at line 1 has an empty value"}},
        {"trailing blank", "Subject: x \n\n", {"1: signed header Subject at line 1 has a blank at the end of its value"}},
        {"trailing tab before CR LF", "Subject: x\t\r\n\r\n",
         {"1: signed header Subject at line 1 has a blank at the end of its value"}},
        {"an unsigned header is not checked", "X-Other:  x \nSubject: x\n\n", {}},
        {"lone CR in a signed header", "Path: p\nSubject: a\rb\n\n",
         {"2: signed header Subject at line 2 has a carriage return that does not end the line"}},
        {"CR before CR LF", "Subject: a\r\r\n\r\n",
         {"1: signed header Subject at line 1 has a carriage return that does not end the line"}},
        {"lone CR in an unsigned header", "X-A: a\rb\nSubject: a\n\nbody\n",
         {"1: header X-A at line 1 has a carriage return that does not end the line"}},
        {"lone CR that would start an unsigned Control", "Organization: x\rControl: rmgroup y\nSubject: a\n\n",
         {"1: header Organization at line 1 has a carriage return that does not end the line"}},
        {"lone CR on a continuation line", "X-A: a\n b\rc\nSubject: a\n\n",
         {"2: header X-A at line 2 has a carriage return that does not end the line"}},
        {"NUL in a name", "Path: p\nControl" + std::string(1, '\0') + ": rmgroup y\nSubject: a\n\n",
         {"2: header Control at line 2 has a NUL byte"}},
        {"NUL in a signed header", "Subject: a" + std::string(1, '\0') + "b\n\n",
         {"1: header Subject at line 1 has a NUL byte"}},
        {"NUL in a line without a colon", std::string("\0xyz\nSubject: a\n\n", 15),
         {"1: header (no name) at line 1 has a NUL byte"}},
        // A Control value that a splitter at any white space reads as other words, and
        // names that software ending a name at any white space reads as Control.
        {"form feed in Control", "Subject: a\nControl: rmgroup\flarkspur.gardens\n\n",
         {"2: header Control at line 2 holds \\x0C, which is neither printable ASCII nor a tab"}},
        {"vertical tab in Control", "Subject: a\nControl: rmgroup\vlarkspur.gardens\n\n",
         {"2: header Control at line 2 holds \\x0B, which is neither printable ASCII nor a tab"}},
        {"no-break space in Control", "Subject: a\nControl: rmgroup\xC2\xA0larkspur.gardens\n\n",
         {"2: header Control at line 2 holds \\xC2, which is neither printable ASCII nor a tab"}},
        {"C1 byte in an unsigned Control's twin", "Subject: a\nControl: newgroup x\nCONTROL : rmgroup\x85y\n\n",
         {"2: signed header Control appears more than once, at lines 2 and 3",
          "3: header Control at line 3 holds \\x85, which is neither printable ASCII nor a tab",
          "3: signed header Control at line 3 has blanks before its colon"}},
        {"tabs and blanks in Control are words apart", "Subject: a\nControl: rmgroup\t larkspur.gardens\n\n", {}},
        {"a second Control<FF>", "Subject: a\nControl: newgroup x\nControl\f: rmgroup y\n\n",
         {"3: header Control\\x0C at line 3 has a name that is not printable ASCII"}},
        {"a second Control<VT>", "Subject: a\nControl: newgroup x\nControl\v: rmgroup y\n\n",
         {"3: header Control\\x0B at line 3 has a name that is not printable ASCII"}},
        {"a second <FF>Control", "Subject: a\nControl: newgroup x\n\fControl: rmgroup y\n\n",
         {"3: header \\x0CControl at line 3 has a name that is not printable ASCII"}},
        {"a no-break space before the colon", "Subject: a\nControl: newgroup x\nControl\xC2\xA0: rmgroup y\n\n",
         {"3: header Control\\xC2\\xA0 at line 3 has a name that is not printable ASCII"}},
        {"a blank inside a name", "X Y: a\nSubject: a\n\n",
         {"1: header X Y at line 1 has a name that is not printable ASCII"}},
        {"a name in another script", "Th\xC3\xA8me: a\nSubject: a\n\n",
         {"1: header Th\\xC3\\xA8me at line 1 has a name that is not printable ASCII"}},
        {"a backslash is shown as one", "X\\\x7F: a\nSubject: a\n\n",
         {"1: header X\\\\\\x7F at line 1 has a name that is not printable ASCII"}},
        {"blanks before the colon are read as before", "X-A \t: a\nSubject: a\n\n", {}},
        {"Newsgroups twice", "Newsgroups: a\nSubject: a\nnewsgroups : b\n\n",
         {"1: header Newsgroups appears more than once, at lines 1 and 3"}},
        {"Approved twice", "Approved: a\nApproved: a\n\n", {"1: header Approved appears more than once, at lines 1 and 2"}},
        {"other unsigned headers may repeat here", "Path: a\nPath: b\nX-A: c\nx-a: d\n\n", {}},
        {"lone CR in the body", "Subject: a\n\nline 3\nli\rne 4\n",
         {"4: line 4, in the body, has a carriage return that does not end the line"}},
        {"CR-only body", "Subject: a\n\nl1\rl2\rl3\r",
         {"3: line 3, in the body, has a carriage return that does not end the line"}},
        {"CR at the very end", "Subject: a\n\nl1\r", {"3: line 3, in the body, has a carriage return that does not end the line"}},
        {"two characters end quillmar's headers", "Subject: a\nab\nbody\n",
         {"2: line 2 ends the headers but is not empty"}},
        {"one blank ends quillmar's headers and continues the field for servers",
         "Subject: a\n \n\nbody\n",
         {"2: line 2 ends the headers but is not empty",
          "1: signed header Subject at line 1 has a blank at the end of its value"}},
        {"CR CR LF ends quillmar's headers", "Subject: a\n\r\r\n\nbody\n",
         {"2: line 2 ends the headers but is not empty",
          "2: header (no name) at line 2 has a carriage return that does not end the line"}},
        {"the header block's end comes first", "Date: a\nDate: a\nx:\nbody\n",
         {"3: line 3 ends the headers but is not empty",
          "1: signed header Date appears more than once, at lines 1 and 2"}},
        {"four characters are a header for both", "Subject: a\nabc\n\nbody\n", {}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusals_of(c.text), c.refusals);
    }
}

TEST(ReadingRefusals, EachRefusalCarriesItsFix) {
    const std::string text = "Subject: a\nSubject: a\nDate:  x\nFrom: a\rb\nab\nbody\r\r\n";
    const std::vector<reading_refusal> found = signing_refusals(text, read_as_server(text), six);
    // Stops the test here on another count, since the elements are indexed below.
    ASSERT_EQ(found.size(), 5u);
    for (const reading_refusal& r : found) EXPECT_FALSE(r.fix.empty()) << r.message;
    EXPECT_EQ(found[0].message, "line 5 ends the headers but is not empty");
    EXPECT_NE(found[1].fix.find("keep one Subject header"), std::string::npos);
}

TEST(ReadingRefusals, DuplicatesForAnyNames) {
    const std::string text = "X-Mine: a\nx-mine: b\nSubject: c\n\n";
    // Subject is there once and gives nothing. X-Mine is matched without letter case, and the
    // message takes its spelling from this list.
    const std::vector<reading_refusal> found =
        duplicate_signed_headers(read_as_server(text), {"Subject", "X-Mine"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].line, 1u);
    EXPECT_EQ(found[0].message, "signed header X-Mine appears more than once, at lines 1 and 2");
}

TEST(ReadingRefusals, SigningInputMustBeWhatServersRebuild) {
    const std::string article = "Subject: a\nControl: b\n\nbody\n";
    // The reading may be a temporary, because its views point into `article`, not into the reading
    // itself.
    const rebuilt_text rebuilt = rebuild_signed_text(read_as_server(article), {"Subject", "Control"});
    // Line ends are mixed on purpose: CR LF and a bare line feed must count as the same.
    const std::string same = "X-Signed-Headers: Subject,Control\r\nSubject: a\nControl: b\n\n";
    EXPECT_EQ(signing_input_mismatch(same, "body\r\n", rebuilt), std::nullopt);

    struct row {
        std::string head, body;
        std::size_t line;
    } rows[] = {
        {"X-Signed-Headers: Subject,Control\nSubject: a\nControl:  b\n\n", "body\n", 3},
        {same, "body", 5},
        {same, "body\n\n", 6},
        {same, "bodY\n", 5},
        {same, "body\r\r\n", 5},
        {"X-Signed-Headers: Subject,Control\nSubject: a\n\n", "Control: b\n\nbody\n", 3},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.head + c.body);
        const std::optional<reading_refusal> differs = signing_input_mismatch(c.head, c.body, rebuilt);
        ASSERT_TRUE(differs);
        EXPECT_EQ(differs->line, c.line);
        EXPECT_EQ(differs->message, "line " + std::to_string(c.line) +
                                        " of the text to be signed differs from what news servers "
                                        "rebuild from the article");
    }

    // The article has no Date, so the rebuilding stops there and leaves the head empty. The
    // message must name the header instead of a differing line.
    const std::optional<reading_refusal> missing =
        signing_input_mismatch(same, "body\n", rebuild_signed_text(read_as_server(article), {"Subject", "Date"}));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message, "signed header Date is not found as news servers read the article");
}

}  // namespace
}  // namespace quillmar
