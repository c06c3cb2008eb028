// gpg's status lines (--status-fd, --status-file), which it writes for
// programs: "[GNUPG:] KEYWORD ARGS...", the arguments separated by single
// spaces.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::gnupg {

struct status_line {
    std::string_view keyword; // "GOODSIG"
    std::string_view args;    // the rest of the line after the keyword and its space; may be empty
};

// The status line that `line` (without its line end) is, or nothing for
// any other line, such as one of gpg's messages.
std::optional<status_line> status_line_of(std::string_view line);

// Every status line of `output`, in order, other lines passed over; a
// line's end (a line feed, or CR LF) is not part of it.
std::vector<status_line> status_lines_of(std::string_view output);

// The arguments, split at every single space: two spaces make an empty
// argument between them. One empty argument for empty `args`.
std::vector<std::string_view> status_arguments(std::string_view args);

// What follows the first `skip` arguments, to the end of the line (a user
// id, which may hold spaces); empty where there are no more.
std::string_view arguments_after(std::string_view args, int skip);

// A user id as a status line carries it, its escapes undone: "%XX" is the
// byte XX, XX being two hexadecimal digits; anything else is as written.
std::string unescaped_status_text(std::string_view text);

}  // namespace quillmar::gnupg
