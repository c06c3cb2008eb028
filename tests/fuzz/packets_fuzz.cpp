// The verifier's reader of an X-PGP-Sig's armor lines: their base64 decoded,
// and the OpenPGP packets told apart. Besides not crashing: every base64
// digit gives six bits, no more and no less; and what the packets make of a
// piece of data stays so when more data follows, since the verdict never
// rests on the end of the data alone. The same data read as a keyring (a
// keyring file or a keybox) gives, when it gives user ids at all, keys
// named by 40 hexadecimal digits and user ids that each stand in the data
// as they are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "verify/openpgp_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quillmar::verify::packet_content;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> lines;
    std::size_t digits = 0;
    for (std::string_view line : fuzz::lines_of(input)) {
        if (line.ends_with('\n')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (!line.starts_with('='))
            for (char c : line) digits += c != '=';
    }
    if (std::optional<std::string> decoded = quillmar::verify::armor_data(lines))
        FUZZ_CHECK(decoded->size() == digits * 6 / 8);

    const packet_content content = quillmar::verify::classify_packets(input);
    const std::string twice = std::string(input) + std::string(input);
    if (content != packet_content::other)
        FUZZ_CHECK(quillmar::verify::classify_packets(twice) == content);

    if (const auto listing = quillmar::verify::keyring_user_ids(input))
        for (const auto& [fingerprint, user_ids] : *listing) {
            FUZZ_CHECK(fingerprint.size() == 40 &&
                       fingerprint.find_first_not_of("0123456789ABCDEF") == std::string::npos);
            for (const std::string& user_id : user_ids) FUZZ_CHECK(input.find(user_id) != std::string_view::npos);
        }
    return 0;
}
