// The syntax of the header fields that a control article's composer writes
// and its checker reads: Message-ID, Date and an e-mail address.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::control {

// The longest Message-ID, angle brackets included.
inline constexpr std::size_t message_id_limit = 250;

// Why `id` is not a Message-ID (<left@right>, left a dot-atom, right a
// dot-atom or a bracketed literal, at most 250 octets), or nullopt.
std::optional<std::string> message_id_problem(std::string_view id);

// True for an address local@domain, both dot-atoms (RFC 5322's atext,
// ASCII only): the address a header of a control article gives. A user id
// given to quillmar-gpg is judged by a looser rule (is_user_id_address),
// since gpg matches any address a key's user id holds.
bool is_dot_atom_address(std::string_view address);

// A From for the composer: the whole, as the From header holds it, and the
// address alone (for Sender, Approved and the Message-ID's domain).
struct mailbox {
    std::string from;
    std::string address;
};

// `text` read as local@domain, or as a display name and <local@domain>: the
// name's blanks at either end dropped, the name put in double quotes (a
// quote or backslash in it escaped) when it holds one of RFC 5322's
// specials and is not quoted already. Nothing when `text` is neither, or
// the name holds a control character.
std::optional<mailbox> read_mailbox(std::string_view text);

// Why `date` is not an RFC 5322 date-time (numeric zone, or "GMT" or "UT"),
// or nullopt. A trailing comment, such as "(UTC)", is allowed.
std::optional<std::string> date_problem(std::string_view date);

// The moment an RFC 5322 date-time names (date_problem finds nothing in
// it), or nullopt.
std::optional<std::chrono::sys_seconds> date_time(std::string_view date);

// `when` in RFC 5322 form in UTC: "Wed, 16 Dec 2026 21:00:00 +0000".
std::string format_date(std::chrono::system_clock::time_point when);

// True when `text` is well-formed UTF-8 (ASCII is): no stray continuation
// byte, no overlong form, no surrogate, nothing past U+10FFFF.
bool is_utf8(std::string_view text);

// `when` in UTC as the digits YYYYMMDDHHMMSS.
std::string serial_digits(std::chrono::system_clock::time_point when);

}  // namespace quillmar::control
