#include "gnupg/status_line.h"

#include "common/ascii.h"
#include "common/lines.h"

namespace quillmar::gnupg {

std::optional<status_line> status_line_of(std::string_view line) {
    static constexpr std::string_view prefix = "[GNUPG:] ";
    if (!line.starts_with(prefix)) return std::nullopt;
    line.remove_prefix(prefix.size());
    return status_line{line.substr(0, line.find(' ')), arguments_after(line, 1)};
}

std::vector<status_line> status_lines_of(std::string_view output) {
    std::vector<status_line> lines;
    std::size_t pos = 0;
    for (std::string_view line; !(line = next_line(output, pos)).empty();)
        if (std::optional<status_line> status = status_line_of(without_line_end(line))) lines.push_back(*status);
    return lines;
}

std::vector<std::string_view> status_arguments(std::string_view args) {
    std::vector<std::string_view> parts;
    for (std::size_t pos = 0; pos <= args.size();) {
        std::size_t space = args.find(' ', pos);
        if (space == std::string_view::npos) space = args.size();
        parts.push_back(args.substr(pos, space - pos));
        pos = space + 1;
    }
    return parts;
}

std::string_view arguments_after(std::string_view args, int skip) {
    std::size_t pos = 0;
    for (int i = 0; i < skip && pos != std::string_view::npos; ++i) {
        pos = args.find(' ', pos);
        if (pos != std::string_view::npos) ++pos;
    }
    return pos == std::string_view::npos ? std::string_view() : args.substr(pos);
}

std::string unescaped_status_text(std::string_view text) { return hex_escapes_undone(text, "%"); }

}  // namespace quillmar::gnupg
