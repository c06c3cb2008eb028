#include "trust/gnupg_trust.h"

#include <filesystem>
#include <system_error>

#include "common/messages.h"
#include "common/text_file.h"
#include "platform/access.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "platform/processes.h"
#include "trust/path_refusal.h"

namespace quillmar {

namespace {

namespace fs = std::filesystem;
using platform::entry_rule;

constexpr stake runs_as_you{messages::trust::change_signer};
constexpr stake home_stake{"another user could choose the programs gpg runs as you and the keys it trusts"};
constexpr stake missing_home_stake{"it must be there, and checked, before gpg starts: whoever made it later would "
                                   "choose the programs gpg runs as you and the keys it trusts"};

// The configuration files whose programs gpg or its agent runs.
constexpr const char* configuration_files[] = {"gpg.conf", "gpg-agent.conf", "dirmngr.conf"};

// A program that a configuration file names, checked as gpg is.
result<void> check_configured(const configured_program& named, const std::string& conf) {
    const std::string what = named.option + " " + named.file + " (in " + conf + ")";
    const std::optional<found_program> program = find_checked_program(named.file);
    if (!program) return {}; // gpg cannot run it either
    if (counts(program->checked, true)) return path_refusal(what, *program->checked.fault, runs_as_you);
    return {};
}

std::string word_after(std::string_view line, std::size_t at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = line.size();
    while (end > at && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
    return std::string(line.substr(at, end - at));
}

}  // namespace

result<std::optional<std::string>> trusted_gnupg_program(const std::string& name) {
    const std::optional<found_program> found = find_checked_program(name);
    if (!found) return std::optional<std::string>();
    if (found->checked.fault) return path_refusal(name + " " + found->file, *found->checked.fault, runs_as_you);
    return std::optional<std::string>(found->checked.physical);
}

result<std::string> trusted_gpg() {
    const result<std::optional<std::string>> gpg = trusted_gnupg_program("gpg");
    if (!gpg) return gpg.error();
    if (!*gpg)
        return failure{"cannot run gpg: there is none in PATH's directories (a directory named relative to "
                       "the working directory is never searched).",
                       ""};
    return **gpg;
}

std::string default_gnupg_home() {
    if (const std::optional<std::string> set = platform::environment_value("GNUPGHOME"); set && !set->empty())
        return *set;
    return platform::default_gnupg_home();
}

std::vector<configured_program> programs_named_in(std::string_view conf) {
    std::vector<configured_program> named;
    while (!conf.empty()) {
        const std::size_t end = conf.find('\n');
        std::string_view line = conf.substr(0, end);
        conf.remove_prefix(end == std::string_view::npos ? conf.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.starts_with("--")) line.remove_prefix(2);
        for (const char* option : {"agent-program", "dirmngr-program", "pinentry-program"}) {
            const std::string_view name = option;
            if (!line.starts_with(name)) continue;
            const std::size_t after = name.size();
            if (after < line.size() && line[after] != ' ' && line[after] != '\t' && line[after] != '=') continue;
            const std::string file = word_after(line, after + (after < line.size() && line[after] == '=' ? 1 : 0));
            if (!file.empty()) named.push_back({std::string(name), file});
        }
    }
    return named;
}

result<void> check_gnupg_home(const std::string& home) {
    const platform::checked_path checked = platform::check_path(home, entry_rule::own_directory);
    if (checked.fault && checked.fault->missing) {
        platform::path_fault missing = *checked.fault;
        missing.where = platform::path_fault::place::entry;
        missing.problem = {platform::problem_kind::does_not_exist};
        missing.fix = platform::make_directory_fix(home);
        return path_refusal("the GnuPG home " + home, missing, missing_home_stake);
    }
    if (checked.fault) return path_refusal("the GnuPG home " + home, *checked.fault, home_stake);

    std::error_code ec;
    const fs::path dir = platform::file_path(checked.physical);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = platform::path_name(it->path());
        const platform::checked_path inside = platform::check_path(entry, entry_rule::own_entry);
        if (counts(inside, true)) return path_refusal(entry + " in the GnuPG home", *inside.fault, home_stake);
    }
    for (const char* name : configuration_files) {
        const std::string conf = platform::path_name(dir / name);
        const platform::checked_file opened = platform::open_checked(conf, entry_rule::own_file);
        const file_text text = read_opened_file(opened.opened, opened.error);
        if (!text.ok()) continue;
        for (const configured_program& named : programs_named_in(text.text))
            if (const result<void> ok = check_configured(named, conf); !ok) return ok;
    }
    return {};
}

result<std::string> trusted_default_gnupg_home() {
    const std::string home = default_gnupg_home();
    if (home.empty())
        return failure{"cannot tell which GnuPG home to use: neither GNUPGHOME nor the home directory is known.",
                       "set GNUPGHOME to the home that holds the keys"};
    if (const result<void> checked = check_gnupg_home(home); !checked) return checked.error();
    return home;
}

std::vector<std::string> gpg_home_arguments(const std::string& home) {
    return {"--homedir", home, "--list-options", "no-show-photos", "--verify-options", "no-show-photos"};
}

}  // namespace quillmar
