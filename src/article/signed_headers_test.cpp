#include "article/signed_headers.h"

#include <gtest/gtest.h>

#include "article/read_article.h"

namespace quillmar {
namespace {

const std::string six =
    "Subject: s\nControl: c\nMessage-ID: <m@x>\nDate: d\nFrom: f\nSender: se\n";

article split(const std::string& text) {
    article a;
    a.text = text;
    split_article(a);
    return a;
}

TEST(SignedHeaders, HeaderNameIsTheTextBeforeTheFirstColonAfterANonColon) {
    struct row {
        std::string_view line, name;
    };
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
        int missing;
    };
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
        EXPECT_EQ(pick_signed_headers(a, set), c.missing);
        EXPECT_EQ(set.missing, c.missing);
    }
}

TEST(SignedHeaders, SigningInputHasTheSixLinesInFixedOrderThenAnEmptyLine) {
    signed_header_set set = make_signed_header_set();
    article a = split("Sender: se\nPath: p\nDate: old\nFrom: f\nDate: new\nMessage-ID: <m@x>\n"
                      "Control: c\nSubject: s\n\n\nbody\n");
    ASSERT_EQ(pick_signed_headers(a, set), 0);
    EXPECT_EQ(signing_input_head(set),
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
        pick_signed_headers(a, set);
        EXPECT_EQ(folded_signed_header(a, set), c.folded);
    }
}

TEST(SignedHeaders, HeaderPresenceIgnoresLetterCaseButNotTheName) {
    article a = split("Path: p\nx-pgp-SIG: 1 Subject\n\n X-PGP-Sig: in the body\n");
    EXPECT_TRUE(has_header(a, "X-PGP-Sig"));
    EXPECT_TRUE(has_header(a, "path"));
    EXPECT_FALSE(has_header(a, "X-PGP"));
    EXPECT_FALSE(has_header(split("X-PGP-Sig : 1\n\n"), "X-PGP-Sig"));
    EXPECT_FALSE(has_header(split("\nX-PGP-Sig: 1\n"), "X-PGP-Sig"));
}

TEST(SignedHeaders, NearMissesDifferInLetterCaseOrBlanksBeforeTheColon) {
    signed_header_set set = make_signed_header_set();
    article a = split("Subject: s\nsubject: t\nMessage-Id: m\nDATE\t: d\nMessage-Id: n\nSenders: x\n"
                      "From x\n\n");
    pick_signed_headers(a, set);
    // Subject was found, so its other spelling is no near miss.
    EXPECT_EQ(near_misses(a, set), (std::vector<std::string>{"Message-Id", "DATE\t"}));
}

}  // namespace
}  // namespace quillmar
