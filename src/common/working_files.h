// The files a run keeps in its working directory, by name: the one place
// where these names are written. The run opens them by these names, its
// messages name them (common/messages.h puts them into the texts), and
// quillmar-gpg names the armor by the signer's rule below.
#pragma once

#include <string_view>

namespace quillmar {

// The settings: the signer and the user id it signs as.
inline constexpr char settings_file[] = "quillmar.ini";
// The signing input, which the run writes and the signer signs.
inline constexpr char signing_input_file[] = "pgp.tmp";
// The extension the signer gives its armor, in place of the extension of
// the file it signed, as PGP 2 names its output.
inline constexpr char armor_extension[] = ".asc";
// The signer's armor, which the run reads: the signing input's name by the
// signer's rule.
inline constexpr char armor_file[] = "pgp.asc";
// The file whose lock a run holds while it uses the working files, so that
// runs in one working directory take turns. It stays, empty.
inline constexpr char lock_file[] = "quillmar.lock";

// The armor is named from the signing input by that rule, so that a signer
// such as quillmar-gpg writes it where the run reads it.
static_assert([] {
    const std::string_view input = signing_input_file, armor = armor_file;
    const std::string_view stem = input.substr(0, input.rfind('.'));
    return armor.starts_with(stem) && armor.substr(stem.size()) == armor_extension;
}());

}  // namespace quillmar
