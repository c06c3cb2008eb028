#include "verify/signed_article.h"

#include "article/signed_headers.h"
#include "common/lines.h"

namespace quillmar::verify {

namespace {

constexpr std::string_view blanks = " \t\r";

std::string_view trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// The value's words, separated by blanks.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    for (std::size_t pos = 0;;) {
        std::size_t start = text.find_first_not_of(blanks, pos);
        if (start == std::string_view::npos) return found;
        pos = text.find_first_of(blanks, start);
        found.push_back(text.substr(start, pos == std::string_view::npos ? pos : pos - start));
    }
}

}  // namespace

sig_status read_pgp_sig(const article& a, pgp_sig& sig, std::string& problem) {
    static constexpr std::string_view name = "X-PGP-Sig";
    sig = {};
    std::size_t found = a.headers.count();
    for (std::size_t i = 0; i < a.headers.count(); ++i)
        if (header_name(a.header_line(i)) == name) found = i;
    if (found == a.headers.count()) return sig_status::absent;

    std::string_view value = without_line_feed(a.header_line(found)).substr(name.size() + 1);
    std::vector<std::string_view> parts = words(value);
    if (parts.size() != 2) {
        problem = parts.size() < 2 ? "it needs a version and the signed header names"
                                   : "it has words after the signed header names";
        return sig_status::malformed;
    }
    sig.version = parts[0];
    for (std::size_t pos = 0; pos <= parts[1].size();) {
        std::size_t comma = parts[1].find(',', pos);
        if (comma == std::string_view::npos) comma = parts[1].size();
        if (comma == pos) {
            problem = "it names an empty signed header";
            return sig_status::malformed;
        }
        sig.names.emplace_back(parts[1].substr(pos, comma - pos));
        pos = comma + 1;
    }

    for (std::size_t i = found + 1; i < a.headers.count(); ++i) {
        std::string_view line = a.header_line(i);
        if (line[0] != ' ' && line[0] != '\t') break;
        if (std::string_view armor_line = trimmed(without_line_feed(line)); !armor_line.empty())
            sig.armor_lines.emplace_back(armor_line);
    }
    if (sig.armor_lines.empty()) {
        problem = "it has no signature lines";
        return sig_status::malformed;
    }
    return sig_status::ok;
}

std::string armored_message(const pgp_sig& sig) {
    std::string armor = "-----BEGIN PGP MESSAGE-----\nVersion: " + sig.version + "\n\n";
    for (const std::string& line : sig.armor_lines) armor += line + "\n";
    return armor + "-----END PGP MESSAGE-----\n";
}

signed_header_set signed_headers_of(const article& a, const pgp_sig& sig) {
    signed_header_set set = make_signed_header_set(sig.names);
    pick_signed_headers(a, set);
    return set;
}

std::string describe_change(const signed_header_set& set, std::string_view body,
                            std::string_view signed_text) {
    for (std::size_t n = 0; n < set.names.size(); ++n)
        if (!set.found[n]) return "signed header " + set.names[n] + " is missing from the article";
    const std::string head = signing_input_head(set);
    if (signed_text.starts_with(head))
        return signed_text.substr(head.size()) == body ? "" : "body changed after signing";

    // Line 1 is the list of names, then one line per name.
    std::size_t head_pos = 0, text_pos = 0;
    for (std::size_t line = 0;; ++line) {
        std::string_view expected = next_line(head, head_pos);
        if (expected.empty() || expected != next_line(signed_text, text_pos)) {
            if (line == 0) return "list of signed headers changed after signing";
            if (line <= set.names.size())
                return "signed header " + set.names[line - 1] + " changed after signing";
            return "signed headers changed after signing";
        }
    }
}

}  // namespace quillmar::verify
