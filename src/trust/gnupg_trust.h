// What the programs that run gpg trust: gpg itself, found once and run by
// the path that was checked, and the GnuPG home it reads, with the programs
// its configuration names. Another user who could change any of them could
// run a program as this user, next to the key, or choose what gpg signs or
// which keys it trusts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillmar {

// The GnuPG program `name` (gpg, gpgv) to run: found in PATH's directories
// named from the root (never the working directory, nor one named relative
// to it), checked from the root down as quillmar checks its signer, every
// link resolved. Nothing when there is none; the failure's line names what
// another user could change, its cause why that matters and the fix.
result<std::optional<std::string>> trusted_gnupg_program(const std::string& name);

// trusted_gnupg_program("gpg"), where having none is a failure too.
result<std::string> trusted_gpg();

// The GnuPG home gpg reads when it is given none: GNUPGHOME, else ~/.gnupg
// (Windows: %APPDATA%\gnupg); empty when neither can be told.
std::string default_gnupg_home();

// A program that a line of a GnuPG configuration file names.
struct configured_program {
    std::string option; // "agent-program"
    std::string file;   // as written
};

// The programs `conf` (the text of gpg.conf, gpg-agent.conf or dirmngr.conf)
// names for gpg to run: agent-program, dirmngr-program and pinentry-program,
// written with or without "--", as gpg reads its options.
std::vector<configured_program> programs_named_in(std::string_view conf);

// Checks the GnuPG home `home` from the root down, every entry directly in
// it, and the programs its gpg.conf and gpg-agent.conf name, as programs.
// The home must exist: one made after this check, by gpg or by another
// user, would never be checked, so a missing home is refused with the fix.
result<void> check_gnupg_home(const std::string& home);

// The home gpg is to use: default_gnupg_home(), checked by
// check_gnupg_home; a failure where it cannot be told.
result<std::string> trusted_default_gnupg_home();

// gpg's arguments that have it use the home `home`, which check_gnupg_home
// passed, and no other (nothing is made between the check and the run), and
// never show a photo: the photo viewer that a gpg.conf may name is a shell
// command, which no check could judge.
std::vector<std::string> gpg_home_arguments(const std::string& home);

}  // namespace quillmar
