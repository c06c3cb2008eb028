// Running the signer on the signing input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"
#include "platform/processes.h"

namespace quillmar {

// The signer's arguments after its program path, each passed as one word:
// the user id after "-u", quiet output, an ASCII-armored signed message of
// the signing input.
std::vector<std::string> signer_arguments(const std::string& user_id);

// Runs the signer and waits for it. The signer inherits `turn`, the run's
// lock of the working directory when it is held, so that no later run uses
// the working files while this signer may still write them, even when the
// run is killed first. The signer succeeded only when it ended by itself
// with exit status 0.
platform::program_result invoke_signer(const std::string& program, const std::string& user_id,
                                       const platform::file_lock* turn);

// True when `program` names GnuPG itself (gpg, gpg1 or gpg2, with a directory
// or an .exe or not, letter case ignored), which takes a command line other
// than PGP 2's and needs quillmar-gpg in front of it.
bool names_gpg(std::string_view program);

}  // namespace quillmar
