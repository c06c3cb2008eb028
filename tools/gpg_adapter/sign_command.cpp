#include "gpg_adapter/sign_command.h"

#include <filesystem>
#include <string_view>

#include "common/lines.h"

namespace quillmar::gpg_adapter {

std::optional<sign_request> parse_sign_arguments(const std::vector<std::string>& args) {
    std::optional<std::string> user_id, file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-u" || arg == "-sa") {
            std::optional<std::string>& slot = arg == "-u" ? user_id : file;
            if (slot || i + 1 == args.size() || args[i + 1].empty()) return std::nullopt;
            slot = args[++i];
        } else if (arg.size() < 3 || arg[0] != '+' || arg.find('=') == std::string::npos ||
                   arg.find('=') < 2) {
            // Only "+name=value" options may stand between the others.
            return std::nullopt;
        }
    }
    if (!user_id || !file) return std::nullopt;
    return sign_request{*user_id, *file};
}

std::string armor_path_for(const std::string& file) {
    return std::filesystem::path(file).replace_extension(".asc").string();
}

std::vector<std::string> gpg_sign_arguments(const sign_request& request, const std::string& output) {
    return {
        // Version header: reset whatever gpg.conf asks for, then ask for
        // level three, "GnuPG v" and the full version number.
        "--no-emit-version", "--emit-version", "--emit-version", "--emit-version",
        "--no-comments", "--armor", "--textmode",
        // The output file exists already: it was made to reserve its name.
        "--yes", "--local-user", request.user_id, "--output", output, "--sign", "--", request.file,
    };
}

bool make_version_one_word(std::string& armor) {
    static constexpr std::string_view tag = "Version:";
    std::size_t pos = 0;
    next_line(armor, pos);
    std::size_t start = pos;
    std::string_view line = without_line_feed(next_line(armor, pos));
    if (!line.starts_with(tag)) return false;

    std::string word;
    bool gap = false;
    for (char c : line.substr(tag.size())) {
        if (c == ' ' || c == '\t' || c == '\r') {
            gap = !word.empty();
            continue;
        }
        if (gap) word += '-';
        gap = false;
        word += c;
    }
    if (word.empty()) return false;
    armor.replace(start, line.size(), std::string(tag) + " " + word);
    return true;
}

}  // namespace quillmar::gpg_adapter
