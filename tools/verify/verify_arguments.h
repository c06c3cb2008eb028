// quillmar-verify's command line, past the standard options:
//     [--homedir DIR | --keyring FILE] ARTICLE
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmar::verify {

struct verify_arguments {
    std::string homedir; // empty when not given
    std::string keyring; // empty when not given
    std::string article;
};

// The arguments, or nothing for a usage error. At most one of --homedir and
// --keyring, each with a value that is not empty, and exactly one article,
// not empty. Only words that begin with "--" are options: "-x" names an
// article, and "--" is no end of options but an unknown option.
std::optional<verify_arguments> parse_verify_arguments(const std::vector<std::string>& args);

}  // namespace quillmar::verify
