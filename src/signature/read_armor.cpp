#include "signature/read_armor.h"

#include "common/armor.h"
#include "common/lines.h"
#include "common/text_file.h"

namespace quillmar {

armor_status parse_armored_signature(std::string_view armor, std::string& signature,
                                     std::string& version) {
    using namespace pgp_armor;
    const std::string end_marker = marker_line(edge::end, kind::message);
    signature.clear();
    version.clear();
    std::size_t pos = 0;
    next_line(armor, pos); // the opening line
    std::optional<std::string_view> found = version_text(next_line(armor, pos));
    // A version that is empty or only blanks would let the first signed name
    // stand where a verifier reads the version.
    // It stands as one word in X-PGP-Sig, whatever the signer wrote there.
    version = found ? one_word(*found) : std::string();
    if (version.empty()) return armor_status::no_version;

    for (;;) { // further armor headers, up to the empty line that ends them
        std::string_view line = next_line(armor, pos);
        if (line.empty()) return armor_status::no_header_end;
        if (without_line_end(line).empty()) break;
    }
    for (;;) {
        std::string_view line = next_line(armor, pos);
        if (line.empty()) return armor_status::no_end_line;
        if (line.starts_with(end_marker)) break;
        if (line.back() != '\n') return armor_status::no_end_line;
        if (line.find_first_not_of(" \t\r\n") == std::string_view::npos)
            return armor_status::blank_line;
        signature += '\t';
        signature += without_line_end(line);
        signature += '\n';
    }
    return signature.empty() ? armor_status::no_data : armor_status::ok;
}

armor_status read_armored_signature(const std::string& path, std::string& signature,
                                    std::string& version) {
    std::string armor;
    // What the signer left there is read only when it is a file of its own:
    // never through a link, never from a FIFO.
    switch (read_text_file(path, armor, platform::file_rule::regular_not_link)) {
    case read_status::cannot_open: return armor_status::cannot_open;
    case read_status::read_error: return armor_status::read_error;
    case read_status::ok: break;
    }
    return parse_armored_signature(armor, signature, version);
}

}  // namespace quillmar
