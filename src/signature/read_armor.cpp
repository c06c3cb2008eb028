#include "signature/read_armor.h"

#include "common/armor.h"
#include "common/lines.h"
#include "common/messages.h"
#include "common/text_file.h"
#include "signature/invoke_signer.h"

namespace quillmar {

namespace {

failure problem(std::string_view message) { return failure{std::string(message), {}}; }

}  // namespace

result<armored_signature> parse_armored_signature(std::string_view armor) {
    using namespace pgp_armor;
    const std::string end_marker = marker_line(edge::end, kind::message);
    armored_signature taken;
    std::size_t pos = 0;
    next_line(armor, pos); // the opening line
    std::optional<std::string_view> found = version_text(next_line(armor, pos));
    // A version that is empty or only blanks would let the first signed name
    // stand where a verifier reads the version.
    // It stands as one word in X-PGP-Sig, whatever the signer wrote there.
    if (found) taken.version = one_word(*found);
    if (taken.version.empty()) return problem(messages::armor_no_version);

    for (;;) { // further armor headers, up to the empty line that ends them
        std::string_view line = next_line(armor, pos);
        if (line.empty()) return problem(messages::armor_no_header_end);
        if (without_line_end(line).empty()) break;
    }
    for (;;) {
        std::string_view line = next_line(armor, pos);
        if (line.empty()) return problem(messages::armor_no_end_line);
        if (line.starts_with(end_marker)) break;
        if (line.back() != '\n') return problem(messages::armor_no_end_line);
        if (line.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return problem(messages::armor_blank_line);
        taken.lines += '\t';
        taken.lines += without_line_end(line);
        taken.lines += '\n';
    }
    if (taken.lines.empty()) return problem(messages::armor_no_data);
    return taken;
}

result<armored_signature> read_armored_signature(const std::string& path, const std::string& signer) {
    // What the signer left there is read only when it is a file of its own:
    // never through a link, never from a FIFO.
    const file_text armor = read_text_file(path, platform::file_rule::regular_not_link);
    switch (armor.status) {
    case read_status::cannot_open:
        return failure{std::string(messages::cannot_open_armor), signer_left_no_armor(signer, path)};
    case read_status::read_error: return problem(messages::cannot_read_armor);
    case read_status::ok: break;
    }
    return parse_armored_signature(armor.text);
}

}  // namespace quillmar
