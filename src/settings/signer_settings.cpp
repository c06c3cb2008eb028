#include "settings/signer_settings.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/messages.h"
#include "common/report.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "platform/processes.h"

namespace quillmar {

quillmar_settings read_quillmar_settings() {
    platform::checked_file opened = platform::open_checked(settings_file, platform::entry_rule::own_file);
    quillmar_settings read{std::nullopt, std::move(opened.check),
                           settings_text_of(read_opened_file(opened.opened, opened.error))};
    if (read.reading.status != settings_file_status::ok) return read;
    read.store = settings_create(settings_keys);
    apply_settings_text(*read.store, read.reading.text);
    return read;
}

namespace {

namespace fs = std::filesystem;

// Where the sample settings file is, for a user who has none: installed
// beside the program (the Windows folder) or in the documentation of the
// installation the program belongs to; else in the sources.
std::string sample_settings() {
    const fs::path program = platform::program_file();
    if (!program.empty()) {
        const fs::path dir = program.parent_path();
        // For a program /usr/bin/quillmar the candidates are /usr/bin/quillmar.ini and then
        // /usr/share/doc/quillmar/quillmar.ini; the first that is a regular file is named.
        for (const fs::path& sample :
             {dir / settings_file, dir.parent_path() / "share" / "doc" / "quillmar" / settings_file}) {
            std::error_code ec;
            if (fs::is_regular_file(sample, ec))
                return "copy the sample " + report::visible(platform::path_name(sample.lexically_normal())) +
                       " there";
        }
    }
    return "copy the sample examples/quillmar.ini of quillmar's sources there";
}

// Why quillmar.ini's text gives `key` no value, by what its lines say.
std::string text_cause(std::string_view text, std::string_view key) {
    const std::string file = settings_file;
    const setting_diagnosis d = diagnose_setting(text, key);
    const std::string where = file + " line " + std::to_string(d.line);
    const std::string k(key);
    using kind = setting_diagnosis::kind;
    switch (d.what) {
    case kind::no_line: return file + " has no line for " + k + ".";
    case kind::no_value: return where + " gives " + k + " no value.";
    case kind::tab_after_key:
        return where + " has a tab after " + k + "; only a space separates a key from its value.";
    case kind::sign_after_key:
        return where + " has '" + std::string(1, d.sign) + "' after " + k +
               "; only a space separates a key from its value.";
    case kind::indented:
        return where + " begins with a space or a tab and is skipped; write " + k +
               " at the start of the line.";
    case kind::lone_carriage_returns:
        return file + " has lines that end in a carriage return alone (CR), which quillmar does "
                      "not read as a line end: save it with LF or CR LF line ends.";
    // A value found now, though the store had none, leaves nothing to explain, so the cause is
    // empty.
    case kind::has_value: break;
    }
    return {};
}

// Why `key` has no value, by what the run's reading of quillmar.ini came
// to: it is not there or cannot be read, or what its lines say.
std::string settings_cause(const settings_file_text& read, std::string_view key) {
    const std::string file = settings_file;
    switch (read.status) {
    case settings_file_status::cannot_open:
        if (read.error == ENOENT) {
            std::error_code ec;
            return "there is no " + file + " in the working directory " +
                   report::visible(platform::path_name(fs::current_path(ec))) + "; " + sample_settings() + ".";
        }
        return report::unreadable(file, read.error);
    case settings_file_status::utf16:
        return file + " is saved in UTF-16 (Notepad's \"Unicode\"), which is not read; save it "
                      "as UTF-8 (in Notepad: Save As, Encoding UTF-8).";
    case settings_file_status::ok: break;
    }
    return text_cause(read.text, key);
}

}  // namespace

result<signer_settings> required_settings(const quillmar_settings& ini) {
    const settings_store store = ini.store.value_or(settings_create(settings_keys));
    for (const settings_key& key : settings_keys)
        if (!settings_get(store, key.slot))
            return failure{messages::fill(messages::no_value, {key.name}), settings_cause(ini.reading, key.name)};
    return signer_settings{std::string(*settings_get(store, pgp_path_slot)),
                           std::string(*settings_get(store, sender_slot))};
}

}  // namespace quillmar
