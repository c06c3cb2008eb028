// Running the signer on the signing input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/file_lock.h"
#include "platform/processes.h"

namespace quillmar {

// The signer's arguments after its program path, each passed as one word:
// the user id after "-u", quiet output, an ASCII-armored signed message of
// the signing input.
std::vector<std::string> signer_arguments(const std::string& user_id);

// Runs the signer `program` as `user_id` and waits for it: the file `file`
// (where the trust check found `program` and checked it), started under the
// name `program`; an empty `file` means there is no such program. The signer
// inherits `turn`, the run's lock of the working directory when it is held,
// so that no later run uses the working files while this signer may still
// write them, even when the run is killed first. The signer succeeded only
// when it ended by itself with exit status 0; otherwise the failure is
// messages::cannot_open_armor (whatever it left in the armor file is not
// read), with the cause: it could not be started, it was ended by a signal,
// its exit status, or that `program` names gpg itself.
result<void> invoke_signer(const std::string& program, const std::string& file, const std::string& user_id,
                           const platform::file_lock* turn);

// Why the armor at `armor_path` could not be opened after the signer
// `program` ended with exit status 0: it is not a regular file, or there is
// none that could be opened; or `program` names gpg itself.
std::string signer_left_no_armor(const std::string& program, const std::string& armor_path);

// True when `program` names GnuPG itself (gpg, gpg1 or gpg2, with a directory
// or an .exe or not, letter case ignored), which takes a command line other
// than PGP 2's and needs quillmar-gpg in front of it.
bool names_gpg(std::string_view program);

}  // namespace quillmar
