// The fault matrix's rows for the article and the settings file.
#include "fault_matrix.h"

namespace e2e::fault_matrix {
namespace {

// An article whose Control header goes on over a second line, which the
// signature would leave out.
const std::string folded_control = std::string(article).replace(
    article.find("Control: newgroup example.test\n"), 31, "Control: newgroup\n\texample.test\n");

// Articles that news software could read two ways: a second Newsgroups; a
// carriage return alone that would start an unsigned Control for software
// that splits lines there; a NUL that would end a Control's name.
const std::string second_newsgroups = headers + "Newsgroups: example.everything\n\n" + body;
const std::string control_after_cr = std::string(article).replace(
    0, std::string("Path: news.example.org!not-for-mail").size(), "Path: x\rControl: rmgroup example.admin");
const std::string control_cut_by_nul =
    headers + "Control" + std::string(1, '\0') + ": rmgroup example.admin\n\n" + body;
// A Control value that a splitter at any white space reads as rmgroup and a
// group, and a second Control that software ending a name at any white space
// reads: nothing of either is signed.
const std::string control_split_by_form_feed = std::string(article).replace(
    article.find("Control: newgroup example.test"), 30, "Control: rmgroup\fexample.test");
const std::string control_named_with_form_feed =
    headers + "Control\f: rmgroup example.admin\n\n" + body;

// `text` with lines that end in a carriage return alone, as old Mac OS wrote them.
std::string cr_only(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

// The settings with a UTF-8 byte order mark before them.
std::string bom_settings() { return "\xEF\xBB\xBF" + settings_text(); }

// Where a missing quillmar.ini's cause sends the user from a program that is
// not installed, as in the build directory.
const std::string sample_in_sources = "copy the sample examples/quillmar.ini of quillmar's sources there.\n";

std::vector<fault> article_faults() {
    namespace fs = std::filesystem;
    return {
        // The article.
        {"ArticleMissing", [](sandbox& box) { fs::remove(box.path("article")); }, sign, {},
         "quillmar.exe: cannot open file article for input.\n", 1,
         start_with({{"article", std::nullopt}}),
         "quillmar.exe: cannot read article: No such file or directory.\n"},
        {"ArticleUnreadable", [](sandbox& box) { remove_mode(box, "article", fs::perms::all); }, sign,
         as_unprivileged({}), "quillmar.exe: cannot open file article for input.\n", 1, start_with({}),
         "quillmar.exe: cannot read article: Permission denied.\n"},
        {"ArticleIsADirectory",
         [](sandbox& box) {
             fs::remove(box.path("article"));
             fs::create_directory(box.path("article"));
         },
         sign, {}, "quillmar.exe: cannot open file article for input.\n", 1,
         start_with({{"article", std::nullopt}}), "quillmar.exe: cannot read article: it is a directory.\n"},
        // A link of another account's that this user may not read, as a
        // process's /proc/PID/root is: the cause names it, not what the
        // walk stopped at.
        {"ArticleThroughALinkThatCannotBeRead",
         [](sandbox&) {
             posix_only("/proc/PID/root");
             struct stat init;
             if (stat("/proc/1", &init) != 0 || init.st_uid != 0)
                 GTEST_SKIP() << "needs a process 1 of root's, as another account";
         },
         {"/proc/1/root/etc/hostname", "signed"}, as_unprivileged({}),
         "quillmar.exe: cannot open file /proc/1/root/etc/hostname for input.\n", 1, start_with({}),
         "quillmar.exe: /proc/1/root/etc/hostname leads through the link /proc/1/root, which cannot be read: "
         "Permission denied.\n",
         "Wine has no /proc/PID/root"},
        // Lines that end in a carriage return alone are one line: no header is found.
        {"ArticleWithCrOnlyLineEnds", [](sandbox& box) { box.write("article", cr_only(article)); }, sign,
         signer_mode("record"), "quillmar.exe: 6 header(s) not found.\n", 1,
         start_with({{"article", cr_only(article)}}),
         "quillmar.exe: not found: Subject, Control, Message-ID, Date, From, Sender (names are matched "
         "exactly, letter case included, with the colon right after the name; the article's lines end "
         "in a carriage return alone (CR), which quillmar does not read as a line end: save it with LF "
         "or CR LF line ends)\n"},
        // Refused before pgp.tmp: signed again, or signed in part.
        {"ArticleAlreadySigned", [](sandbox& box) { box.write("article", signed_by_fixed); }, sign,
         signer_mode("record"), "quillmar.exe: the article is already signed: it has an X-PGP-Sig header.\n",
         1, start_with({{"article", signed_by_fixed}})},
        {"SignedHeaderFolded", [](sandbox& box) { box.write("article", folded_control); }, sign,
         signer_mode("record"), "quillmar.exe: signed header Control is folded; write it on one line.\n", 1,
         start_with({{"article", folded_control}})},
        // Refused before pgp.tmp: what news software could read two ways.
        {"SecondNewsgroups", [](sandbox& box) { box.write("article", second_newsgroups); }, sign,
         signer_mode("record"), "quillmar.exe: header Newsgroups appears more than once, at lines 3 and 10.\n", 1,
         start_with({{"article", second_newsgroups}}),
         "quillmar.exe: keep one Newsgroups header: news servers act on it, and one may take the first copy, "
         "another the second.\n"},
        {"LoneCarriageReturnInAnUnsignedHeader", [](sandbox& box) { box.write("article", control_after_cr); },
         sign, signer_mode("record"),
         "quillmar.exe: header Path at line 1 has a carriage return that does not end the line.\n", 1,
         start_with({{"article", control_after_cr}}),
         "quillmar.exe: some news software ends a line at a carriage return alone, and would read what "
         "follows it as another header, one the signature does not cover; remove it, or end the line there "
         "with a line feed.\n"},
        {"NulInAHeaderName", [](sandbox& box) { box.write("article", control_cut_by_nul); }, sign,
         signer_mode("record"), "quillmar.exe: header Control at line 10 has a NUL byte.\n", 1,
         start_with({{"article", control_cut_by_nul}}),
         "quillmar.exe: software that reads header lines as C strings ends a name or a value at a NUL, and "
         "would read the line otherwise than it is signed; remove the NUL byte.\n"},
        {"FormFeedInTheControlValue", [](sandbox& box) { box.write("article", control_split_by_form_feed); },
         sign, signer_mode("record"),
         "quillmar.exe: header Control at line 5 holds \\x0C, which is neither printable ASCII nor a tab.\n", 1,
         start_with({{"article", control_split_by_form_feed}}),
         "quillmar.exe: a control handler that splits the value at any white space, as most scripting "
         "languages' split does, would find other words there than the ones checked, and act on another "
         "group; write the Control value in printable ASCII, its words separated by spaces.\n"},
        {"FormFeedInAHeaderName", [](sandbox& box) { box.write("article", control_named_with_form_feed); },
         sign, signer_mode("record"),
         "quillmar.exe: header Control\\x0C at line 10 has a name that is not printable ASCII.\n", 1,
         start_with({{"article", control_named_with_form_feed}}),
         "quillmar.exe: news software may end a name at a blank or a control byte, or read it in another "
         "character set, and so read a header there that nobody checked, such as a second Control; write "
         "header names in printable ASCII.\n"},

        // The settings: the signer is never run without both values.
        {"SettingsMissing", [](sandbox& box) { fs::remove(box.path("quillmar.ini")); }, sign,
         signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", std::nullopt}}),
         "quillmar.exe: there is no quillmar.ini in the working directory {dir}; " + sample_in_sources},
        {"SettingsUnreadable", [](sandbox& box) { remove_mode(box, "quillmar.ini", fs::perms::all); },
         sign, as_unprivileged(signer_mode("record")),
         "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1, start_with({}),
         "quillmar.exe: cannot read quillmar.ini: Permission denied.\n"},
        {"SettingsEmpty", [](sandbox& box) { box.write("quillmar.ini", ""); }, sign,
         signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", ""}}), "quillmar.exe: quillmar.ini has no line for pgp_path.\n"},
        {"SenderWithoutValue",
         [](sandbox& box) { box.write("quillmar.ini", "pgp_path " + stand_in_signer() + "\nsender\n"); },
         sign, signer_mode("record"), "quillmar.exe: no value for sender in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", "pgp_path " + stand_in_signer() + "\nsender\n"}}),
         "quillmar.exe: quillmar.ini line 2 gives sender no value.\n"},

        {"SettingsWithCrOnlyLineEnds",
         [](sandbox& box) { box.write("quillmar.ini", cr_only(settings_text())); }, sign,
         signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", cr_only(settings_text())}}),
         "quillmar.exe: quillmar.ini has lines that end in a carriage return alone (CR), which "
         "quillmar does not read as a line end: save it with LF or CR LF line ends.\n"},
        // As Notepad saves it: the byte order mark is not part of the first key.
        {"SettingsWithByteOrderMark",
         [](sandbox& box) { box.write("quillmar.ini", bom_settings()); }, sign, signer_mode("fixed"), "", 0,
         start_with({{"quillmar.ini", bom_settings()}, lock_made, {"signed", written(signed_by_fixed)}})},
        // Opened without waiting for a writer: a FIFO never holds up the run.
        {"SettingsIsAFifo",
         [](sandbox& box) {
             posix_only("a FIFO");
             make_fifo(box, "quillmar.ini");
         },
         sign, signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", std::nullopt}}),
         "quillmar.exe: cannot read quillmar.ini: it is not a regular file.\n"},
        {"ArticleIsAFifo",
         [](sandbox& box) {
             posix_only("a FIFO");
             make_fifo(box, "article");
         },
         sign, signer_mode("record"), "quillmar.exe: cannot open file article for input.\n", 1,
         start_with({{"article", std::nullopt}}),
         "quillmar.exe: cannot read article: it is not a regular file.\n"},
        {"SettingsIsADirectory",
         [](sandbox& box) {
             fs::remove(box.path("quillmar.ini"));
             fs::create_directory(box.path("quillmar.ini"));
         },
         sign, signer_mode("record"), "quillmar.exe: no value for pgp_path in quillmar.ini.\n", 1,
         start_with({{"quillmar.ini", std::nullopt}}),
         "quillmar.exe: cannot read quillmar.ini: it is a directory.\n"},

        {"SettingsWithCrLfLineEnds",
         [](sandbox& box) { box.write("quillmar.ini", crlf(settings_text())); }, sign,
         signer_mode("fixed"), "", 0,
         start_with({{"quillmar.ini", crlf(settings_text())}, lock_made, {"signed", written(signed_by_fixed)}})},
    };
}

INSTANTIATE_TEST_SUITE_P(Article, FaultMatrix, ::testing::ValuesIn(article_faults()),
                         [](const ::testing::TestParamInfo<fault>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e::fault_matrix
