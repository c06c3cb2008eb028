#include "gpg_adapter/sign_command.h"

#include <filesystem>
#include <string_view>

#include "common/armor.h"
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

namespace {

bool is_hex(std::string_view text) {
    return text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

bool is_address(std::string_view text) {
    std::size_t at = text.find('@');
    if (at == 0 || at == std::string_view::npos || at + 1 == text.size() ||
        text.find('@', at + 1) != std::string_view::npos)
        return false;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F || c == '<' || c == '>') return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> gpg_user_id(std::string_view user_id) {
    std::string_view digits = user_id;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    if ((digits.size() == 16 || digits.size() == 40 || digits.size() == 64) && is_hex(digits))
        return std::string(user_id);
    if (user_id.size() > 2 && user_id.front() == '<' && user_id.back() == '>')
        user_id = user_id.substr(1, user_id.size() - 2);
    if (!is_address(user_id)) return std::nullopt;
    return "<" + std::string(user_id) + ">";
}

std::string armor_path_for(const std::string& file) {
    return std::filesystem::path(file).replace_extension(".asc").string();
}

std::vector<std::string> gpg_sign_arguments(const sign_request& request) {
    return {
        // Version header: reset whatever gpg.conf asks for, then ask for
        // level three, "GnuPG v" and the full version number.
        "--no-emit-version", "--emit-version", "--emit-version", "--emit-version",
        "--no-comments", "--armor", "--textmode",
        // The armor goes to standard output, into quillmar-gpg's own file:
        // gpg is given no file name to write.
        "--local-user", request.user_id, "--output", "-", "--detach-sign", "--",
        request.file,
    };
}

adapted_armor armor_for_quillmar(std::string_view gpg_armor) {
    using namespace pgp_armor;
    std::size_t pos = 0;
    if (marker_kind(next_line(gpg_armor, pos), edge::begin) != kind::signature)
        return {armor_fault::not_a_signature, {}};
    std::string_view version = next_line(gpg_armor, pos);
    std::optional<std::string_view> text = version_text(version);
    std::string word = text ? one_word(*text) : std::string();
    if (!is_version_header(version) || word.empty()) return {armor_fault::no_version, {}};

    std::string armor = marker_line(edge::begin, kind::message) + "\n" + version_line(word) + "\n";
    for (std::size_t start = pos;;) {
        std::string_view line = next_line(gpg_armor, pos);
        if (line.empty()) return {armor_fault::not_a_signature, {}};
        if (marker_kind(line, edge::end) == kind::signature) {
            armor += gpg_armor.substr(start, pos - start - line.size());
            armor += marker_line(edge::end, kind::message);
            armor += gpg_armor.substr(pos - (line.back() == '\n' ? 1 : 0));
            return {armor_fault::none, std::move(armor)};
        }
    }
}

}  // namespace quillmar::gpg_adapter
