// How every program of the package speaks to its user: the answer to a
// standard option (-h, --help and --version, each given alone; see
// command_line.h), the usage error, and one line of a message with the
// program's prefix.
//
// quillmar-gpg, quillmar-verify and quillmar-control follow the Unix habit:
// errors and the usage after a usage error go to standard error, and a
// usage error exits with status 2. quillmar's messages go to standard output instead, its
// usage after too few arguments included, with exit status 1: scripts that
// sign read them there, and its causes alone go to standard error.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "common/command_line.h"

namespace quillmar::platform {
struct program_result;
}

namespace quillmar::report {

// The exit status after a usage error (quillmar keeps 1, see above).
inline constexpr int usage_status = 2;

// Answers a standard option (help or version) on `out` (standard output):
// the help text, or "PROGRAM VERSION". Returns exit status 0.
int answer(std::FILE* out, command_line::standard_option option, std::string_view program,
           std::string_view help);

// Writes "PREFIX: TEXT" and a line feed to `stream`, and flushes it, so
// that each line is out before the next step of the program. Lines and
// answers go out through platform::write_message: on a Windows console
// every character of a name shows as typed.
void line(std::FILE* stream, std::string_view prefix, std::string_view text);

// The usage line on standard error; returns usage_status.
int usage_error(std::string_view prefix, std::string_view usage);

// What is wrong, as a line with the prefix, and then the usage text
// (whole lines, without the prefix) on standard error; returns
// usage_status.
int usage_error(std::string_view prefix, std::string_view why, std::string_view usage);

// Why the file at `path` could not be opened or read, for a message: "it is
// a directory" where it is one, else the system's words for `error` (an
// errno value; 0 gives "reason unknown").
std::string file_failure(const std::string& path, int error);

// Why a program was not started, for a message: the system's words, or the
// rule that refused it.
std::string not_started(const platform::program_result& ran);

// How a program that ran ended, for a message: "was ended by signal 15",
// "ended with exit status 2", or that its exit status could not be learned.
std::string how_ended(const platform::program_result& ran);

// The cause for a file that could not be opened or read, `error` being the
// errno of the call that failed: "cannot read PATH: REASON.", the path
// made visible (see below), the reason as file_failure gives it.
std::string unreadable(const std::string& path, int error);

// `text` with every control character shown as cat -v shows it: a carriage
// return as ^M, a tab as ^I, DEL as ^?. Other bytes stay as they are. For
// values quoted in a message: a terminal would act on a raw control
// character instead of showing it.
std::string visible(std::string_view text);

}  // namespace quillmar::report
