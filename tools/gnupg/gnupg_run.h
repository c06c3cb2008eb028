// How the tools start GnuPG: gpg or gpgv, by the path that was checked
// (trusted_gnupg_program in trust/gnupg_trust.h), kept to the home or
// keyring that was checked. quillmar-gpg and quillmar-verify start GnuPG
// only through run_gnupg.
#pragma once

#include <string>
#include <vector>

#include "platform/processes.h"

namespace quillmar::gnupg {

// A GnuPG program as it was checked.
struct gnupg_program {
    std::string name; // "gpg" or "gpgv": its argv[0], and how messages name it
    std::string path; // the file that was checked, which is the one started
};

// Starts `program` and waits for it: `home` first (the arguments that keep
// it to the checked GnuPG home, gpg_home_arguments, with whatever every run
// of the caller's is given, or the keyring gpgv reads), then `args`.
platform::program_result run_gnupg(const gnupg_program& program, const std::vector<std::string>& home,
                                   const std::vector<std::string>& args, platform::program_options options = {});

}  // namespace quillmar::gnupg
