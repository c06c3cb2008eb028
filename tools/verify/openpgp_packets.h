// What the data lines of an armor hold, told from the tags of their OpenPGP
// packets: a detached signature carries signature packets only; a signed
// message carries the signed text as well.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::verify {

// The bytes the armor's data lines stand for: the base64 of every line but
// the checksum line (the one that begins with '='). Nothing when a line holds
// anything but base64.
std::optional<std::string> armor_data(const std::vector<std::string>& data_lines);

enum class packet_content {
    detached_signature, // one or more signature packets, nothing else
    signed_message,     // a one-pass signature, compressed or literal data
    other,              // other packets, or bytes that are no packets
};

// Reads the packet headers of `data` in turn. The first one-pass signature,
// compressed data or literal data packet makes a signed message, whatever
// follows; a packet of another tag, or a length that runs past the end,
// makes it something else.
packet_content classify_packets(std::string_view data);

}  // namespace quillmar::verify
