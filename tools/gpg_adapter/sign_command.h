// What quillmar-gpg makes of the signer command line the run passes, the gpg
// command line it runs for it, and the armor it hands back.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmar::gpg_adapter {

// "-u USERID", any "+name=value" options, "-sa FILE", in any order; -u and
// -sa exactly once each.
struct sign_request {
    std::string user_id;
    std::string file;
};

// The request, or nothing when the arguments are anything else.
std::optional<sign_request> parse_sign_arguments(const std::vector<std::string>& args);

// Where the armor goes: `file` with its extension replaced by ".asc"
// (pgp.tmp gives pgp.asc; a name without an extension gets one).
std::string armor_path_for(const std::string& file);

// gpg's arguments for an ASCII-armored, non-detached text signature of
// `file` with the key of `user_id`, written to `output`. They override the
// settings of a gpg.conf that would change the armor's layout.
std::vector<std::string> gpg_sign_arguments(const sign_request& request, const std::string& output);

// Makes the value of the armor's Version header (its second line) one word:
// runs of spaces and tabs inside it become '-', those around it are dropped,
// so "Version: GnuPG v2.2.40" becomes "Version: GnuPG-v2.2.40". Nothing else
// in the armor changes; the signature does not cover its header lines.
// False when the second line is no Version header with a value.
bool make_version_one_word(std::string& armor);

}  // namespace quillmar::gpg_adapter
