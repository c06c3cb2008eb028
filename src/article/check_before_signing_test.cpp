/*
 * Feeds small articles through splitting, finding the signed headers and reading as a server, then
 * compares the failure's line and cause with the expected ones. Several rows break two rules at
 * once, so they pin the order of the checks as well as their wording. The last two give a separate
 * posted text, because the article itself passes the earlier checks.
 */
#include "article/check_before_signing.h"

#include <gtest/gtest.h>

#include "article/read_article.h"
#include "article/signed_headers.h"

namespace quillmar {
namespace {

// The first line, "Subject: s\n", is 11 bytes long, so six.substr(11) starts at Control and lets a
// row put its own Subject line in front. Sender stands last, so a line appended after it that
// begins with a space folds Sender.
const std::string six = "Subject: s\nControl: c\nMessage-ID: <m@x>\nDate: d\nFrom: f\nSender: se\n";
const std::string unsigned_fix =
    "the text to be signed would not be the text news servers check; the article is left unsigned.";

TEST(CheckBeforeSigning, TheFirstReasonNotToSignIsTheFailure) {
    struct row {
        const char* what;
        std::string text;
        std::string posted; // what news servers read once it is posted; the text itself when empty
        std::string line, cause;
    };
    const row rows[] = {
        {"signable", six + "\nbody\n", "", "", ""},
        {"already signed", six + "X-PGP-Sig: 2.6 Subject\n\tAAAA\n\nbody\n", "",
         "the article is already signed: it has an X-PGP-Sig header.", ""},
        {"already signed, whatever its letter case, before a folded header",
         "Subject: s\n\tmore\n" + six.substr(11) + "x-pgp-sig: 1\n\nbody\n", "",
         "the article is already signed: it has an X-PGP-Sig header.", ""},
        {"folded, before a refusal", "Subject:s\n" + six.substr(11) + " more\n\nbody\n", "",
         "signed header Sender is folded; write it on one line.", ""},
        {"a refusal: the first, with its fix", "Subject:s\n" + six.substr(11) + "\nbody\rmore\n", "",
         "signed header Subject at line 1 has no space after its colon.",
         "write it as \"Subject: \" and a value that neither begins nor ends with a space or a tab: news "
         "servers rebuild the signed header so."},
        {"the posted article rebuilds another text", six + "\nbody\n",
         "Subject: s\nControl: c\nMessage-ID: <m@x>\nDate: other\nFrom: f\nSender: se\n\nbody\n",
         "line 5 of the text to be signed differs from what news servers rebuild from the article.",
         unsigned_fix},
        {"the posted article lacks a signed header", six + "\nbody\n",
         "Subject: s\nControl: c\nMessage-ID: <m@x>\nFrom: f\nSender: se\n\nbody\n",
         "signed header Date is not found as news servers read the article.", unsigned_fix},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        article a;
        a.text = c.text;
        split_article(a);
        signed_header_set set = make_signed_header_set();
        find_signed_headers(a, set);
        // The check expects all signed headers to be found, so a row that lacks one would test
        // nothing useful.
        ASSERT_EQ(set.missing(), 0u);
        const result<void> checked =
            check_before_signing(a, set, read_as_server(a.text),
                                 read_as_server(c.posted.empty() ? c.text : c.posted));
        // An empty expected line stands for an article that may be signed.
        ASSERT_EQ(checked.ok(), c.line.empty());
        if (checked.ok()) continue;
        EXPECT_EQ(checked.error().line, c.line);
        EXPECT_EQ(checked.error().cause, c.cause);
    }
}

}  // namespace
}  // namespace quillmar
