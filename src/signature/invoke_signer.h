// Running the signer on the signing input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quillmar {

// The signer's arguments after its program path, each passed as one word:
// the user id after "-u", quiet output, an ASCII-armored signed message of
// the signing input.
std::vector<std::string> signer_arguments(const std::string& user_id);

// Runs the signer and waits for it. How it went is returned but is not what
// judges it: the armor it leaves behind is. It tells why there is none.
platform::program_result invoke_signer(const std::string& program, const std::string& user_id);

// True when `program` names GnuPG itself (gpg, gpg1 or gpg2, with a directory
// or an .exe or not, letter case ignored), which takes a command line other
// than PGP 2's and needs quillmar-gpg in front of it.
bool names_gpg(std::string_view program);

}  // namespace quillmar
