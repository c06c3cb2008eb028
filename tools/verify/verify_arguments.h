// quillmar-verify's command line, past the standard options:
//     [--inn [--findid TEXT] [--test] | --json] [--homedir DIR | --keyring FILE]
//     [--hierarchies FILE] [--export DIR] [ARTICLE...]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmar::verify {

struct verify_arguments {
    std::string homedir;     // empty when not given
    std::string keyring;     // empty when not given
    std::string hierarchies; // empty when not given
    std::string export_dir;  // empty when not given
    // The articles in the order given; "-" is standard input, and stands
    // alone when no article is named.
    std::vector<std::string> articles;
    bool inn = false;  // INN's verifier interface
    bool test = false; // with inn: gpg's output on standard error
    bool json = false; // one JSON object per article
    std::optional<std::string> findid; // with inn: the text a user id must hold
};

// The arguments, or what is wrong with them for a usage error.
struct read_arguments {
    std::optional<verify_arguments> given;
    std::string fault; // when `given` is empty: what is wrong, for the usage error
    bool inn = false;  // --inn was given, even with a fault: a usage error exits as INN wants
};

// Reads the arguments. An argument that begins with "-" (and is not "-"
// alone) is an option, and "--" ends the options; "--name=value" is
// "--name value"; INN's single-dash spellings "-findid" and "-test" are
// "--findid" and "--test". Each option at most once and with a value that
// is not empty; at most one of --homedir and --keyring; --findid and --test
// only with --inn, which takes one article and excludes --json; standard
// input named once at most.
read_arguments parse_verify_arguments(const std::vector<std::string>& args);

}  // namespace quillmar::verify
