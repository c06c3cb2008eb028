// What quillmar-post says: the forms of its line for each article on
// standard output (output, below), in quillmar-post(1) under OUTPUT, and
// every other text here, under DIAGNOSTICS, word for word; a word in
// braces is filled in. Most say why an article was not sent, or
// not fetched back, in that article's line on standard output ("ARTICLE:
// not sent: WHY"); the usage errors, the causes and the remarks are lines
// on standard error, after "quillmar-post: ". What failed on the
// connection is worded in common/messages.h (network, certificate), beside
// the platform's kinds of fault; an option misused is said as every program
// says it (command_line::misuse_words).
#pragma once

#include <array>
#include <string_view>

#include "common/messages.h"

namespace quillmar::post_messages {

using quillmar::messages::fill;

// Usage errors, each followed by the usage.
inline constexpr std::string_view value_empty = messages::options::value_empty;
inline constexpr std::string_view starttls_and_plain = "--starttls and --plain exclude each other";
inline constexpr std::string_view no_server = "no server: give --server or set NNTPSERVER";
inline constexpr std::string_view server_not_address = "the server {server} is not HOST, HOST:PORT or [IPv6]:PORT";
inline constexpr std::string_view keep_without_fetch = "--keep keeps the copies --fetch fetches: give --fetch too";
inline constexpr std::string_view timeout_not_seconds = "--timeout takes whole seconds from 1 to 86400";
inline constexpr std::string_view no_article = "no article to post";
inline constexpr std::string_view empty_article_name = "an article's name is empty";

// Why every article is kept back before any connection: the netrc file,
// the CA file and the directory of --keep. A file or directory another
// user could change is refused in the words of a path refusal
// (common/messages.h, trust): WHAT below, the problem, RISK below, the fix.
inline constexpr std::string_view cannot_read_netrc = "cannot read the netrc file {file}: {reason}";
inline constexpr std::string_view netrc_no_entry = "the netrc file {file} has no entry for {host}";
inline constexpr std::string_view netrc_no_login = "the netrc file has no login {user} for {host}";
inline constexpr std::string_view netrc_incomplete = "the netrc entry for {host} needs a login and a password";
inline constexpr std::string_view netrc_unsafe = "the netrc file {file} {problem}";
inline constexpr std::string_view netrc_unsafe_fix = "the netrc file {file} {problem} ({fix})";
inline constexpr std::string_view netrc_without_tls =
    "the netrc file has a password for {host}, which is never sent without TLS: use --starttls, or --netrc none "
    "to post without logging in";
inline constexpr std::string_view cacert_file = "the CA file {file}";
inline constexpr std::string_view cacert_risk =
    "another user could add a CA of its own and pass for the server, password and all";
inline constexpr std::string_view keep_directory = "the directory {dir} of --keep";
inline constexpr std::string_view keep_risk = "another user could replace the copies kept there";
inline constexpr std::string_view keep_fix = "keep them in a directory of your own";
inline constexpr std::string_view keep_names_clash = "two articles would be kept as {file}: give them names of their own";

// Why one article is not sent.
inline constexpr std::string_view cannot_read_article = "cannot read it: {reason}";
inline constexpr std::string_view fails_check = "it fails the check: line {n}: {problem}";
inline constexpr std::string_view verifier_refuses = "quillmar-verify says: {verdict}";

// Why quillmar-verify gave no verdict, which keeps every article back.
inline constexpr std::string_view verifier_cannot_judge = "quillmar-verify cannot verify signatures: {reason}";
inline constexpr std::string_view verifier_not_found =
    "cannot find quillmar-verify: the system does not tell where this program is";
inline constexpr std::string_view verifier_program = "quillmar-verify {file}";
inline constexpr std::string_view verifier_risk = "another user could change the program that runs as you";
inline constexpr std::string_view no_temporary_directory = messages::no_temporary_directory;
inline constexpr std::string_view cannot_write_temporary = messages::cannot_write_temporary_file;
inline constexpr std::string_view cannot_run = "cannot run {program}: {reason}";

// What the server answered that ends the session (besides the faults of
// the connection): the articles not yet posted are not sent.
inline constexpr std::string_view no_posts = "the server does not take posts: {reply}";
inline constexpr std::string_view does_not_serve = "the server does not serve: {reply}";
inline constexpr std::string_view mode_reader_failed = "MODE READER failed: {reply}";
inline constexpr std::string_view starttls_refused = "the server refused STARTTLS: {reply}";
inline constexpr std::string_view data_before_handshake = "the server sent data before the TLS handshake";
inline constexpr std::string_view login_refused = "the server refused the login: {reply}";
inline constexpr std::string_view not_nntp = "{server} gave no NNTP reply: {reply}";
inline constexpr std::string_view reply_not_ended = "{server} did not end its reply to {command} within {n} seconds";
inline constexpr std::string_view reply_too_large = "{server} sent more than {n} bytes in reply to {command}";

// With --fetch, what went wrong after an article was posted ("posted
// (REPLY), but WHAT").
inline constexpr std::string_view not_fetched_back = "not fetched back: {why}";
inline constexpr std::string_view not_given_back = "the server did not give it back: {reply}";
inline constexpr std::string_view header_changed = "the {name} header came back changed";
inline constexpr std::string_view body_changed = "the body came back changed";
inline constexpr std::string_view cannot_keep = "the copy fetched back cannot be kept as {file}";
inline constexpr std::string_view verifier_on_copy = "quillmar-verify says of the copy fetched back: {verdict}";

// The causes and remarks on standard error; the last two after the
// article's name and a colon.
inline constexpr std::string_view nothing_answers =
    "nothing answers on {server} (implicit TLS, port 563 unless another is given); if the server takes STARTTLS "
    "on port 119, give --starttls; without TLS, --plain";
inline constexpr std::string_view speaks_no_tls =
    "{server} does not speak TLS; if it takes STARTTLS, give --starttls; without TLS, --plain";
inline constexpr std::string_view clear_after_go_ahead =
    "replies sent in clear after 382 could pass for replies inside TLS; nothing more was sent";
inline constexpr std::string_view keys_of_home =
    "without --keyring, quillmar-verify judges with the public keys of your GnuPG home (GNUPGHOME, or ~/.gnupg): "
    "import the signers' keys there, or give --keyring FILE";
inline constexpr std::string_view keys_of_keyring =
    "give --keyring a keyring file with the signers' public keys (gpg --export KEY > FILE)";
inline constexpr std::string_view wants_login =
    "the server wants a login first: give it in the netrc file (see --netrc)";
inline constexpr std::string_view signature_unfolded =
    "the server gave X-PGP-Sig back on one line; the signature is the same";

inline constexpr std::array all = {
    value_empty, starttls_and_plain, no_server, server_not_address, keep_without_fetch, timeout_not_seconds,
    no_article, empty_article_name, cannot_read_netrc, netrc_no_entry, netrc_no_login, netrc_incomplete,
    netrc_unsafe, netrc_unsafe_fix, netrc_without_tls, cacert_file, cacert_risk, keep_directory, keep_risk, keep_fix,
    keep_names_clash, cannot_read_article, fails_check, verifier_refuses, verifier_cannot_judge, verifier_not_found,
    verifier_program, verifier_risk, no_temporary_directory, cannot_write_temporary, cannot_run, no_posts,
    does_not_serve, mode_reader_failed, starttls_refused, data_before_handshake, login_refused, not_nntp,
    reply_not_ended, reply_too_large, not_fetched_back, not_given_back, header_changed, body_changed, cannot_keep,
    verifier_on_copy, nothing_answers, speaks_no_tls, clear_after_go_ahead, keys_of_home, keys_of_keyring, wants_login,
    signature_unfolded,
};

// The line for each article on standard output, after its name and ": ";
// {reply} is the server's reply to the post (or, already posted, to STAT).
// Scripts read these lines.
namespace output {
inline constexpr std::string_view posted = "posted ({reply})";
inline constexpr std::string_view posted_intact = "posted and fetched back intact ({reply})";
// {what}: one of the texts after "With --fetch" above.
inline constexpr std::string_view posted_but = "posted ({reply}), but {what}";
inline constexpr std::string_view refused = "refused by the server: {reply}";
inline constexpr std::string_view not_sent = "not sent: {why}";
// --in-order: the articles after one not posted.
inline constexpr std::string_view held_back = "not sent: {earlier}, before it, was not posted";
inline constexpr std::string_view already_posted = "already posted ({reply})";
inline constexpr std::string_view already_posted_intact = "already posted and fetched back intact ({reply})";
inline constexpr std::string_view already_posted_but = "already posted ({reply}), but {what}";

inline constexpr std::array all = {
    posted, posted_intact, posted_but, refused, not_sent, held_back, already_posted, already_posted_intact,
    already_posted_but,
};
}  // namespace output

}  // namespace quillmar::post_messages
