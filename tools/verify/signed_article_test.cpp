#include "verify/signed_article.h"

#include <gtest/gtest.h>

#include "article/read_article.h"

namespace quillmar::verify {
namespace {

article split(const std::string& text) {
    article a;
    a.text = text;
    split_article(a);
    return a;
}

const std::string names = "Subject,Control,Message-ID,Date,From,Sender";

TEST(PgpSigHeader, ReadsVersionNamesAndArmorLines) {
    struct row {
        const char* what;
        std::string headers;
        std::string version;
        std::vector<std::string> names;
        std::vector<std::string> lines;
    };
    const row rows[] = {
        {"as quillmar writes it",
         "From: a@example.org\nX-PGP-Sig: GnuPG-v2.2.40 " + names + "\n\tiQBVAw\n\t=7NrF\nPath: x\n",
         "GnuPG-v2.2.40", {"Subject", "Control", "Message-ID", "Date", "From", "Sender"},
         {"iQBVAw", "=7NrF"}},
        {"blanks around the words and lines, carriage returns, spaces for tabs",
         "X-PGP-Sig:\t 2.6.3ia  Subject,From \r\n  abc \r\n\t \tdef\t\n", "2.6.3ia",
         {"Subject", "From"}, {"abc", "def"}},
        {"the last of two headers counts", "X-PGP-Sig: 1 Subject\n\told\nX-PGP-Sig: 2 From\n\tnew\n",
         "2", {"From"}, {"new"}},
        {"a blank continuation line is passed over", "X-PGP-Sig: 1 Subject\n\tabc\n \t \n\tdef\n",
         "1", {"Subject"}, {"abc", "def"}},
        {"names may repeat", "X-PGP-Sig: 1 Date,Date\n\tabc\n", "1", {"Date", "Date"}, {"abc"}},
    };
    for (const row& r : rows) {
        article a = split(r.headers + "\nbody\n");
        pgp_sig sig;
        std::string problem;
        ASSERT_EQ(read_pgp_sig(a, sig, problem), sig_status::ok) << r.what << ": " << problem;
        EXPECT_EQ(sig.version, r.version) << r.what;
        EXPECT_EQ(sig.names, r.names) << r.what;
        EXPECT_EQ(sig.armor_lines, r.lines) << r.what;
    }
}

TEST(PgpSigHeader, AbsentWhenNoHeaderHasItsExactName) {
    for (const std::string headers :
         {"From: a\n", "x-pgp-sig: 1 Subject\n\tabc\n", "X-PGP-Sig-Old: 1 Subject\n\tabc\n",
          "X-PGP-Sig : 1 Subject\n\tabc\n", "From: a\n\nX-PGP-Sig: 1 Subject\n\tabc\n"}) {
        article a = split(headers + "\nbody\n");
        pgp_sig sig;
        std::string problem;
        EXPECT_EQ(read_pgp_sig(a, sig, problem), sig_status::absent) << headers;
    }
}

TEST(PgpSigHeader, MalformedHeadersSayWhatIsWrong) {
    struct row {
        std::string headers, problem;
    };
    const row rows[] = {
        {"X-PGP-Sig:\n\tabc\n", "it needs a version and the signed header names"},
        {"X-PGP-Sig: GnuPG-v2.2.40\n\tabc\n", "it needs a version and the signed header names"},
        {"X-PGP-Sig: GnuPG v2.2.40 Subject\n\tabc\n", "it has words after the signed header names"},
        {"X-PGP-Sig: 1 Subject,,From\n\tabc\n", "it names an empty signed header"},
        {"X-PGP-Sig: 1 Subject,\n\tabc\n", "it names an empty signed header"},
        {"X-PGP-Sig: 1 ,Subject\n\tabc\n", "it names an empty signed header"},
        {"X-PGP-Sig: 1 Subject\nPath: x\n\tabc\n", "it has no signature lines"},
        {"X-PGP-Sig: 1 Subject\n", "it has no signature lines"},
        {"X-PGP-Sig: 1 Subject\n\t  \n", "it has no signature lines"},
    };
    for (const row& r : rows) {
        article a = split(r.headers + "\nbody\n");
        pgp_sig sig;
        std::string problem;
        EXPECT_EQ(read_pgp_sig(a, sig, problem), sig_status::malformed) << r.headers;
        EXPECT_EQ(problem, r.problem) << r.headers;
    }
}

TEST(PgpSigHeader, RebuildsTheArmoredMessage) {
    pgp_sig sig{"GnuPG-v2.2.40", {"Subject"}, {"owGbwMvMwCGm", "=Dzvp"}};
    EXPECT_EQ(armored_message(sig), "-----BEGIN PGP MESSAGE-----\n"
                                    "Version: GnuPG-v2.2.40\n"
                                    "\n"
                                    "owGbwMvMwCGm\n"
                                    "=Dzvp\n"
                                    "-----END PGP MESSAGE-----\n");
}

TEST(SignedText, NamesWhatChangedAfterSigning) {
    const article a = split("Subject: hello\nPath: x\nDate: today\nDate: tomorrow\n"
                            "X-PGP-Sig: 1 Subject,Date\n\tabc\n\nline 1\nline 2\n");
    pgp_sig sig;
    std::string problem;
    ASSERT_EQ(read_pgp_sig(a, sig, problem), sig_status::ok);
    const signed_header_set set = signed_headers_of(a, sig);
    // The later Date line is the signed one.
    const std::string head = "X-Signed-Headers: Subject,Date\nSubject: hello\nDate: tomorrow\n\n";
    struct row {
        std::string signed_text, change;
    };
    const row rows[] = {
        {head + "line 1\nline 2\n", ""},
        {head + "line 1\nline 2 changed\n", "body changed after signing"},
        {head + "line 1\n", "body changed after signing"},
        {head + "line 1\nline 2\nline 3\n", "body changed after signing"},
        {"X-Signed-Headers: Subject,Date\nSubject: hello again\nDate: tomorrow\n\nline 1\nline 2\n",
         "signed header Subject changed after signing"},
        {"X-Signed-Headers: Subject,Date\nSubject: hello\nDate: today\n\nline 1\nline 2\n",
         "signed header Date changed after signing"},
        {"X-Signed-Headers: Subject,Date,From\nSubject: hello\nDate: tomorrow\nFrom: a\n\nline 1\nline 2\n",
         "list of signed headers changed after signing"},
        {"X-Signed-Headers: Subject,Date\nSubject: hello\nDate: tomorrow\nFrom: a\n\nline 1\nline 2\n",
         "signed headers changed after signing"},
        {"", "list of signed headers changed after signing"},
    };
    for (const row& r : rows)
        EXPECT_EQ(describe_change(set, a.body(), r.signed_text), r.change) << r.signed_text;
}

TEST(SignedText, ASignedHeaderMissingFromTheArticleIsNamed) {
    const article a = split("Subject: hello\nX-PGP-Sig: 1 Subject,Control\n\tabc\n\nbody\n");
    pgp_sig sig;
    std::string problem;
    ASSERT_EQ(read_pgp_sig(a, sig, problem), sig_status::ok);
    EXPECT_EQ(describe_change(signed_headers_of(a, sig), a.body(),
                              "X-Signed-Headers: Subject,Control\nSubject: hello\nControl: x\n\nbody\n"),
              "signed header Control is missing from the article");
}

}  // namespace
}  // namespace quillmar::verify
