#include "verify/signed_article.h"

#include <algorithm>

#include "article/reading_refusals.h"
#include "common/armor.h"
#include "common/ascii.h"
#include "article/signed_header_set.h"
#include "common/lines.h"
#include "common/shown_text.h"
#include "verify/openpgp_packets.h"
#include "verify/verify_messages.h"

namespace quillmar::verify {

namespace {

// The carriage return counts as a blank, so one left at the end of a line never becomes part of a
// word or an armor line.
constexpr std::string_view blanks = " \t\r";

std::string_view trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// The value's words, separated by blanks.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    // In "a bc" the first word ends at pos 1 and the next search starts there. After the last word
    // pos is npos, from which find_first_not_of finds nothing, and the loop ends.
    for (std::size_t pos = 0;;) {
        std::size_t start = text.find_first_not_of(blanks, pos);
        if (start == std::string_view::npos) return found;
        pos = text.find_first_of(blanks, start);
        found.push_back(text.substr(start, pos == std::string_view::npos ? pos : pos - start));
    }
}

failure malformed(std::string_view problem) {
    return {verify_messages::fill(verify_messages::malformed_signature, {problem}), {}};
}

}  // namespace

result<pgp_sig> read_pgp_sig(const server_reading& reading) {
    static constexpr std::string_view name = "X-PGP-Sig";
    const std::vector<const header_field*> found = fields_named(reading, name);
    if (found.empty()) return failure{std::string(verify_messages::no_signature), {}};
    if (found.size() > 1) return malformed(verify_messages::sig_twice);

    std::size_t pos = 0;
    const std::string_view value = found.front()->value;
    std::vector<std::string_view> parts = words(without_line_end(next_line(value, pos)));
    if (parts.size() < 2) return malformed(verify_messages::sig_too_short);
    pgp_sig sig;
    sig.version = parts[0];
    for (std::size_t at = 0; at <= parts[1].size();) {
        std::size_t comma = parts[1].find(',', at);
        if (comma == std::string_view::npos) comma = parts[1].size();
        if (comma == at) return malformed(verify_messages::sig_empty_name);
        sig.names.emplace_back(parts[1].substr(at, comma - at));
        at = comma + 1;
    }

    while (pos < value.size())
        if (std::string_view line = trimmed(without_line_end(next_line(value, pos))); !line.empty())
            sig.armor_lines.emplace_back(line);
    // A server that joins folded headers onto one line leaves the armor lines
    // as words after the names; the signed text is the same.
    if (parts.size() > 2) {
        if (!sig.armor_lines.empty()) return malformed(verify_messages::sig_words_after_names);
        sig.armor_lines.assign(parts.begin() + 2, parts.end());
    }
    if (sig.armor_lines.empty()) return malformed(verify_messages::sig_no_lines);
    return sig;
}

std::string detached_signature(const pgp_sig& sig) {
    return pgp_armor::compose(pgp_armor::kind::signature, sig.version, sig.armor_lines);
}

server_check rebuild_for_check(const server_reading& reading, const pgp_sig& sig) {
    if (const std::vector<reading_refusal> twice = two_way_headers(reading, sig.names); !twice.empty())
        return {twice.front().message, {}, {}};
    if (const std::vector<reading_refusal> folded = folded_signed_headers(reading, sig.names); !folded.empty())
        return {folded.front().message, {}, {}};

    std::optional<std::string> data = armor_data(sig.armor_lines);
    if (data && classify_packets(*data) == packet_content::signed_message)
        return {std::string(verify_messages::signed_message),
                {}, {}};

    std::string left_out;
    for (const std::string& name : make_signed_header_set().names())
        if (std::none_of(sig.names.begin(), sig.names.end(),
                         [&](const std::string& n) { return equal_ignoring_case(n, name); }))
            left_out += (left_out.empty() ? "" : ", ") + name;
    if (!left_out.empty()) return {verify_messages::fill(verify_messages::leaves_unsigned, {left_out}), {}, {}};

    const rebuilt_text rebuilt = rebuild_signed_text(reading, sig.names);
    if (!rebuilt.missing.empty())
        return {verify_messages::fill(verify_messages::header_missing, {escaped(rebuilt.missing)}), {}, {}};
    return {{}, detached_signature(sig), rebuilt.as_written()};
}

}  // namespace quillmar::verify
