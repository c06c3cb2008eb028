// How every program of the package reads its arguments: the standard
// options (-h, --help and --version, each given alone), and one reader of
// options and operands to which each program describes its own options.
// What a program then makes of a misuse (its words, its exit status) is the
// program's own; report.h prints it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::command_line {

enum class standard_option { none, help, version };

// -h or --help, or --version, when it is the only argument; otherwise none,
// and the arguments are the program's own (an article may be named --help
// when another argument follows).
standard_option standard_option_of(const std::vector<std::string>& args);

// One option a program takes, by its name as written ("-o", "--from").
struct option {
    std::string_view name;
    bool takes_value = true; // the next argument, whatever it holds, even ""
    bool repeatable = false; // otherwise a second one is a misuse
};

// How a program's arguments are read. An argument that begins with '-' (with
// `long_options_only`, with "--") and is not "-" alone is an option; every
// other argument is an operand. Options and operands may come in any order.
struct syntax {
    std::vector<option> options;
    bool long_options_only = false;        // "-x" is an operand
    bool value_after_equals = false;       // "--name=value" as well as "--name value"
    bool double_dash_ends_options = false; // what follows "--" is operands; else "--" is unknown
};

struct given_option {
    std::string name;
    std::string value; // empty for an option that takes none
};

struct arguments {
    std::vector<given_option> options; // in the order given
    std::vector<std::string> operands; // in the order given

    // The value of option `name`, when it was given.
    std::optional<std::string> value_of(std::string_view name) const;
    // The values of option `name`, in the order given.
    std::vector<std::string> values_of(std::string_view name) const;
};

// The first argument that does not fit the syntax. `option` is the option
// as written, without an "=value" after it.
struct misuse {
    enum kind {
        unknown_option, // not among the syntax's options
        missing_value,  // the last argument, and it takes a value
        given_twice,    // not repeatable, and given before
        value_not_taken // "--name=value" for an option that takes none
    } what;
    std::string option;
};

struct parsed {
    arguments args;              // what was read before a misuse, if any
    std::optional<misuse> fault; // the first misuse; reading stops there
};

// Reads `args` (without the program's name) by `rules`.
parsed parse(const std::vector<std::string>& args, const syntax& rules);

// The first option given with an empty value among those of `rules` that
// take one, by its name; nothing when every value holds something. For a
// program none of whose values may be empty (messages::options::value_empty).
std::optional<std::string> first_empty_value(const arguments& given, const syntax& rules);

// What is wrong, for a usage error: "unknown option -x", "-o needs a
// value", "--from given twice", "--help takes no value".
std::string misuse_words(const misuse& m);

}  // namespace quillmar::command_line
