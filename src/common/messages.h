// Every line quillmar prints on standard output, after its "quillmar.exe: "
// prefix: the one list of them, which quillmar(1) documents under
// DIAGNOSTICS (a test checks that every one is there). Scripts read these
// lines, so a text changes only with its manual page. A word in braces
// stands for what the run puts there, and is the word the manual page
// sets in italics. The working files' names are put into the texts when
// the program is built, from common/working_files.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/working_files.h"

namespace quillmar::messages {

// A piece of a message text: a literal or a working file's name.
template <std::size_t N>
struct piece {
    char chars[N]{};
    constexpr piece(const char (&text)[N]) { std::copy_n(text, N, chars); }
    constexpr std::string_view view() const { return {chars, N - 1}; }
};

// The pieces, one after the other, as one text made when the program is built.
template <piece... pieces>
inline constexpr auto joined_chars = [] {
    std::array<char, (pieces.view().size() + ...)> text{};
    auto at = text.begin();
    ((at = std::copy(pieces.view().begin(), pieces.view().end(), at)), ...);
    return text;
}();
template <piece... pieces>
inline constexpr std::string_view joined{joined_chars<pieces...>.data(), joined_chars<pieces...>.size()};

inline constexpr std::string_view usage = "usage: quillmar article output";
inline constexpr std::string_view cannot_open_article = "cannot open file {article} for input.";
inline constexpr std::string_view cannot_read_article = "cannot read file {article}.";
inline constexpr std::string_view headers_not_found = "{N} header(s) not found.";
inline constexpr std::string_view no_value = joined<"no value for {key} in ", settings_file, ".">;
inline constexpr std::string_view output_is_working_file =
    "cannot write output file {output}: it is the working file {name}.";
inline constexpr std::string_view input_is_working_file =
    "cannot sign input file {article}: it is the working file {name}.";
// What another user could change, and why: "the working directory DIR may
// be written by others." (see trust/trust_check.h).
inline constexpr std::string_view not_trusted = "{what path problem}.";
inline constexpr std::string_view already_signed =
    "the article is already signed: it has an X-PGP-Sig header.";
inline constexpr std::string_view header_folded = "signed header {name} is folded; write it on one line.";
// The refusals of an article that news servers could read otherwise than it
// is signed (article/reading_refusals.h). quillmar-verify and
// quillmar-control say them too, without the full stop.
inline constexpr std::string_view header_twice =
    "signed header {name} appears more than once, at lines {n and m}.";
// A header that news servers act on though it is not signed (Newsgroups,
// Approved), more than once: one of them could be read in place of the other.
inline constexpr std::string_view unsigned_header_twice = "header {name} appears more than once, at lines {n and m}.";
inline constexpr std::string_view header_blanks_before_colon =
    "signed header {name} at line {n} has blanks before its colon.";
inline constexpr std::string_view header_written_otherwise = "signed header {name} at line {n} is written {other-case}.";
inline constexpr std::string_view header_empty_value = "signed header {name} at line {n} has an empty value.";
inline constexpr std::string_view header_tab_after_colon = "signed header {name} at line {n} has a tab after its colon.";
inline constexpr std::string_view header_no_space_after_colon =
    "signed header {name} at line {n} has no space after its colon.";
inline constexpr std::string_view header_blanks_after_colon =
    "signed header {name} at line {n} has more than one blank after its colon.";
inline constexpr std::string_view header_blank_at_end =
    "signed header {name} at line {n} has a blank at the end of its value.";
inline constexpr std::string_view header_lone_carriage_return =
    "signed header {name} at line {n} has a carriage return that does not end the line.";
// The same in any other header field, and a NUL anywhere in the header block:
// software that splits lines at a carriage return, or ends a name or a value
// at a NUL, reads another header there.
inline constexpr std::string_view unsigned_header_lone_carriage_return =
    "header {name} at line {n} has a carriage return that does not end the line.";
inline constexpr std::string_view header_nul = "header {name} at line {n} has a NUL byte.";
// A header name that is not printable ASCII (shown with \xNN for its other
// bytes), and a Control value with a byte that is neither printable ASCII nor
// a tab: software that ends a name, or splits a value, at any white space
// reads another header, or other words, there.
inline constexpr std::string_view header_name_not_ascii =
    "header {name} at line {n} has a name that is not printable ASCII.";
inline constexpr std::string_view control_not_ascii =
    "header Control at line {n} holds {byte}, which is neither printable ASCII nor a tab.";
inline constexpr std::string_view body_lone_carriage_return =
    "line {n}, in the body, has a carriage return that does not end the line.";
inline constexpr std::string_view headers_end_not_empty = "line {n} ends the headers but is not empty.";
inline constexpr std::string_view header_not_found_by_servers =
    "signed header {name} is not found as news servers read the article.";
inline constexpr std::string_view signed_text_differs =
    "line {n} of the text to be signed differs from what news servers rebuild from the article.";
inline constexpr std::string_view cannot_create_input =
    joined<"could not open ", signing_input_file, " for output.">;
inline constexpr std::string_view cannot_write_input = joined<"could not write ", signing_input_file, ".">;
inline constexpr std::string_view cannot_delete_stale_armor =
    joined<"could not delete ", armor_file, " left from an earlier run.">;
inline constexpr std::string_view cannot_open_armor = joined<"could not open ", armor_file, " for input.">;
inline constexpr std::string_view cannot_read_armor = joined<"could not read ", armor_file, ".">;
inline constexpr std::string_view armor_no_version =
    joined<armor_file, " has no version header on its second line.">;
inline constexpr std::string_view armor_no_header_end =
    joined<armor_file, " has no empty line after its armor headers.">;
inline constexpr std::string_view armor_no_data = joined<armor_file, " holds no signature lines.">;
inline constexpr std::string_view armor_no_end_line =
    joined<armor_file, " ends before its END PGP MESSAGE line.">;
inline constexpr std::string_view armor_blank_line =
    joined<armor_file, " has an empty line among its signature lines.">;
inline constexpr std::string_view cannot_open_output = "cannot open file {output} for output.";
inline constexpr std::string_view cannot_write_output = "cannot write file {output}; it is left as it was.";

inline constexpr std::array all = {
    usage, cannot_open_article, cannot_read_article, headers_not_found, no_value,
    output_is_working_file, input_is_working_file, not_trusted, already_signed, header_folded,
    header_twice, unsigned_header_twice, header_blanks_before_colon, header_written_otherwise, header_empty_value,
    header_tab_after_colon, header_no_space_after_colon, header_blanks_after_colon, header_blank_at_end,
    header_lone_carriage_return, unsigned_header_lone_carriage_return, header_nul, header_name_not_ascii,
    control_not_ascii, body_lone_carriage_return, headers_end_not_empty,
    header_not_found_by_servers, signed_text_differs, cannot_create_input,
    cannot_write_input, cannot_delete_stale_armor, cannot_open_armor, cannot_read_armor,
    armor_no_version, armor_no_header_end, armor_no_data, armor_no_end_line, armor_blank_line,
    cannot_open_output, cannot_write_output,
};

// The words of the refusal of a path another user could change, which
// make up the line not_trusted stands for ("WHAT PATH PROBLEM.") and its
// cause on standard error ("RISK; to mend it: FIX"). Every program that
// checks a path says them so; quillmar(1) documents each under DIAGNOSTICS.
namespace trust {

// WHAT: the entries quillmar checks. (quillmar.ini is named by itself.)
inline constexpr std::string_view working_directory = "the working directory {dir}";
inline constexpr std::string_view signer_directory = "the signer's directory {dir}";
inline constexpr std::string_view signer = "the signer {file}";
inline constexpr std::string_view article = "the article {article}";
inline constexpr std::string_view output_directory = "the output's directory {dir}";

// PATH: where the fault lies, when not in the entry itself.
inline constexpr std::string_view in_directory = "lies in {dir}, which {problem}";
inline constexpr std::string_view through_link = "leads through the link {link}, which {problem}";

// PROBLEM: what another user could do, or why the entry cannot be trusted.
inline constexpr std::string_view not_a_directory = "is not a directory";
inline constexpr std::string_view not_a_regular_file = "is not a regular file";
inline constexpr std::string_view owned_by_another = "is owned by {owner}, not by {user} or root";
inline constexpr std::string_view owned_by_other_than_root = "is owned by {owner}, not by root";
inline constexpr std::string_view in_sticky_directory = "{problem}, in a directory where anyone may make links";
inline constexpr std::string_view written_by_others = "may be written by others";
inline constexpr std::string_view written_by_shared_group = "may be written by the shared group {group}";
inline constexpr std::string_view acl_may_let_others_write =
    "has an access control list that may let others write it";
inline constexpr std::string_view no_sticky_bit = "{problem} and has no sticky bit";
inline constexpr std::string_view password_read_by_others = "holds a password and may be read by others";
inline constexpr std::string_view cannot_be_examined = "cannot be examined: {reason}";
inline constexpr std::string_view link_cannot_be_read = "cannot be read: {reason}";
inline constexpr std::string_view too_many_links = "leads through more than {n} links";
inline constexpr std::string_view too_deep = "is more than {n} directories deep";
inline constexpr std::string_view too_deep_to_name = "is deeper than the system lets a path be named";
// On Windows.
inline constexpr std::string_view no_full_path = "cannot be made a full path (Windows error {n})";
inline constexpr std::string_view no_shared_folder = "names no shared folder";
inline constexpr std::string_view device_path = "is a device path, not a file's";
inline constexpr std::string_view reparse_point = "is a symbolic link or a junction, which is not followed here";
inline constexpr std::string_view does_not_exist = "does not exist";
inline constexpr std::string_view windows_error = "cannot be examined (Windows error {n})";
inline constexpr std::string_view unreadable_descriptor =
    "has a security descriptor that cannot be read (Windows error {n})";
inline constexpr std::string_view owned_by_another_account =
    "is owned by {account}, not by this user or an administrator";
inline constexpr std::string_view no_access_list = "may be written by everyone: it has no access list";
inline constexpr std::string_view written_by_account = "may be written by {account}";
inline constexpr std::string_view permissions_changeable_by = "may have its permissions or owner changed by {account}";
inline constexpr std::string_view renamable_by = "may be renamed or deleted by {account}";
inline constexpr std::string_view contents_renamable_by = "lets what is in it be renamed or deleted by {account}";
inline constexpr std::string_view password_read_by = "holds a password and may be read by {account}";

// RISK: what another user could do with the entry quillmar refuses.
inline constexpr std::string_view choose_signer_or_text = "another user could choose the signer or what your key signs";
inline constexpr std::string_view choose_signer = "another user could choose the signer, a program that runs as you";
inline constexpr std::string_view change_signer = "another user could change the program that runs as you, with your key";
inline constexpr std::string_view change_text = "another user could change what your key signs";
inline constexpr std::string_view replace_output = "another user could replace the signed article";

// FIX: how to mend it.
inline constexpr std::string_view risk_and_fix = "{risk}; to mend it: {fix}";
inline constexpr std::string_view fix_chown = "chown {user} {entry}";
inline constexpr std::string_view fix_chmod = "chmod {bits} {entry}";
inline constexpr std::string_view fix_chmod_or_sticky = "chmod {bits} {entry} (or chmod +t {entry})";
inline constexpr std::string_view fix_private = "chmod 600 {file}";
inline constexpr std::string_view fix_link_target = "name what it leads to instead";
inline constexpr std::string_view fix_make_directory = "mkdir -m 700 {dir}";
// Where the entry itself is another user's, instead of the chown.
inline constexpr std::string_view fix_copy_article = "copy it into a directory of your own and read it there before signing";
inline constexpr std::string_view fix_own_output_directory = "sign into a directory of your own, then move the result";
// On Windows.
inline constexpr std::string_view fix_reparse_target = "name the folder or file it leads to instead";
inline constexpr std::string_view fix_own_folder = "use a folder of your own under %USERPROFILE%";
inline constexpr std::string_view fix_take_right_away =
    "use a folder of your own under %USERPROFILE%, or take the right away: "
    "icacls \"{entry}\" /inheritance:d /remove:g *{sid}";
inline constexpr std::string_view fix_make_folder = "mkdir \"{dir}\"";

// The output is another user's entry in a sticky directory, where only its
// owner may replace it: the cause of cannot_open_output.
inline constexpr std::string_view others_entry_in_sticky_directory =
    "{output} is another user's, in a directory where only its owner may replace it; name another output";

// quillmar-verify's: the directory --export writes what gpg is given in.
inline constexpr std::string_view export_directory = "the directory for --export {dir}";
inline constexpr std::string_view change_exported =
    "another user could change the files given to gpgv, or have them written elsewhere";
inline constexpr std::string_view fix_own_export_directory = "export into a directory of your own";

inline constexpr std::array all = {
    working_directory, signer_directory, signer, article, output_directory, in_directory, through_link,
    not_a_directory, not_a_regular_file, owned_by_another, owned_by_other_than_root, in_sticky_directory,
    written_by_others, written_by_shared_group, acl_may_let_others_write, no_sticky_bit, password_read_by_others,
    cannot_be_examined, link_cannot_be_read, too_many_links, too_deep, too_deep_to_name, no_full_path, no_shared_folder, device_path,
    reparse_point, does_not_exist, windows_error, unreadable_descriptor, owned_by_another_account, no_access_list,
    written_by_account, permissions_changeable_by, renamable_by, contents_renamable_by, password_read_by,
    choose_signer_or_text, choose_signer, change_signer, change_text, replace_output, risk_and_fix, fix_chown,
    fix_chmod, fix_chmod_or_sticky, fix_private, fix_link_target, fix_copy_article, fix_own_output_directory,
    fix_reparse_target, fix_own_folder, fix_take_right_away, fix_make_directory, fix_make_folder,
    others_entry_in_sticky_directory,
};

}  // namespace trust

// The causes on standard error when the working directory's lock cannot be
// had, beside cannot_create_input on standard output; quillmar(1) documents
// each under DIAGNOSTICS.
// Why quillmar-verify or quillmar-control cannot read an article or a file,
// after "NAME: ".
namespace input {
inline constexpr std::string_view too_large = "it holds more than {mib} MiB, the most that is read";
inline constexpr std::string_view no_memory = "there is not enough memory to read it";
// Memory ran out after the article was read.
inline constexpr std::string_view out_of_memory = "there is not enough memory to go on.";
}  // namespace input

namespace lock {

inline constexpr std::string_view not_a_file =
    joined<lock_file, ", the lock of the working directory, cannot be locked: it must be a regular file (not a "
                      "link) this user may read or create.">;
inline constexpr std::string_view cannot_be_locked =
    joined<lock_file, ", the lock of the working directory, cannot be locked: {reason}.">;
inline constexpr std::string_view owned_by_another =
    joined<lock_file, ", the lock of the working directory, is owned by {owner}, who could hold it and stop every "
                      "run here; to mend it: rm ", lock_file, " (the next run makes it anew).">;
inline constexpr std::string_view open_to_others =
    joined<lock_file, ", the lock of the working directory, may be opened by others (its mode is {mode}), who "
                      "could hold it and stop every run here; to mend it: chmod 600 ", lock_file, ".">;

inline constexpr std::array all = {not_a_file, cannot_be_locked, owned_by_another, open_to_others};

}  // namespace lock

// The tools': a file, or standard input, that cannot be read; {reason} as
// report::file_failure or the reader words it.
inline constexpr std::string_view cannot_read = "cannot read {file}: {reason}.";

// The tools' scratch space for a program they run: quillmar-verify says
// these as lines of their own, with a full stop, quillmar-post inside an
// article's line.
inline constexpr char no_temporary_directory[] = "cannot create a temporary directory";
inline constexpr char cannot_write_temporary_file[] = "cannot write a temporary file";

// `message` with its words in braces replaced, in order, by the values
// from `first` to `last`.
template <class Iterator>
std::string fill(std::string_view message, Iterator first, Iterator last) {
    std::string text;
    for (std::size_t pos = 0;;) {
        std::size_t open = message.find('{', pos);
        std::size_t close = open == std::string_view::npos ? open : message.find('}', open);
        if (close == std::string_view::npos || first == last) {
            text += message.substr(pos);
            return text;
        }
        text.append(message.substr(pos, open - pos)).append(*first++);
        pos = close + 1;
    }
}

// `message` with its words in braces replaced, in order, by `values`.
// The tools that run GnuPG, where no gpg is found on Windows: what to install
// (the cause on standard error, after "cannot run gpg: there is none ...").
namespace gnupg {
inline constexpr std::string_view install_gpg4win =
    "install Gpg4win (https://gpg4win.org), whose installer puts gpg.exe in PATH's directories";
// gpg that did not start, or did not end by itself; {ended} as
// report::how_ended words it.
inline constexpr std::string_view cannot_run_gpg = "cannot run gpg: {reason}.";
inline constexpr std::string_view gpg_ended = "gpg {ended}.";
}  // namespace gnupg

// quillmar-post's: what is wrong with a server's certificate, and its fix,
// after "the TLS certificate of HOST:PORT is not trusted: "; one for each
// platform::certificate_fault, in its order. {host} is the host asked for,
// {detail} the system's words, {fix} one of the fixes below.
namespace certificate {
inline constexpr std::array<std::string_view, 9> faults = {
    "it was not issued by a certification authority this machine trusts; {fix}",
    "it is not for {host}; give --server a name or address the certificate is for",
    "it has expired; the server's administrator must renew it, or this machine's clock is wrong",
    "it is not valid yet; check this machine's clock",
    "it has expired or is not valid yet; check this machine's clock, else the server's administrator must renew it",
    "it has been revoked; the server's administrator must replace it",
    "it is not for a TLS server; the server's administrator must replace it with a server certificate",
    "a signature on it does not verify with its issuer's key; {fix}",
    "{detail}; {fix}",
};
// The first, where --cacert gave {file}.
inline constexpr std::string_view untrusted_nor_given =
    "it was issued neither by a certification authority this machine trusts nor by one in {file}; {fix}";
// {fix}: without --cacert, and with it.
inline constexpr std::array<std::string_view, 2> ca_fixes = {
    "if a private CA issued it, give that CA's certificate with --cacert FILE",
    "give the certificate of the CA that issued it with --cacert FILE",
};
}  // namespace certificate

// Why a program was not started, where the system does not say it
// (platform::start_refusal); {program} is the file looked for.
namespace program {
inline constexpr std::string_view not_found = "no such program ({program})";
// A program named without a directory that PATH does not hold.
inline constexpr std::string_view none_in_path =
    "there is none in PATH's directories (the working directory is never searched, nor a directory named "
    "relative to it)";
inline constexpr std::string_view not_exe = "only .exe programs are started";
inline constexpr std::string_view no_job = "no job object could be made to end it with this run";
inline constexpr std::string_view no_inputs = "a program here opens no inherited handle by a name";
}  // namespace program

// A command line's misuse, as every program words it (command_line.h);
// {option} as it was written.
namespace options {
inline constexpr std::string_view unknown_option = "unknown option {option}";
inline constexpr std::string_view missing_value = "{option} needs a value";
inline constexpr std::string_view given_twice = "{option} given twice";
inline constexpr std::string_view value_not_taken = "{option} takes no value";
// The misuses the shared reader finds.
inline constexpr std::array misuses = {unknown_option, missing_value, given_twice, value_not_taken};
// A value that a program does not take empty.
inline constexpr std::string_view value_empty = "{option} needs a value that is not empty";
}  // namespace options

// quillmar-post's: what failed on the connection to {server} ("HOST:PORT",
// "[IPV6]:PORT"), one for each platform::network_fault_kind; {reason} is
// the system's words or one of the reasons below.
namespace network {
inline constexpr std::string_view cannot_connect = "cannot connect to {server}: {reason}";
inline constexpr std::string_view cannot_start_tls = "cannot start TLS: {reason}";
inline constexpr std::string_view system_cas_unreadable = "cannot read the system's certificates: {reason}";
inline constexpr std::string_view ca_file_unreadable = "cannot read the CA file {file}: {reason}";
inline constexpr std::string_view untrusted_certificate = "the TLS certificate of {server} is not trusted: {what}";
inline constexpr std::string_view handshake_failed = "the TLS handshake with {server} failed: {reason}";
inline constexpr std::string_view not_tls_server = "the server did not answer as a TLS server does";
inline constexpr std::string_view cannot_send = "cannot send to {server}: {reason}";
inline constexpr std::string_view cannot_read = "cannot read from {server}: {reason}";
inline constexpr std::string_view closed = "{server} closed the connection";
inline constexpr std::string_view no_whole_line = "{server} sent no whole line within the time limit";
inline constexpr std::string_view line_too_long = "{server} sent a line longer than {limit} bytes";
// Refused before the login: a password goes over TLS only.
inline constexpr std::string_view password_without_tls = "a password would be sent to {server} without TLS";

inline constexpr std::array all = {
    cannot_connect, cannot_start_tls, system_cas_unreadable, ca_file_unreadable, untrusted_certificate,
    handshake_failed, not_tls_server, cannot_send, cannot_read, closed, no_whole_line, line_too_long,
    password_without_tls,
};
// The reasons, one for each platform::network_reason after `system`, whose
// words are the system's ({detail}); "reason unknown" where it gave none.
inline constexpr std::string_view reason_unknown = "reason unknown";
inline constexpr std::array<std::string_view, 9> reasons = {
    "no answer within the time limit",
    "Winsock cannot be started",
    "it holds no PEM certificate",
    "its certificate number {n} cannot be read",
    "the record sizes are unknown",
    "the server sent none",
    "its chain cannot be built: {detail}",
    "the system's policy could not judge it: {detail}",
    "its chain has faults (status 0x{status})",
};
}  // namespace network

inline std::string fill(std::string_view message, std::initializer_list<std::string_view> values) {
    return fill(message, values.begin(), values.end());
}

}  // namespace quillmar::messages
