#include "verify/signed_article.h"

#include <algorithm>

#include "article/signed_headers.h"
#include "common/armor.h"
#include "common/lines.h"
#include "verify/openpgp_packets.h"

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

std::string detached_signature(const pgp_sig& sig) {
    return pgp_armor::compose(pgp_armor::kind::signature, sig.version, sig.armor_lines);
}

signed_header_set signed_headers_of(const article& a, const pgp_sig& sig) {
    signed_header_set set = make_signed_header_set(sig.names);
    pick_signed_headers(a, set);
    return set;
}

server_check rebuild_for_check(const article& a, const pgp_sig& sig) {
    const signed_header_set set = signed_headers_of(a, sig);
    // A server would rebuild a folded header with its continuation lines.
    if (std::optional<std::string> folded = folded_signed_header(a, set))
        return {"signed header " + *folded + " is folded; the signature covers its first line only",
                {}, {}};

    std::optional<std::string> data = armor_data(sig.armor_lines);
    if (data && classify_packets(*data) == packet_content::signed_message)
        return {"X-PGP-Sig holds a signed message, not a detached signature: news servers reject it",
                {}, {}};

    std::string left_out;
    for (const std::string& name : make_signed_header_set().names)
        if (std::find(sig.names.begin(), sig.names.end(), name) == sig.names.end())
            left_out += (left_out.empty() ? "" : ", ") + name;
    if (!left_out.empty()) return {"X-PGP-Sig leaves " + left_out + " unsigned", {}, {}};

    for (std::size_t n = 0; n < set.names.size(); ++n)
        if (!set.found[n])
            return {"signed header " + set.names[n] + " is missing from the article", {}, {}};
    return {{}, detached_signature(sig), signing_input_head(set) + std::string(a.body())};
}

}  // namespace quillmar::verify
