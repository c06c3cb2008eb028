#include "gpg_adapter/sign_command.h"

#include "gnupg/colon_listing.h"
#include "gpg_adapter/gpg_messages.h"
#include "gpg_adapter/key_choice.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "common/armor.h"
#include "common/command_line.h"
#include "common/lines.h"
#include "common/working_files.h"
#include "platform/names.h"
#include "trust/gnupg_trust.h"

namespace quillmar::gpg_adapter {

namespace {

// "+name=value", a PGP 2 setting such as +verbose=0, which gpg has no use for.
bool is_ignored_setting(std::string_view arg) {
    const std::size_t equals = arg.find('=');
    return arg.starts_with('+') && equals != std::string_view::npos && equals >= 2;
}

}  // namespace

result<sign_request> parse_sign_arguments(const std::vector<std::string>& args) {
    static const command_line::syntax pgp_options{.options = {{"-u"}, {"-sa"}}, .value_after_equals = true};
    const command_line::parsed line = command_line::parse(args, pgp_options);
    if (line.fault) return failure{command_line::misuse_words(*line.fault), {}};
    const std::optional<std::string> user_id = line.args.value_of("-u"), file = line.args.value_of("-sa");
    if (!user_id || user_id->empty()) return failure{std::string(gpg_messages::user_id_needed), {}};
    if (!file || file->empty()) return failure{std::string(gpg_messages::file_needed), {}};
    // Only settings may stand between the options.
    for (const std::string& operand : line.args.operands)
        if (!is_ignored_setting(operand))
            return failure{gpg_messages::fill(gpg_messages::unexpected_argument, {operand}), {}};
    return sign_request{*user_id, *file};
}

namespace {

// True for what gpg can match as the address of a key's user id: one "@"
// with something on either side, and no blank, control character, DEL or
// angle bracket; UTF-8 and any other printable byte are kept, as a key's
// user id may hold them. Looser than the dot-atom address of an article's
// headers (control/message_fields.h), which the signing does not ask for.
bool is_user_id_address(std::string_view text) {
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
    // A whole fingerprint, or a long key id.
    if (names_one_key(user_id) || key_digits(user_id).size() == 16) return std::string(user_id);
    if (user_id.size() > 2 && user_id.front() == '<' && user_id.back() == '>')
        user_id = user_id.substr(1, user_id.size() - 2);
    if (!is_user_id_address(user_id)) return std::nullopt;
    return std::string("<").append(user_id).append(">");
}

std::string armor_path_for(const std::string& file) {
    return platform::path_name(platform::file_path(file).replace_extension(armor_extension));
}

std::vector<std::string> gpg_run_arguments(const std::string& home) {
    std::vector<std::string> args = gpg_home_arguments(home);
    args.insert(args.end(), {"--no-auto-check-trustdb", "--trust-model", "always"});
    return args;
}

std::vector<std::string> gpg_sign_arguments(const sign_request& request, const std::string& status_file) {
    std::vector<std::string> args = {
        // Version header: reset whatever gpg.conf asks for, then ask for
        // level three, "GnuPG v" and the full version number.
        "--no-emit-version", "--emit-version", "--emit-version", "--emit-version",
        "--no-comments", "--armor", "--textmode",
        // SHA-2, as every news server's gpgv and sqv accept; gpg.conf's
        // digest-algo or personal-digest-preferences could ask for SHA-1.
        "--digest-algo", "SHA256",
        // The armor goes to standard output, into quillmar-gpg's own file:
        // gpg is given no file name to write.
        "--local-user", request.user_id, "--output", "-", "--detach-sign", "--",
        request.file,
    };
    // What went wrong, for programs: the causes of a failure come from these
    // lines, not from gpg's messages.
    if (!status_file.empty()) args.insert(args.begin(), {"--status-file", status_file});
    return args;
}

std::vector<std::string> gpg_list_arguments(const sign_request& request) {
    return {"--batch", "--with-colons", "--list-secret-keys", "--", request.user_id};
}

std::size_t first_line_too_long_for_gpg(std::string_view text) {
    std::size_t pos = 0;
    for (std::size_t number = 1; pos < text.size(); ++number)
        if (without_line_feed(next_line(text, pos)).size() > gpg_text_line_limit) return number;
    return 0;
}

std::string signed_line_name(std::string_view text, std::size_t number, std::string_view file) {
    constexpr std::string_view first = "X-Signed-Headers: ";
    std::size_t pos = 0;
    if (!text.starts_with(first)) return gpg_messages::fill(gpg_messages::line_of_file, {std::to_string(number), file});
    for (std::size_t n = 1;; ++n) {
        const std::string_view line = without_line_end(next_line(text, pos));
        if (n == number) {
            if (n == 1) return std::string(gpg_messages::signed_headers_line);
            return gpg_messages::fill(gpg_messages::header_line, {line.substr(0, line.find(':'))});
        }
        if (line.empty()) return gpg_messages::fill(gpg_messages::body_line, {std::to_string(number - n)});
    }
}

namespace {

// A key that cannot be used: expired, revoked, disabled, invalid.
bool unusable(const gnupg::colon_record& key) {
    return key.validity.find_first_of("erdi") != std::string_view::npos ||
           key.capabilities.find('D') != std::string_view::npos;
}

// "RSA 1024" for an RSA or DSA key under 2048 bits, otherwise empty.
std::string weak(const gnupg::colon_record& key) {
    const std::string_view algorithm = key.algorithm;
    const char* name = algorithm == "1" || algorithm == "2" || algorithm == "3" ? "RSA"
                       : algorithm == "17"                                       ? "DSA"
                                                                                 : nullptr;
    const std::string bits(key.key_length);
    if (!name || bits.empty() || bits.find_first_not_of("0123456789") != std::string::npos ||
        bits.size() > 5 || std::stoi(bits) >= 2048)
        return {};
    return std::string(name) + " " + bits;
}

}  // namespace

std::vector<secret_key> usable_secret_keys(std::string_view colon_listing) {
    std::vector<secret_key> keys;
    bool in_usable_key = false;     // the lines after a usable "sec" line
    bool fingerprint_next = false;  // the next "fpr" line is the primary key's
    for (const gnupg::colon_record& record : gnupg::read_colon_listing(colon_listing)) {
        const std::string_view type = record.type;
        if (type == "sec") {
            // The capital S: the key as a whole can sign.
            in_usable_key = !unusable(record) && record.capabilities.find('S') != std::string_view::npos;
            fingerprint_next = in_usable_key;
            if (in_usable_key) keys.emplace_back();
        } else if (type == "fpr" && fingerprint_next) {
            keys.back().fingerprint = record.fingerprint();
            fingerprint_next = false;
        }
        if (!in_usable_key || (type != "sec" && type != "ssb") || unusable(record) ||
            record.capabilities.find('s') == std::string_view::npos)
            continue;
        if (std::string w = weak(record); !w.empty()) keys.back().weak_signing_keys.push_back(w);
    }
    return keys;
}

result<std::string> armor_for_quillmar(std::string_view gpg_armor) {
    using namespace pgp_armor;
    const failure not_a_signature{std::string(gpg_messages::no_detached_signature), ""};
    std::size_t pos = 0;
    if (marker_kind(next_line(gpg_armor, pos), edge::begin) != kind::signature) return not_a_signature;
    std::string_view version = next_line(gpg_armor, pos);
    std::optional<std::string_view> text = version_text(version);
    std::string word = text ? one_word(*text) : std::string();
    if (!is_version_header(version) || word.empty())
        return failure{std::string(gpg_messages::no_version_header), ""};

    std::string armor = marker_line(edge::begin, kind::message) + "\n" + version_line(word) + "\n";
    for (std::size_t start = pos;;) {
        std::string_view line = next_line(gpg_armor, pos);
        if (line.empty()) return not_a_signature;
        if (marker_kind(line, edge::end) == kind::signature) {
            armor += gpg_armor.substr(start, pos - start - line.size());
            armor += marker_line(edge::end, kind::message);
            armor += gpg_armor.substr(pos - (line.back() == '\n' ? 1 : 0));
            return armor;
        }
    }
}

}  // namespace quillmar::gpg_adapter
