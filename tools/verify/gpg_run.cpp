#include "verify/gpg_run.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "common/armor.h"
#include "common/lines.h"
#include "common/messages.h"
#include "common/report.h"
#include "common/text_file.h"
#include "gnupg/colon_listing.h"
#include "gnupg/gnupg_run.h"
#include "gnupg/status_line.h"
#include "platform/files.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "platform/processes.h"
#include "trust/gnupg_trust.h"
#include "trust/path_refusal.h"
#include "verify/verify_arguments.h"
#include "verify/verify_messages.h"

namespace quillmar::verify {

namespace {

namespace fs = std::filesystem;

// The GnuPG program `program` (gpg or gpgv), found, and checked from the
// root down, once a run: nothing another user could change runs as the news
// server.
const result<std::optional<std::string>>& gnupg_program(const std::string& program) {
    static std::map<std::string, result<std::optional<std::string>>> found;
    auto known = found.find(program);
    if (known == found.end()) known = found.emplace(program, trusted_gnupg_program(program)).first;
    return known->second;
}

// Starts `program` with `home` (the keys' arguments) and `args` and waits
// for it: every run of GnuPG goes through here. A program that is not found
// or not trusted does not start, and says why.
platform::program_result start_gnupg(const std::string& program, const std::vector<std::string>& home,
                                     const std::vector<std::string>& args, const platform::program_options& options = {}) {
    const result<std::optional<std::string>>& file = gnupg_program(program);
    platform::program_result refused;
    if (!file) {
        refused.error = in_one_sentence(file.error());
        return refused;
    }
    if (!*file) {
        const std::string fix = missing_gnupg_fix();
        refused.error = std::string(messages::program::none_in_path) + (fix.empty() ? "" : "; " + fix);
        return refused;
    }
    return gnupg::run_gnupg({program, **file}, home, args, options);
}

platform::program_result start_gpg(const std::vector<std::string>& home, const std::vector<std::string>& args,
                                   const platform::program_options& options = {}) {
    return start_gnupg("gpg", home, args, options);
}

const std::vector<std::string> quiet = {"--batch", "--no-tty"};

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second,
                                std::initializer_list<std::string> third) {
    first.insert(first.end(), second.begin(), second.end());
    first.insert(first.end(), third.begin(), third.end());
    return first;
}

// The keys of the keyring file at `path`: a regular file (not a pipe or a
// device, which could hold gpg up) that no other user could change, nor any
// directory or link on the way to it (gpg then reads it by a path that only
// this user or root can change).
result<std::string> read_keyring(const std::string& path) {
    const std::string name = report::visible(path);
    using verify_messages::fill;
    const platform::checked_file opened = platform::open_checked(path, platform::entry_rule::own_file);
    file_text read = read_opened_file(opened.opened, opened.error);
    if (!read.ok())
        return failure{fill(verify_messages::cannot_read,
                            {fill(verify_messages::keyring_named, {name}), report::file_failure(path, read.error)})};
    if (opened.check.fault)
        return failure{in_one_sentence(path_refusal(fill(verify_messages::keyring_named, {name}), *opened.check.fault,
                                                       {"another user could choose the keys that sign for your server"})) +
                          "."};
    return std::move(read.text);
}

// The home gpg is given in the scratch directory for a keyring file, made
// when first needed: gpg reads a keyring name without a directory from its
// home, and no other keyring is consulted.
result<std::string> scratch_home(scratch_space& scratch) {
    const platform::temporary_directory* dir = scratch.directory();
    if (!dir) return failure{std::string(verify_messages::no_temporary_directory)};
    std::error_code ec;
    const fs::path home = platform::file_path(*dir / "home");
    if (fs::create_directory(home, ec)) fs::permissions(home, fs::perms::owner_all, ec);
    return *dir / "home";
}

// The name of the keyring gpg is to read for the keyring file at `path`,
// holding `keys`. gpg reads a keyring or a keybox as it is, but an armored
// key file (gpg --armor --export) only once its armor is taken off, into
// the scratch directory.
result<std::string> keyring_for_gpg(const std::string& path, const std::string& keys, scratch_space& scratch) {
    std::error_code ec;
    if (!pgp_armor::begins_with_armor(keys)) return platform::path_name(fs::absolute(platform::file_path(path), ec));
    const result<std::string> home = scratch_home(scratch);
    if (!home) return home.error();
    const std::string keyring = *scratch.directory() / "keyring.gpg";
    const platform::program_result dearmor =
        start_gpg({"--homedir", *home}, joined(quiet, {"--quiet", "--yes", "--output", keyring}, {"--dearmor", path}));
    if (!dearmor.started)
        return failure{verify_messages::fill(verify_messages::cannot_run_gpg, {report::not_started(dearmor)})};
    if (dearmor.status() != 0)
        return failure{verify_messages::fill(verify_messages::cannot_dearmor,
                                             {report::visible(path), report::how_ended(dearmor)})};
    return keyring;
}

// The keys of the keyring file at `path` and no other. gpgv is given the
// keyring alone: with a keyring named from the root it reads nothing of a
// home. gpg's home is made when gpg is needed (home_for_gpg).
result<gpg_keys> keyring_home(const std::string& path, scratch_space& scratch) {
    result<std::string> keys = read_keyring(path);
    if (!keys) return keys.error();
    const result<std::string> keyring = keyring_for_gpg(path, *keys, scratch);
    if (!keyring) return keyring.error();
    return gpg_keys{{}, verify_messages::fill(verify_messages::keyring_named, {report::visible(path)}), *keyring,
                    std::move(*keys), {"--keyring", *keyring}};
}

// gpg's arguments for the keys, a keyring file's home made now if it is not
// yet.
result<void> home_for_gpg(gpg_keys& keys, scratch_space& scratch) {
    if (!keys.home.empty() || keys.keyring.empty()) return {};
    const result<std::string> home = scratch_home(scratch);
    if (!home) return home.error();
    keys.home = gpg_home_arguments(*home);
    keys.home.insert(keys.home.end(), {"--no-default-keyring", "--keyring", keys.keyring});
    return {};
}

// gpg's arguments for the GnuPG home `dir`, which must be a directory and
// pass check_gnupg_home.
result<gpg_keys> homedir_home(const std::string& dir) {
    std::error_code ec;
    const fs::file_status status = fs::status(platform::file_path(dir), ec);
    if (fs::exists(status) && !fs::is_directory(status))
        return failure{verify_messages::fill(verify_messages::home_not_a_directory, {report::visible(dir)})};
    if (const result<void> checked = check_gnupg_home(dir); !checked)
        return failure{in_one_sentence(checked.error()) + "."};
    return gpg_keys{gpg_home_arguments(dir), verify_messages::fill(verify_messages::home_named, {report::visible(dir)}),
                    {}, {}, {}};
}

// gpg's own words (its output that is not a status line) on standard error.
void pass_on_gpg_log(std::string_view output, int exit_status) {
    std::string log;
    std::size_t pos = 0;
    for (std::string_view line; !(line = next_line(output, pos)).empty();)
        if (!gnupg::status_line_of(without_line_end(line))) log.append(line);
    if (!log.empty() && log.back() != '\n') log += '\n';
    if (log.empty())
        report::line(stderr, "quillmar-verify",
                     verify_messages::fill(verify_messages::gpg_exit_status, {std::to_string(exit_status)}));
    else
        std::fputs(log.c_str(), stderr);
}

}  // namespace

std::string text_for_gpg(const server_check& check) {
    std::string lines;
    lines.reserve(check.text.size());
    for (std::size_t pos = 0; pos < check.text.size();) {
        std::string_view line = next_line(check.text, pos);
        const bool ended = line.ends_with('\n');
        lines.append(without_line_end(line));
        if (ended) lines += '\n';
    }
    return lines;
}

const platform::temporary_directory* scratch_space::directory() {
    if (!made_) made_.emplace("quillmar-verify-");
    return made_->made() ? &*made_ : nullptr;
}

result<gpg_keys> prepare_keys(const verify_arguments& given, scratch_space& scratch) {
    if (!given.keyring.empty()) return keyring_home(given.keyring, scratch);
    if (!given.homedir.empty()) return homedir_home(given.homedir);
    // The default home is checked as --homedir's, and gpg is given it.
    const result<std::string> home = trusted_default_gnupg_home();
    if (!home) return failure{in_one_sentence(home.error()) + "."};
    return gpg_keys{gpg_home_arguments(*home), verify_messages::fill(verify_messages::home_named, {report::visible(*home)}),
                    {}, {}, {}};
}

result<gpg_verdict> check_signature(const server_check& check, gpg_keys& keys, scratch_space& scratch,
                                    bool show_output) {
    const std::string text = text_for_gpg(check);
    // The files gpg, and gpgv where no pipe can take them, are given.
    const auto write_files = [&]() -> result<std::pair<std::string, std::string>> {
        const platform::temporary_directory* dir = scratch.directory();
        if (!dir) return failure{std::string(verify_messages::no_temporary_directory)};
        const std::string signature = *dir / "signature.asc", signed_text = *dir / "text";
        // The last article's files are removed, not emptied and written
        // again: ext4 flushes a file rewritten after its truncation to the
        // disk when it is closed, and a run of many articles would wait for
        // the disk on each.
        platform::delete_file(signature);
        platform::delete_file(signed_text);
        if (!write_text_file(signature, check.signature) || !write_text_file(signed_text, text))
            return failure{std::string(verify_messages::no_temporary_file)};
        return std::pair{signature, signed_text};
    };
    // The status lines and the messages both come through standard output,
    // told apart by the status lines' prefix: no file to make and read back
    // for each article.
    std::string output;
    platform::program_options options;
    options.output = &output;
    const std::vector<std::string> common = {"--status-fd", "1", "--logger-fd", "1"};
    platform::program_result gpg;
    if (!keys.gpgv.empty()) {
        // gpgv reads the signature and the text through pipes: nothing
        // between the rebuild and the check that another user could change,
        // and no file to write and remove for each article.
        if (const std::string signature = platform::input_name(3); !signature.empty()) {
            options.inputs = {{3, check.signature}, {4, text}};
            gpg = start_gnupg("gpgv", keys.gpgv, joined(common, {}, {signature, platform::input_name(4)}), options);
            options.inputs.clear();
        } else if (const result<std::optional<std::string>>& found = gnupg_program("gpgv"); found && *found) {
            const result<std::pair<std::string, std::string>> files = write_files();
            if (!files) return files.error();
            gpg = start_gnupg("gpgv", keys.gpgv, joined(common, {}, {files->first, files->second}), options);
        }
        // A gpgv that another user could change is refused, not passed over.
        if (const result<std::optional<std::string>>& found = gnupg_program("gpgv"); !found)
            return failure{verify_messages::fill(verify_messages::cannot_run_gpgv, {in_one_sentence(found.error())})};
    }
    if (!gpg.started) {
        if (const result<void> home = home_for_gpg(keys, scratch); !home) return home.error();
        const result<std::pair<std::string, std::string>> files = write_files();
        if (!files) return files.error();
        output.clear();
        gpg = start_gpg(keys.home,
                        joined(quiet, common,
                               {"--trust-model", "always", "--no-auto-key-retrieve", "--verify", files->first,
                                files->second}),
                        options);
    }
    if (!gpg.started) return failure{verify_messages::fill(verify_messages::cannot_run_gpg, {report::not_started(gpg)})};
    if (!gpg.exited) return failure{verify_messages::fill(verify_messages::gpg_ended, {report::how_ended(gpg)})};
    gpg_verdict verdict = read_gpg_status(output, gpg.exit_status);
    if (show_output || verdict.result == gpg_verdict::gpg_failed) pass_on_gpg_log(output, gpg.exit_status);
    return verdict;
}

user_id_listing read_key_listing(std::string_view listing) {
    user_id_listing keys;
    std::vector<std::string>* current = nullptr;
    bool want_fingerprint = false;
    for (const gnupg::colon_record& record : gnupg::read_colon_listing(listing)) {
        if (record.type == "pub") {
            want_fingerprint = true;
            current = nullptr;
        } else if (record.type == "sub") {
            want_fingerprint = false;
        } else if (record.type == "fpr" && want_fingerprint && record.field_count > 9) {
            current = &keys[std::string(record.fingerprint())];
            want_fingerprint = false;
        } else if (record.type == "uid" && current && record.field_count > 9 && record.validity != "r") {
            current->push_back(record.user_id());
        }
    }
    return keys;
}

result<user_id_listing> list_user_ids(gpg_keys& keys, scratch_space& scratch) {
    if (!keys.keyring.empty())
        if (std::optional<user_id_listing> read = keyring_user_ids(keys.keys)) return std::move(*read);
    if (const result<void> home = home_for_gpg(keys, scratch); !home) return home.error();
    std::string listing;
    platform::program_options options;
    options.output = &listing;
    const platform::program_result gpg = start_gpg(
        keys.home,
        joined(quiet, {"--quiet", "--trust-model", "always"}, {"--with-colons", "--fixed-list-mode", "--list-keys"}),
        options);
    if (!gpg.started) return failure{verify_messages::fill(verify_messages::cannot_run_gpg, {report::not_started(gpg)})};
    if (gpg.status() != 0)
        return failure{verify_messages::fill(verify_messages::cannot_list_keys, {keys.named, report::how_ended(gpg)})};
    return read_key_listing(listing);
}

}  // namespace quillmar::verify
