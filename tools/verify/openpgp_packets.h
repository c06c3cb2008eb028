// What the data lines of an armor hold, told from the tags of their OpenPGP
// packets: a detached signature carries signature packets only; a signed
// message carries the signed text as well.
#pragma once

#include <map>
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

// The user ids of each primary key, by its fingerprint: those not revoked,
// the primary user id first. A key with none has an empty list.
using user_id_listing = std::map<std::string, std::vector<std::string>>;

// The user ids of the keys of a keyring file (gpg --export) or a keybox
// (pubring.kbx), read from its packets as gpg lists them: a user id whose
// latest self-signature is a revocation is left out, and every one of a
// revoked key; the primary is the one of newest self-signature among those
// marked primary, else among all. Signatures are taken as they stand: the
// keyring is trusted. Nothing for anything else (an armored key file, a key
// of another version than 4, a packet that runs past its end): gpg lists
// those.
std::optional<user_id_listing> keyring_user_ids(std::string_view keys);

}  // namespace quillmar::verify
