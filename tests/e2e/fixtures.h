// A control message and what signing it must produce, byte for byte.
#pragma once

#include <string>

#include "sandbox.h"
#include "stand_in_armor.h"

namespace e2e {

inline const std::string headers =
    "Path: news.example.org!not-for-mail\n"
    "From: Hierarchy Admin <admin@example.org>\n"
    "Newsgroups: example.admin.announce\n"
    "Subject: cmsg newgroup example.test\n"
    "Control: newgroup example.test\n"
    "Approved: admin@example.org\n"
    "Message-ID: <newgroup-example.test-20261216@example.org>\n"
    "Date: Wed, 16 Dec 2026 14:00:00 +0000\n"
    "Sender: admin@example.org\n";

inline const std::string body =
    "example.test is a new unmoderated newsgroup.\n"
    "\n"
    "For your newsgroups file:\n"
    "example.test\tTesting of the example hierarchy.\n";

inline const std::string article = headers + "\n" + body;

inline const std::string signing_input =
    "X-Signed-Headers: Subject,Control,Message-ID,Date,From,Sender\n"
    "Subject: cmsg newgroup example.test\n"
    "Control: newgroup example.test\n"
    "Message-ID: <newgroup-example.test-20261216@example.org>\n"
    "Date: Wed, 16 Dec 2026 14:00:00 +0000\n"
    "From: Hierarchy Admin <admin@example.org>\n"
    "Sender: admin@example.org\n"
    "\n" +
    body;

inline const std::string signature_head =
    "X-Info:\tftp://ftp.tessaridon.org/pub/tessaridon/README.html\n"
    "\tftp://ftp.tessaridon.org/pub/tessaridon/README\n"
    "X-PGP-Sig: 2.6.3ia Subject,Control,Message-ID,Date,From,Sender\n";

// The article signed by the stand-in's fixed armor.
inline const std::string signed_by_fixed =
    headers + signature_head + std::string(stand_in::fixed_signature_lines) + "\n" + body;

// `article_headers` + `article_body` signed by the stand-in's PGP 2 armor
// over the signing input `input`, as the program writes it. The stand-in
// encodes pgp.tmp as stored, so on Windows its armor covers CR LF lines.
inline std::string signed_by_pgp2(const std::string& article_headers, const std::string& input,
                                  const std::string& article_body) {
    return written(article_headers + signature_head + stand_in::data_lines(written(input), "\t") +
                   "\n" + article_body);
}

// Names in three scripts for the working directory, the article, the output,
// the signer's directory and the user id. Under Wine the programs receive
// them as UTF-16 (the suite runs with LC_ALL=C.UTF-8); on POSIX they are
// UTF-8 bytes. Values in quillmar.ini have no spaces.
struct names_in_a_script {
    const char* script;
    std::string directory, article, output, signer_directory, user_id;
};
inline const names_in_a_script scripts[] = {
    {"Cyrillic", "Подпись 署名", "статья.txt", "подписано.txt", "Подписчик", "администратор@пример.рф"},
    {"Greek", "Υπογραφή", "άρθρο.txt", "υπογεγραμμένο.txt", "Υπογράφων", "διαχειριστής@παράδειγμα.ελ"},
    {"CJK", "署名 文書", "記事.txt", "署名済み.txt", "署名者", "管理者@例え.jp"},
};

}  // namespace e2e
