#include "verify/signed_article.h"

#include <gtest/gtest.h>

#include <deque>

namespace quillmar::verify {
namespace {

// The server reading of `text`, which is kept for the reading's views.
const server_reading& split(const std::string& text) {
    // Deques, because push_back and emplace_back leave the existing elements where they are: the
    // views into a text and the references returned earlier stay valid. Being static, both last
    // until the program ends.
    static std::deque<std::string> texts;
    static std::deque<server_reading> readings;
    texts.push_back(text);
    // Reads the stored copy and not the parameter, which may be a temporary that is gone after the
    // call.
    return readings.emplace_back(read_as_server(texts.back()));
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
    // Only the first line is split into words: the first is the version, the second the names, and
    // further words are armor lines. A row whose words leave armor on the first line may have
    // blank continuation lines, but no others. A name repeated in the list is kept twice; that the
    // header itself appears once is a separate rule.
    const row rows[] = {
        {"as quillmar writes it",
         "From: a@example.org\nX-PGP-Sig: GnuPG-v2.2.40 " + names + "\n\tiQBVAw\n\t=7NrF\nPath: x\n",
         "GnuPG-v2.2.40", {"Subject", "Control", "Message-ID", "Date", "From", "Sender"},
         {"iQBVAw", "=7NrF"}},
        {"blanks around the words and lines, carriage returns, spaces for tabs",
         "X-PGP-Sig:\t 2.6.3ia  Subject,From \r\n  abc \r\n\t \tdef\t\n", "2.6.3ia",
         {"Subject", "From"}, {"abc", "def"}},
        {"its name in any letter case", "x-pgp-SIG: 1 Subject\n\tabc\n", "1", {"Subject"}, {"abc"}},
        {"blanks before the colon", "X-PGP-Sig : 1 Subject\n\tabc\n", "1", {"Subject"}, {"abc"}},
        {"a blank continuation line is passed over", "X-PGP-Sig: 1 Subject\n\tabc\n \t \n\tdef\n",
         "1", {"Subject"}, {"abc", "def"}},
        {"names may repeat", "X-PGP-Sig: 1 Date,Date\n\tabc\n", "1", {"Date", "Date"}, {"abc"}},
        {"unfolded onto one line by a server", "X-PGP-Sig: GnuPG-v2.2.40 " + names + " iQBVAw =7NrF\nPath: x\n",
         "GnuPG-v2.2.40", {"Subject", "Control", "Message-ID", "Date", "From", "Sender"}, {"iQBVAw", "=7NrF"}},
        {"unfolded, tabs and carriage return", "X-PGP-Sig: 1 Subject\tabc \t def\t\r\n", "1", {"Subject"},
         {"abc", "def"}},
        {"unfolded, blank continuation lines after it", "X-PGP-Sig: 1 Subject abc def\n\t \n", "1", {"Subject"},
         {"abc", "def"}},
    };
    for (const row& r : rows) {
        // The headers already end in a newline, so the one added here makes the empty line that
        // separates them from the body.
        const server_reading& a = split(r.headers + "\nbody\n");
        const result<pgp_sig> sig = read_pgp_sig(a);
        // Stops the test on a failure, since the lines below reach into the value.
        ASSERT_TRUE(sig) << r.what << ": " << sig.error().line;
        EXPECT_EQ(sig->version, r.version) << r.what;
        EXPECT_EQ(sig->names, r.names) << r.what;
        EXPECT_EQ(sig->armor_lines, r.lines) << r.what;
    }
}

TEST(PgpSigHeader, AbsentWhenNoHeaderHasItsName) {
    // The near misses are a longer name that begins alike, a line that starts with a blank and so
    // opens no header, and the right name placed after the empty line, in the body.
    for (const std::string headers :
         {"From: a\n", "X-PGP-Sig-Old: 1 Subject\n\tabc\n", " X-PGP-Sig: 1 Subject\n\tabc\n",
          "From: a\n\nX-PGP-Sig: 1 Subject\n\tabc\n"}) {
        const server_reading& a = split(headers + "\nbody\n");
        const result<pgp_sig> sig = read_pgp_sig(a);
        ASSERT_FALSE(sig) << headers;
        EXPECT_EQ(sig.error().line, "no X-PGP-Sig header") << headers;
        EXPECT_EQ(sig.error().cause, "") << headers;
    }
}

TEST(PgpSigHeader, MalformedHeadersSayWhatIsWrong) {
    struct row {
        std::string headers, problem;
    };
    // A continuation line does not supply a missing version or names, as the first row shows. In
    // "GnuPG v2.2.40 Subject" the second word is taken for the names, which leaves Subject as an
    // extra word beside the continuation line. The line "abc" after Path continues Path, so the
    // signature has no lines. Two headers are refused even when their values are the same.
    const row rows[] = {
        {"X-PGP-Sig:\n\tabc\n", "it needs a version and the signed header names"},
        {"X-PGP-Sig: GnuPG-v2.2.40\n\tabc\n", "it needs a version and the signed header names"},
        {"X-PGP-Sig: GnuPG v2.2.40 Subject\n\tabc\n", "it has words after the signed header names"},
        {"X-PGP-Sig: 1 Subject abc\n\tdef\n", "it has words after the signed header names"},
        {"X-PGP-Sig: 1 Subject,,From\n\tabc\n", "it names an empty signed header"},
        {"X-PGP-Sig: 1 Subject,\n\tabc\n", "it names an empty signed header"},
        {"X-PGP-Sig: 1 ,Subject\n\tabc\n", "it names an empty signed header"},
        {"X-PGP-Sig: 1 Subject\nPath: x\n\tabc\n", "it has no signature lines"},
        {"X-PGP-Sig: 1 Subject\n", "it has no signature lines"},
        {"X-PGP-Sig: 1 Subject\n\t  \n", "it has no signature lines"},
        {"X-PGP-Sig: 1 Subject\n\told\nX-PGP-Sig: 2 From\n\tnew\n", "it appears more than once"},
        {"X-PGP-Sig: 1 Subject\n\told\nx-pgp-sig: 1 Subject\n\told\n", "it appears more than once"},
    };
    for (const row& r : rows) {
        const server_reading& a = split(r.headers + "\nbody\n");
        const result<pgp_sig> sig = read_pgp_sig(a);
        ASSERT_FALSE(sig) << r.headers;
        EXPECT_EQ(sig.error().line, "malformed X-PGP-Sig header: " + r.problem) << r.headers;
        // The cause stays empty because the whole verdict is in the line.
        EXPECT_EQ(sig.error().cause, "") << r.headers;
    }
}

TEST(PgpSigHeader, RebuildsTheDetachedSignature) {
    // The first armor line has 14 characters, not a whole number of base64 groups, and still comes
    // out unchanged: composing does not decode the lines.
    pgp_sig sig{"GnuPG-v2.2.40", {"Subject"}, {"iHUEARYIAB0WIQ", "=9xGl"}};
    EXPECT_EQ(detached_signature(sig), "-----BEGIN PGP SIGNATURE-----\n"
                                       "Version: GnuPG-v2.2.40\n"
                                       "\n"
                                       "iHUEARYIAB0WIQ\n"
                                       "=9xGl\n"
                                       "-----END PGP SIGNATURE-----\n");
}

// The ed25519 sample of openpgp_packets_test.cpp, with a tab before each line to make it a
// continuation line. It classifies as a detached signature, so articles that carry it get past the
// check for signed messages.
const std::string signature_lines = "\tiH8EARYIACcWIQSKa4dZrWP5777fwoY50M/xkWmZ6QUCayK/dwkcdEB4LnRlc3QA\n"
                                     "\tCgkQOdDP8ZFpmelF3AD/YeKs/5rONH/Fesgy5+3hUlyVzjqTC6WnhebgEFlWHH0B\n"
                                     "\tAIUFK2IsusA46uO14vebDFAb1OdRi/f8SioFDRsiMtAI\n"
                                     "\t=2xR3\n";

// Runs both steps on one article. When the header cannot be read, the test is marked failed and
// the error line is returned as the refusal, so the caller's comparisons still run without
// touching a missing value.
server_check check_of(const std::string& text) {
    const server_reading& a = split(text);
    const result<pgp_sig> sig = read_pgp_sig(a);
    EXPECT_TRUE(sig) << sig.error().line;
    return sig ? rebuild_for_check(a, *sig) : server_check{sig.error().line, {}, {}};
}

TEST(ServerCheck, RebuildsTheSignedTextFromTheArticle) {
    // The signed headers as "Name: value" with the names as X-PGP-Sig writes
    // them; unsigned headers are left out, names beyond the six are signed
    // too; the body is taken byte for byte.
    const std::string body = "-line\nFrom here\n.\ntrailing \t\n\xE9t\xE9\n";
    // The blank after the colon is written anew and the rest of the value kept: "Control
    // :newgroup" gains one blank, while "date:  tomorrow" keeps its second. The order is that of
    // the signed names, so Date comes fourth although it stands third in the article. The body
    // holds a lone 0xE9, which is not valid UTF-8 and must pass unchanged.
    server_check check = check_of("Subject: hello\nPath: x\ndate:  tomorrow\n"
                                  "Control :newgroup a.b\nMessage-ID: <1@x>\nFrom: a@x\nSender: a@x\n"
                                  "Newsgroups: a.b\nX-PGP-Sig: GnuPG-v2 Subject,Control,Message-ID,Date,"
                                  "From,Sender,Newsgroups\n" +
                                  signature_lines + "\n" + body);
    EXPECT_EQ(check.refusal, "");
    EXPECT_EQ(check.text, "X-Signed-Headers: Subject,Control,Message-ID,Date,From,Sender,Newsgroups\n"
                          "Subject: hello\nControl: newgroup a.b\nMessage-ID: <1@x>\nDate:  tomorrow\n"
                          "From: a@x\nSender: a@x\nNewsgroups: a.b\n\n" +
                              body);
    EXPECT_TRUE(check.signature.starts_with("-----BEGIN PGP SIGNATURE-----\nVersion: GnuPG-v2\n\niH8E"))
        << check.signature;
}

TEST(ServerCheck, AnUnfoldedSignatureGivesTheSameSignatureAndText) {
    // Ends without a newline, so that the armor can follow either on new lines or on the same one.
    const std::string head = "Subject: s\nControl: c\nMessage-ID: <m>\nDate: d\nFrom: f\nSender: s\n"
                             "X-PGP-Sig: GnuPG-v2 Subject,Control,Message-ID,Date,From,Sender";
    std::string one_line;
    // Each tab becomes a space and each newline a zero byte, which the next line erases; the
    // conditional has to yield some character. The result begins with a space, which separates the
    // first armor line from the names.
    for (char c : signature_lines) one_line += c == '\t' ? ' ' : c == '\n' ? '\0' : c;
    std::erase(one_line, '\0');
    const server_check folded = check_of(head + "\n" + signature_lines + "Path: p\n\nbody\n");
    const server_check unfolded = check_of(head + one_line + "\nPath: p\n\nbody\n");
    EXPECT_EQ(folded.refusal, "");
    EXPECT_EQ(unfolded.refusal, "");
    EXPECT_EQ(unfolded.signature, folded.signature);
    // The signature header is not among the signed names, so folding it or not leaves the signed
    // text alone.
    EXPECT_EQ(unfolded.text, folded.text);
}

TEST(ServerCheck, RefusesWhatAServerWouldNotCheckAsSigned) {
    const std::string all = "Subject: s\nControl: c\nMessage-ID: <m>\nDate: d\nFrom: f\nSender: s\n";
    const std::string six = "Subject,Control,Message-ID,Date,From,Sender";
    struct row {
        const char* what;
        std::string headers, refusal;
    };
    const row rows[] = {
        {"a signed message", all + "X-PGP-Sig: 2 " + six + "\n\towGbwMvMyCFmeeH8x4mZM18ynrYuYS3OTczJyVb\n\t=5mZh\n",
         "X-PGP-Sig holds a signed message, not a detached signature: news servers reject it"},
        {"only Subject signed", all + "X-PGP-Sig: 2 Subject\n" + signature_lines,
         "X-PGP-Sig leaves Control, Message-ID, Date, From, Sender unsigned"},
        {"Control not signed", all + "X-PGP-Sig: 2 Subject,Message-ID,Date,From,Sender,Path\n" + signature_lines,
         "X-PGP-Sig leaves Control unsigned"},
        {"names differ in letter case: the same headers", all + "X-PGP-Sig: 2 Subject,Control,Message-Id,Date,From,Sender\n" +
             signature_lines,
         ""},
        {"a signed name twice, before all else",
         "Subject: s\nControl: c\nMessage-ID: <m>\nDate: d\nFrom: f\nSender: s\nCONTROL: rmgroup x\n"
         "X-PGP-Sig: 2 " + six + "\n\towGbwMvMyCFmeeH8x4mZM18ynrYuYS3OTczJyVb\n\t=5mZh\n",
         "signed header Control appears more than once, at lines 2 and 7"},
        {"a signed header folded, before all else",
         "Subject: s\nControl: newgroup\n\tlarkspur.gardens\nMessage-ID: <m>\nDate: d\nFrom: f\n"
         "Sender: s\nX-PGP-Sig: 2 " + six + "\n\towGbwMvMyCFmeeH8x4mZM18ynrYuYS3OTczJyVb\n\t=5mZh\n",
         "signed header Control is folded; write it on one line"},
        {"a signed header missing", "Subject: s\nMessage-ID: <m>\nDate: d\nFrom: f\nSender: s\n"
                                    "X-PGP-Sig: 2 " + six + "\n" + signature_lines,
         "signed header Control is missing from the article"},
        // Names from X-PGP-Sig are the article's text: escaped, as a user id is.
        {"a signed name with a CSI, missing", all + "X-PGP-Sig: 2 " + six + ",X\xC2\x9B" "2J\n" + signature_lines,
         "signed header X\\xC2\\x9B2J is missing from the article"},
        {"a signed name with a CSI, twice",
         all + "X\x9B" "2J: a\nX\x9B" "2J: b\nX-PGP-Sig: 2 " + six + ",X\x9B" "2J\n" + signature_lines,
         "signed header X\\x9B2J appears more than once, at lines 7 and 8"},
    };
    for (const row& r : rows) EXPECT_EQ(check_of(r.headers + "\nbody\n").refusal, r.refusal) << r.what;
}

}  // namespace
}  // namespace quillmar::verify
