// quillmar's own settings: the settings file, its keys and their slots, and
// the two values a run cannot sign without.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/result.h"
#include "common/working_files.h"
#include "platform/path_check.h"
#include "settings/settings_store.h"

namespace quillmar {

// The keys of quillmar.ini and their slots: the signer and the user id it
// signs as.
inline constexpr int pgp_path_slot = 0;
inline constexpr int sender_slot = 1;
inline constexpr std::array<settings_key, 2> settings_keys = {{{"pgp_path", pgp_path_slot},
                                                               {"sender", sender_slot}}};

// quillmar.ini as a run reads it: opened after every directory above it
// was checked, then judged by what was opened, and read from that (see
// platform::open_checked). `store` is the store for settings_keys with the
// file applied (see load_settings), or nothing when the file cannot be
// read: it is not there, not a regular file or a link to one, or in UTF-16.
// `check` says where it is and what another user could change on the way;
// the run reports that where it checks what it trusts. Nothing is printed.
// `reading` is what reading the file came to, kept to explain a missing value.
struct quillmar_settings {
    std::optional<settings_store> store;
    platform::checked_path check;
    settings_file_text reading;
};
quillmar_settings read_quillmar_settings();

// What the signer is run with: the signer's command and the user id.
struct signer_settings {
    std::string pgp_path;
    std::string sender;
};

// The values of the settings read; or, for the first key in table order
// that has none, the failure "no value for KEY in quillmar.ini." with why,
// as the run's own reading of quillmar.ini tells it: the file is not there
// (and where a sample is to be found), cannot be read (and why), is in
// UTF-16, or what its lines say (see diagnose_setting).
result<signer_settings> required_settings(const quillmar_settings& ini);

}  // namespace quillmar
