#include "verify/openpgp_packets.h"

#include <cstdint>

#include "verify/sha1.h"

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

// A packet's header read: its tag and, when its length is given whole and
// within the data (`whole`), its body and where the next packet begins.
struct packet {
    int tag = 0;
    bool whole = false;
    std::string_view body;
    std::size_t end = 0;
};

// The packet at `pos` of `data`; nothing when no packet header begins there.
std::optional<packet> read_packet(std::string_view data, std::size_t pos) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(data[at]); };
    const unsigned char header = byte(pos++);
    if ((header & 0x80) == 0) return std::nullopt;
    packet read;
    std::uint64_t length = 0;
    std::size_t length_bytes;
    bool partial = false;
    if (header & 0x40) { // new format: the tag, then a length of 1, 2 or 5 bytes
        read.tag = header & 0x3F;
        if (pos >= data.size()) return std::nullopt;
        const unsigned char first = byte(pos);
        if (first < 192) {
            length_bytes = 1;
            length = first;
        } else if (first < 224) {
            length_bytes = 2;
            if (pos + 1 < data.size()) length = ((first - 192u) << 8) + byte(pos + 1) + 192;
        } else if (first == 255) {
            length_bytes = 5;
            for (std::size_t i = 1; i < 5 && pos + i < data.size(); ++i) length = length << 8 | byte(pos + i);
        } else {
            length_bytes = 1;
            partial = true;
        }
    } else { // old format: the tag and the size of the length in the header
        read.tag = (header >> 2) & 0x0F;
        const int type = header & 3;
        length_bytes = type == 3 ? 0 : std::size_t{1} << type;
        for (std::size_t i = 0; i < length_bytes && pos + i < data.size(); ++i) length = length << 8 | byte(pos + i);
        if (type == 3) length = data.size() - pos; // to the end
    }
    read.whole = !partial && length_bytes <= data.size() - pos && length <= data.size() - pos - length_bytes;
    if (read.whole) {
        read.body = data.substr(pos + length_bytes, static_cast<std::size_t>(length));
        read.end = pos + length_bytes + static_cast<std::size_t>(length);
    }
    return read;
}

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
    bool any = false;
    for (std::size_t pos = 0; pos < data.size();) {
        const std::optional<packet> read = read_packet(data, pos);
        if (!read) return packet_content::other;
        if (read->tag == one_pass_tag || read->tag == compressed_tag || read->tag == literal_tag)
            return packet_content::signed_message;
        if (read->tag != signature_tag || !read->whole) return packet_content::other;
        pos = read->end;
        any = true;
    }
    return any ? packet_content::detached_signature : packet_content::other;
}

namespace {

std::uint32_t big_endian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char c : bytes) value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

std::string hex_of(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) hex += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return hex;
}

// What a v4 signature says of itself: its type, when it was made, whom it
// names as its issuer (key id and fingerprint, upper-case hex) and whether
// it marks its user id primary.
struct signature_facts {
    int type = -1;
    std::uint32_t made = 0;
    std::string issuer_id, issuer_fingerprint;
    bool primary = false;
};

// The facts of a signature packet's body; nothing when it is malformed.
// Another version than 4 has a type of -1.
std::optional<signature_facts> read_signature(std::string_view body) {
    signature_facts facts;
    if (body.empty() || body[0] != 4) return facts;
    if (body.size() < 6) return std::nullopt;
    facts.type = static_cast<unsigned char>(body[1]);
    std::size_t pos = 4;
    for (int area = 0; area < 2; ++area) { // the hashed subpackets, then the others
        if (pos + 2 > body.size()) return std::nullopt;
        const std::size_t size = big_endian(body.substr(pos, 2));
        pos += 2;
        if (size > body.size() - pos) return std::nullopt;
        const std::string_view subpackets = body.substr(pos, size);
        pos += size;
        for (std::size_t at = 0; at < subpackets.size();) {
            const unsigned char first = static_cast<unsigned char>(subpackets[at]);
            std::size_t length, length_bytes;
            if (first < 192) length = first, length_bytes = 1;
            else if (first < 255 && at + 1 < subpackets.size())
                length = ((first - 192u) << 8) + static_cast<unsigned char>(subpackets[at + 1]) + 192, length_bytes = 2;
            else if (first == 255 && at + 5 <= subpackets.size())
                length = big_endian(subpackets.substr(at + 1, 4)), length_bytes = 5;
            else return std::nullopt;
            at += length_bytes;
            if (length == 0 || length > subpackets.size() - at) return std::nullopt;
            const int kind = static_cast<unsigned char>(subpackets[at]) & 0x7F;
            const std::string_view value = subpackets.substr(at + 1, length - 1);
            const auto hex = [&](std::string_view v) {
                return hex_of(reinterpret_cast<const unsigned char*>(v.data()), v.size());
            };
            if (area == 0 && kind == 2 && value.size() == 4) facts.made = big_endian(value);
            if (kind == 16 && value.size() == 8) facts.issuer_id = hex(value);
            if (kind == 33 && value.size() == 21) facts.issuer_fingerprint = hex(value.substr(1));
            if (area == 0 && kind == 25 && value.size() == 1) facts.primary = value[0] != 0;
            at += length;
        }
    }
    return facts;
}

// The user ids of the keys in a run of packets, added to `keys`; false for
// what is not read as gpg reads it.
bool add_user_ids(std::string_view data, user_id_listing& keys) {
    constexpr int public_key_tag = 6, user_id_tag = 13, public_subkey_tag = 14, user_attribute_tag = 17;
    struct user_id {
        std::string text;
        std::uint32_t latest = 0;
        bool revoked = false, primary = false, signed_by_key = false;
    };
    std::string fingerprint;
    std::vector<user_id> ids;
    bool key_revoked = false;
    user_id* current = nullptr; // the last of `ids`, while its signatures follow
    bool on_key = false; // signatures right after the primary key
    const auto finish = [&] {
        if (fingerprint.empty()) return;
        std::vector<std::string>& listed = keys[fingerprint];
        // The primary: the newest self-signature among those marked
        // primary, else among all.
        const user_id* first = nullptr;
        for (bool marked : {true, false}) {
            for (const user_id& id : ids)
                if (id.signed_by_key && !id.revoked && (id.primary || !marked) && (!first || id.latest > first->latest))
                    first = &id;
            if (first) break;
        }
        if (key_revoked) return;
        if (first) listed.push_back(first->text);
        for (const user_id& id : ids)
            if (&id != first && !id.revoked) listed.push_back(id.text);
    };
    for (std::size_t pos = 0; pos < data.size();) {
        const std::optional<packet> read = read_packet(data, pos);
        if (!read || !read->whole) return false;
        pos = read->end;
        if (read->tag == public_key_tag) {
            finish();
            if (read->body.empty() || read->body[0] != 4 || read->body.size() > 0xFFFF) return false;
            std::string hashed = {'\x99', static_cast<char>(read->body.size() >> 8), static_cast<char>(read->body.size() & 0xFF)};
            hashed += read->body;
            const std::array<unsigned char, 20> digest = sha1(hashed);
            fingerprint = hex_of(digest.data(), digest.size());
            ids.clear();
            key_revoked = false;
            current = nullptr;
            on_key = true;
        } else if (fingerprint.empty()) {
            return false;
        } else if (read->tag == user_id_tag) {
            ids.push_back({std::string(read->body)});
            current = &ids.back();
            on_key = false;
        } else if (read->tag == public_subkey_tag || read->tag == user_attribute_tag) {
            current = nullptr;
            on_key = false;
        } else if (read->tag == signature_tag) {
            const std::optional<signature_facts> sig = read_signature(read->body);
            if (!sig) return false;
            const bool by_key = (!sig->issuer_fingerprint.empty() && sig->issuer_fingerprint == fingerprint) ||
                                (sig->issuer_fingerprint.empty() && !sig->issuer_id.empty() &&
                                 fingerprint.ends_with(sig->issuer_id));
            if (!by_key) continue;
            if (on_key && sig->type == 0x20) key_revoked = true;
            const bool certifies = sig->type >= 0x10 && sig->type <= 0x13;
            if (current && (certifies || sig->type == 0x30) && (!current->signed_by_key || sig->made >= current->latest)) {
                current->latest = sig->made;
                current->revoked = sig->type == 0x30;
                current->primary = certifies && sig->primary;
                current->signed_by_key = true;
            }
        }
    }
    finish();
    return true;
}

}  // namespace

std::optional<user_id_listing> keyring_user_ids(std::string_view keys) {
    user_id_listing listing;
    // A keybox: a header blob ("KBXf" at its ninth byte), then blobs, each
    // with its length and type; an OpenPGP blob (type 2) says where in it
    // its key block lies.
    if (keys.size() >= 32 && keys.substr(8, 4) == "KBXf") {
        for (std::size_t pos = 0; pos < keys.size();) {
            if (keys.size() - pos < 5) return std::nullopt;
            const std::size_t length = big_endian(keys.substr(pos, 4));
            if (length < 5 || length > keys.size() - pos) return std::nullopt;
            const std::string_view blob = keys.substr(pos, length);
            pos += length;
            if (blob[4] != 2) continue;
            if (blob.size() < 16) return std::nullopt;
            const std::size_t at = big_endian(blob.substr(8, 4)), size = big_endian(blob.substr(12, 4));
            if (at > blob.size() || size > blob.size() - at || !add_user_ids(blob.substr(at, size), listing))
                return std::nullopt;
        }
        return listing;
    }
    if (!add_user_ids(keys, listing)) return std::nullopt;
    return listing;
}

}  // namespace quillmar::verify
