/*
 * Decodes the base64 lines of an OpenPGP armor to bytes and tells from packet headers what such
 * bytes hold. The walk steps from header to header by the stated lengths, without reading packet
 * bodies. Signature packets alone make a detached signature; a one-pass, compressed or literal
 * packet makes a signed message, and anything malformed, unexpected or empty is other.
 */
#include "verify/openpgp_packets.h"

#include <cstdint>

namespace quillmar::verify {

namespace {

int base64_digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The packet tags of RFC 4880.
constexpr int signature_tag = 2, one_pass_tag = 4, compressed_tag = 8, literal_tag = 11;

}  // namespace

std::optional<std::string> armor_data(const std::vector<std::string>& data_lines) {
    std::string data;
    std::uint32_t bits = 0;
    int count = 0;
    bool padded = false;
    for (const std::string& line : data_lines) {
        if (line.starts_with('=')) continue; // the checksum line
        for (char c : line) {
            if (c == '=') {
                padded = true;
                continue;
            }
            int digit = base64_digit(c);
            // Padding may only end the data, so a digit after "=" is refused, even on a later
            // line.
            if (digit < 0 || padded) return std::nullopt;
            bits = bits << 6 | static_cast<std::uint32_t>(digit);
            // Each digit adds 6 bits and a byte leaves once 8 are waiting: four digits leave 0, 4,
            // 2 and 0 bits over after giving 0, 1, 1 and 1 bytes. Bits left at the end are
            // dropped.
            if ((count += 6) >= 8) {
                count -= 8;
                data += static_cast<char>((bits >> count) & 0xFF);
            }
        }
    }
    return data;
}

packet_content classify_packets(std::string_view data) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(data[at]); };
    bool any = false;
    for (std::size_t pos = 0; pos < data.size();) {
        unsigned char header = byte(pos++);
        if ((header & 0x80) == 0) return packet_content::other;
        int tag;
        std::uint64_t length = 0;
        std::size_t length_bytes;
        bool partial = false;
        if (header & 0x40) { // new format: the tag, then a length of 1, 2 or 5 bytes
            tag = header & 0x3F;
            if (pos >= data.size()) return packet_content::other;
            unsigned char first = byte(pos);
            if (first < 192) {
                length_bytes = 1;
                length = first;
            } else if (first < 224) {
                length_bytes = 2;
                // First byte 193 and second 10 give 256 + 10 + 192 = 458.
                if (pos + 1 < data.size()) length = ((first - 192u) << 8) + byte(pos + 1) + 192;
            } else if (first == 255) {
                length_bytes = 5;
                for (std::size_t i = 1; i < 5 && pos + i < data.size(); ++i)
                    length = length << 8 | byte(pos + i);
            } else {
                length_bytes = 1;
                partial = true;
            }
        } else { // old format: the tag and the size of the length in the header
            tag = (header >> 2) & 0x0F;
            int type = header & 3;
            // Types 0, 1 and 2 mean 1, 2 and 4 length bytes. Header 0x89 is tag 2 with type 1, so
            // two bytes follow.
            length_bytes = type == 3 ? 0 : std::size_t{1} << type;
            for (std::size_t i = 0; i < length_bytes && pos + i < data.size(); ++i)
                length = length << 8 | byte(pos + i);
            if (type == 3) length = data.size() - pos; // to the end
        }
        // Comes before the length checks, so a message packet counts even when partial or cut
        // short.
        if (tag == one_pass_tag || tag == compressed_tag || tag == literal_tag)
            return packet_content::signed_message;
        // Testing length_bytes first keeps the subtraction after it from wrapping, and a length
        // field cut off by the end of the data is refused here.
        if (tag != signature_tag || partial || length_bytes > data.size() - pos ||
            length > data.size() - pos - length_bytes)
            return packet_content::other;
        pos += length_bytes + static_cast<std::size_t>(length);
        any = true;
    }
    return any ? packet_content::detached_signature : packet_content::other;
}

}  // namespace quillmar::verify
