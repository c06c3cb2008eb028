// The credentials for a news server, from a netrc file as curl and ftp read
// it: "machine HOST login NAME password SECRET", words separated by blanks
// and line ends, "macdef" definitions passed over. A "default" entry is
// never used: a password is sent only to the host it was written for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/text_file.h"

namespace quillmar::post {

struct credentials {
    std::string login;
    std::string password;
};

// The entries of the netrc text for `host` (letter case ignored), in the
// file's order.
std::vector<credentials> netrc_entries(std::string_view text, std::string_view host);

// The entry to use for `host`: the one whose login is `user` where a user is
// given, else the first. Nothing when the text has no entry for the host; a
// failure when it has entries, but none for `user` or none with a password.
result<std::optional<credentials>> netrc_credentials(std::string_view text, std::string_view host,
                                                     const std::string& user);

// The file's name when --netrc does not give one: ~/.netrc (Windows:
// %USERPROFILE%\_netrc), or empty when the home is unknown.
std::string default_netrc_file();

// The netrc file at `path`, read through the descriptor that the path check
// judged, and why it may not be used, which counts once it has an entry for
// the host: another user could change it or a directory on its way, or
// others may read it (POSIX: its mode gives its group or others any access;
// Windows: its access list grants anything to anyone but the user, SYSTEM
// and the Administrators).
struct netrc_file {
    file_text read;
    std::optional<std::string> problem; // nothing when it may be used
};
netrc_file read_netrc_file(const std::string& path);

}  // namespace quillmar::post
