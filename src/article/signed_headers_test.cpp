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

}  // namespace
}  // namespace quillmar
