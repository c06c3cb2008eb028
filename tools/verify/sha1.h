// SHA-1 (FIPS 180-4), which names an OpenPGP v4 key: its fingerprint is the
// digest of the key's packet.
#pragma once

#include <array>
#include <string_view>

namespace quillmar::verify {

std::array<unsigned char, 20> sha1(std::string_view data);

}  // namespace quillmar::verify
