#include "verify/verify_arguments.h"

#include "common/command_line.h"

namespace quillmar::verify {

std::optional<verify_arguments> parse_verify_arguments(const std::vector<std::string>& args) {
    static const command_line::syntax home_options{.options = {{"--homedir"}, {"--keyring"}},
                                                    .long_options_only = true};
    const command_line::parsed line = command_line::parse(args, home_options);
    if (line.fault || line.args.options.size() > 1 || line.args.operands.size() != 1) return std::nullopt;
    verify_arguments read;
    read.article = line.args.operands.front();
    if (read.article.empty()) return std::nullopt;
    for (const command_line::given_option& home : line.args.options) {
        if (home.value.empty()) return std::nullopt;
        (home.name == "--homedir" ? read.homedir : read.keyring) = home.value;
    }
    return read;
}

}  // namespace quillmar::verify
