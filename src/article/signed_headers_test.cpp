/*
 * Checks which header lines are picked for signing, the failure text when some are missing, and
 * the head of the signing input. Articles are made from literal text by split, so the expectations
 * also rest on how split_article divides headers from body. The folding and near-miss tests call
 * find_signed_headers directly, because pick_signed_headers returns a failure instead of a set
 * when a name is missing.
 */
#include "article/signed_headers.h"

#include <gtest/gtest.h>

#include "article/read_article.h"
#include "common/messages.h"

namespace quillmar {
namespace {

// Holds one line for each signed name, in signing order, without the empty line that ends a header
// block, so that rows can put lines before or after it.
const std::string six =
    "Subject: s\nControl: c\nMessage-ID: <m@x>\nDate: d\nFrom: f\nSender: se\n";

article split(const std::string& text) {
    article a;
    a.text = text;
    // split_article works on a.text, so the text has to be set first.
    split_article(a);
    return a;
}

TEST(SignedHeaders, HeaderNameIsTheTextBeforeTheFirstColonAfterANonColon) {
    struct row {
        std::string_view line, name;
    };
    // Where no colon ends the name, the line feed stays in it: in ":::\n" the first byte that is
    // not a colon is the line feed, and no colon follows.
    const row rows[] = {
        {"Subject: x\n", "Subject"},
        {"Subject : x\n", "Subject "},
        {":Subject: x\n", ":Subject"},
        {"::Date::x\n", "::Date"},
        {"No colon here\n", "No colon here\n"},
        {":::\n", ":::\n"},
        {"Date:\n", "Date"},
    };
    for (const row& c : rows) EXPECT_EQ(header_name(c.line), c.name) << c.line;
}

TEST(SignedHeaders, PickCountsMissingNamesExactly) {
    struct row {
        const char* what;
        std::string text;
        std::size_t missing;
    };
    // "Message-Id" leaves one name missing, and ":Subject" leaves all six, as the leading colon is
    // part of the name. Two Date lines fill a single entry, so 6 - 1 = 5 are missing.
    const row rows[] = {
        {"all six among others", "Newsgroups: n\n" + six + "Approved: a\n\n", 0},
        {"lowercase d", "Subject: s\nControl: c\nMessage-Id: <m@x>\nDate: d\nFrom: f\nSender: se\n\n", 1},
        {"no headers", "\nbody\n", 6},
        {"lowercase name", "subject: s\n\n", 6},
        {"colon first", ":Subject: s\n\n", 6},
        {"one name twice counts once", "Date: 1\nDate: 2\n\n", 5},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        signed_header_set set = make_signed_header_set();
        article a = split(c.text);
        find_signed_headers(a, set);
        EXPECT_EQ(set.missing(), c.missing);
        const result<signed_header_set> picked = pick_signed_headers(a);
        ASSERT_EQ(picked.ok(), c.missing == 0);
        if (!picked) {
            EXPECT_EQ(picked.error().line,
                      messages::fill(messages::headers_not_found, {std::to_string(c.missing)}));
        }
    }
}

TEST(SignedHeaders, PickedSetHoldsTheLastLineOfEachNameAndItsPlace) {
    // Places count from 0 over all header lines: "Date: 1" is 0, the six lines take 1 to 6, "Path:
    // p" is 7 and the last Date is 8.
    const result<signed_header_set> picked = pick_signed_headers(split("Date: 1\n" + six + "Path: p\nDate: 2\n\nbody\n"));
    ASSERT_TRUE(picked.ok());
    ASSERT_EQ(picked->names(),
              (std::vector<std::string>{"Subject", "Control", "Message-ID", "Date", "From", "Sender"}));
    EXPECT_EQ(picked->entries[3].line, "Date: 2\n");
    EXPECT_EQ(picked->entries[3].place, 8u);
    EXPECT_EQ(picked->entries[0].line, "Subject: s\n");
    EXPECT_EQ(picked->entries[0].place, 1u);
    EXPECT_EQ(picked->missing(), 0u);
}

TEST(SignedHeaders, MissingHeadersCauseNamesThemAndWhatLooksMeantForThem) {
    struct row {
        const char* what;
        std::string text;
        std::string line, cause;
    };
    const std::string rule =
        "(names are matched exactly, letter case included, with the colon right after the name";
    const std::string all_six = "not found: Subject, Control, Message-ID, Date, From, Sender " + rule;
    // In the second row "subject\t" and "Subject " are both listed, since they differ as text, and
    // the tab is shown as ^I. In the third, everything up to the first line feed is one header
    // line named Path, so all six names are missing and there is no near miss to list.
    const row rows[] = {
        {"one misspelt", "Subject: s\nControl: c\nMessage-Id: <m@x>\nDate: d\nFrom: f\nSender: se\n\n",
         "1 header(s) not found.", "not found: Message-ID " + rule + "; the article has \"Message-Id:\")"},
        {"all missing, blanks before a colon shown", "subject\t: s\nDATE: d\nSubject : t\n\n",
         "6 header(s) not found.",
         all_six + "; the article has \"subject^I:\" and \"DATE:\" and \"Subject :\")"},
        {"lines ending in a carriage return alone", "Path: p\rSubject: s\rControl: c\r\n\nbody\n",
         "6 header(s) not found.",
         all_six + "; the article's lines end in a carriage return alone (CR), which quillmar does not "
                   "read as a line end: save it with LF or CR LF line ends)"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const result<signed_header_set> picked = pick_signed_headers(split(c.text));
        ASSERT_FALSE(picked.ok());
        EXPECT_EQ(picked.error().line, c.line);
        EXPECT_EQ(picked.error().cause, c.cause);
    }
}

TEST(SignedHeaders, SigningInputHasTheSixLinesInFixedOrderThenAnEmptyLine) {
    // Of the three line feeds after "Subject: s", the first ends that line, the second ends the
    // header block and the third already belongs to the body. The head therefore ends with an
    // empty line of its own, and the body keeps its own too.
    article a = split("Sender: se\nPath: p\nDate: old\nFrom: f\nDate: new\nMessage-ID: <m@x>\n"
                      "Control: c\nSubject: s\n\n\nbody\n");
    const result<signed_header_set> set = pick_signed_headers(a);
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(signing_input_head(*set),
              "X-Signed-Headers: Subject,Control,Message-ID,Date,From,Sender\n"
              "Subject: s\nControl: c\nMessage-ID: <m@x>\nDate: new\nFrom: f\nSender: se\n\n");
    EXPECT_EQ(a.body(), "\nbody\n");
}

TEST(SignedHeaders, FoldedSignedHeaderIsTheFirstInSigningOrder) {
    struct row {
        const char* what;
        std::string text;
        std::optional<std::string> folded;
    };
    // The first two lines of `six` are 11 bytes each, so six.substr(22) starts at Message-ID and
    // lets the row supply its own folded Control. Rows may leave signed names out, because entries
    // without a line are skipped.
    const row rows[] = {
        {"none folded", six + "\nbody\n", std::nullopt},
        {"tab continuation", "Subject: s\nControl: c\n\tmore\n" + six.substr(22) + "\n", "Control"},
        {"space continuation of the last line", six + " more\n\n", "Sender"},
        {"several folded: signing order, not article order", "Sender: se\n xx\nDate: d\n\tyy\n\n", "Date"},
        {"an earlier line of the name folded, the found one not", "Date: a\n\tbb\nDate: c\n\n",
         std::nullopt},
        {"an unsigned header folded", "Path: p\n\tq\n" + six + "\n", std::nullopt},
        {"a short line with text ends the block and continues", six + " x\nbody\n", "Sender"},
        {"a short blank line ends the block only", six + " \nbody\n", std::nullopt},
        {"CR LF lines", "Subject: s\r\n\tt\r\n\r\n", "Subject"},
        {"a blank line ends the block", six + "\n\tbody\n", std::nullopt},
        {"no line ends the block", six, std::nullopt},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        signed_header_set set = make_signed_header_set();
        article a = split(c.text);
        find_signed_headers(a, set);
        EXPECT_EQ(folded_signed_header(a, set), c.folded);
    }
}

TEST(SignedHeaders, HeaderPresenceIgnoresLetterCaseButNotTheName) {
    article a = split("Path: p\nx-pgp-SIG: 1 Subject\n\n X-PGP-Sig: in the body\n");
    EXPECT_TRUE(has_header(a, "X-PGP-Sig"));
    EXPECT_TRUE(has_header(a, "path"));
    EXPECT_FALSE(has_header(a, "X-PGP"));
    // Blanks before the colon are part of the name here, unlike in near_misses, and a line after
    // the empty line is body text.
    EXPECT_FALSE(has_header(split("X-PGP-Sig : 1\n\n"), "X-PGP-Sig"));
    EXPECT_FALSE(has_header(split("\nX-PGP-Sig: 1\n"), "X-PGP-Sig"));
}

TEST(SignedHeaders, NearMissesDifferInLetterCaseOrBlanksBeforeTheColon) {
    signed_header_set set = make_signed_header_set();
    // Message-Id stands twice but is expected once, and DATE keeps its tab. Senders differs in
    // length, and "From x" has no colon, so the whole line is its name.
    article a = split("Subject: s\nsubject: t\nMessage-Id: m\nDATE\t: d\nMessage-Id: n\nSenders: x\n"
                      "From x\n\n");
    find_signed_headers(a, set);
    // Subject was found, so its other spelling is no near miss.
    EXPECT_EQ(near_misses(a, set), (std::vector<std::string>{"Message-Id", "DATE\t"}));
}

}  // namespace
}  // namespace quillmar
