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

// What an option of a GnuPG configuration file names, and so how it is
// checked.
enum class named_kind {
    program,     // agent-program and the other *-program options: as gpg is
    file,        // keyring, primary-keyring, trustdb-name: a file of the home's
                 // when named without a directory
    entry,       // log-file, logger-file, extra-socket: of whatever type
    directories, // exec-path: a list of directories
};

// A file, program or directory that a line of a GnuPG configuration file
// names.
struct configured_entry {
    std::string option; // "agent-program"
    std::string file;   // as written, without the quotes around it
    named_kind kind = named_kind::program;
};

// What `conf` (the text of gpg.conf, gpg-agent.conf, dirmngr.conf or
// common.conf) names, written with or without "--", as gpg reads its
// options: keyring, primary-keyring, trustdb-name, exec-path,
// agent-program, dirmngr-program, pinentry-program, scdaemon-program,
// keyboxd-program, tpm2daemon-program, log-file, logger-file and
// extra-socket. Other lines are passed over.
std::vector<configured_entry> entries_named_in(std::string_view conf);

// Checks the GnuPG home `home` from the root down, every entry directly in
// it, and what its configuration files (gpg.conf, a gpg.conf-VERSION that
// gpg 2.2 prefers, gpg-agent.conf, dirmngr.conf, common.conf) name: programs
// as gpg is checked, files and entries as the home's own, each directory of
// exec-path as a directory of the user's; one that is not there must be in a
// directory where nobody else may make it.
// The home must exist: one made after this check, by gpg or by another
// user, would never be checked, so a missing home is refused with the fix.
result<void> check_gnupg_home(const std::string& home);

// What to do when a GnuPG program is in none of PATH's directories: on
// Windows, install Gpg4win; elsewhere "" (the system's packages hold it).
std::string missing_gnupg_fix();

// The home gpg is to use: default_gnupg_home(), checked by
// check_gnupg_home; a failure where it cannot be told.
result<std::string> trusted_default_gnupg_home();

// gpg's arguments that have it use the home `home`, which check_gnupg_home
// passed, and no other (nothing is made between the check and the run), and
// never show a photo: the photo viewer that a gpg.conf may name is a shell
// command, which no check could judge.
std::vector<std::string> gpg_home_arguments(const std::string& home);

}  // namespace quillmar
