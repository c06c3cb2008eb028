// The ASCII armor as quillmar, quillmar-gpg and quillmar-verify know it: the
// BEGIN and END lines and the kinds they name, the Version header, and the
// layout of a whole armor. The run reads an armor labelled "PGP MESSAGE", as
// PGP 2 labelled every armor it wrote; news servers check a detached
// signature, labelled "PGP SIGNATURE". The label is covered by neither the
// signature nor the armor's checksum.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::pgp_armor {

enum class kind { message, signature };
enum class edge { begin, end };

// "BEGIN PGP MESSAGE", "END PGP SIGNATURE": the marker as messages name it.
std::string marker(edge e, kind k);

// "-----BEGIN PGP MESSAGE-----": the whole marker line, without line feed.
std::string marker_line(edge e, kind k);

// The kind that `line` (a line feed, or CR LF, after it allowed) names as a
// marker line of `e`, written exactly so; nothing for any other line.
std::optional<kind> marker_kind(std::string_view line, edge e);

// True when the first line of `text` that is not blank begins an armor of any
// kind ("-----BEGIN PGP ", as in "PGP PUBLIC KEY BLOCK").
bool begins_with_armor(std::string_view text);

// The name of the header that carries the version.
inline constexpr std::string_view version_header = "Version";

// The version text of the armor's version line: after the first colon that
// follows the line's first word (further colons passed over), up to the next
// colon or the end of the line (its line feed, or CR LF). Spaces are kept,
// so "Version: 2.6.3" gives " 2.6.3". Nothing when the line has no such colon.
std::optional<std::string_view> version_text(std::string_view line);

// True when `line` is a Version header: its name, written exactly so, then a colon.
bool is_version_header(std::string_view line);

// The version as one word, since it stands as one word in X-PGP-Sig: runs
// of spaces, tabs and carriage returns inside it become '-', those around it
// are dropped. "GnuPG v2.2.40" gives "GnuPG-v2.2.40".
std::string one_word(std::string_view version);

// "Version: " and the version, without line feed.
std::string version_line(std::string_view version);

// A whole armor of kind `k`: the BEGIN line, the Version header, the empty
// line that ends the headers, the data lines (checksum line last) and the
// END line, each with a line feed.
std::string compose(kind k, std::string_view version, const std::vector<std::string>& data_lines);

}  // namespace quillmar::pgp_armor
