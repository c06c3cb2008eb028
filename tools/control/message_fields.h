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

// True for an address local@domain, both dot-atoms.
bool is_address(std::string_view address);

// Why `date` is not an RFC 5322 date-time (numeric zone, or "GMT" or "UT"),
// or nullopt. A trailing comment, such as "(UTC)", is allowed.
std::optional<std::string> date_problem(std::string_view date);

// `when` in RFC 5322 form in UTC: "Wed, 16 Dec 2026 21:00:00 +0000".
std::string format_date(std::chrono::system_clock::time_point when);

// `when` in UTC as the digits YYYYMMDDHHMM.
std::string serial_digits(std::chrono::system_clock::time_point when);

}  // namespace quillmar::control
