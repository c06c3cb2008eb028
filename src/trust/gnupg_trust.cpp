#include "trust/gnupg_trust.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/messages.h"
#include "common/text_file.h"
#include "platform/access.h"
#include "platform/names.h"
#include "platform/path_check.h"
#include "platform/processes.h"
#include "trust/checked_program.h"
#include "trust/path_refusal.h"

namespace quillmar {

namespace {

namespace fs = std::filesystem;
using platform::entry_rule;

constexpr stake runs_as_you{messages::trust::change_signer};
constexpr stake home_stake{"another user could choose the programs gpg runs as you and the keys it trusts"};
constexpr stake missing_home_stake{"it must be there, and checked, before gpg starts: whoever made it later would "
                                   "choose the programs gpg runs as you and the keys it trusts"};

// The configuration files whose options gpg, its agent and its other
// daemons read: gpg 2.2 reads the first of gpg.conf-2.2.40, gpg.conf-2.2,
// gpg.conf-2 and gpg.conf, so every gpg.conf-VERSION counts too.
bool is_configuration_file(const std::string& name) {
    return name == "gpg.conf" || name.starts_with("gpg.conf-") || name == "gpg-agent.conf" ||
           name == "dirmngr.conf" || name == "common.conf";
}

constexpr struct {
    std::string_view option;
    named_kind kind;
} named_options[] = {
    {"keyring", named_kind::file},           {"primary-keyring", named_kind::file},
    {"trustdb-name", named_kind::file},      {"exec-path", named_kind::directories},
    {"agent-program", named_kind::program},  {"dirmngr-program", named_kind::program},
    {"pinentry-program", named_kind::program}, {"scdaemon-program", named_kind::program},
    {"keyboxd-program", named_kind::program}, {"tpm2daemon-program", named_kind::program},
    {"log-file", named_kind::entry},         {"logger-file", named_kind::entry},
    {"extra-socket", named_kind::entry},
};

// Where gpg finds what `named` names: "~/" is the home directory; a file of
// the keyring options without a directory is in the GnuPG home. A keyring
// may carry its format ("gnupg-ring:"), a log file its kind ("socket://");
// a log sent over TCP names no file (empty).
std::string where_named(const configured_entry& named, const std::string& home) {
    std::string file = named.file;
    for (std::string_view prefix : {"gnupg-ring:", "gnupg-kbx:", "file://", "socket://"})
        if (file.starts_with(prefix)) file.erase(0, prefix.size());
    if (file.starts_with("tcp://")) return {};
    if (file.starts_with("~/")) file = platform::home_directory() + file.substr(1);
    const bool bare = file.find('/') == std::string::npos && file.find('\\') == std::string::npos;
    if (named.kind == named_kind::file && bare) return platform::path_name(platform::file_path(home) / file);
    return file;
}

// The check of what a configuration file names, `what` in the refusal. An
// entry that is not there must lie in a directory where only this user (or
// root) may make it: otherwise another user could make it first.
result<void> check_named_path(const std::string& path, const std::string& what, platform::entry_rule rule,
                              const stake& risk) {
    const platform::checked_path checked = platform::check_path(path, rule);
    if (!checked.fault) return {};
    if (!checked.fault->missing) return path_refusal(what, *checked.fault, risk);
    for (fs::path dir = platform::file_path(path).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        const platform::checked_path above = platform::check_path(platform::path_name(dir), entry_rule::own_directory);
        if (!above.fault) return {};
        if (!above.fault->missing) {
            platform::path_fault fault = *above.fault;
            if (fault.where == platform::path_fault::place::entry) fault.where = platform::path_fault::place::directory;
            fault.fix = {};
            return path_refusal(what, fault, {"another user could make it there first; name one in a directory of "
                                              "your own"});
        }
        if (dir == dir.parent_path()) break;
    }
    return {};
}

constexpr stake named_file_stake{"another user could choose the keys gpg trusts or read what it logs"};

// What a configuration file names, checked by its kind.
result<void> check_configured(const configured_entry& named, const std::string& conf, const std::string& home) {
    const std::string what = named.option + " " + named.file + " (in " + conf + ")";
    const std::string path = where_named(named, home);
    if (path.empty()) return {};
    switch (named.kind) {
    case named_kind::program: {
        const std::optional<std::string> program = platform::locate_program(path);
        if (!program) return {}; // gpg cannot run it either
        return check_named_path(*program, what, entry_rule::own_file, runs_as_you);
    }
    case named_kind::file: return check_named_path(path, what, entry_rule::own_file, named_file_stake);
    case named_kind::entry: return check_named_path(path, what, entry_rule::own_entry, named_file_stake);
    case named_kind::directories: {
        // Directories as PATH lists them on this system.
        const char separator = fs::path::preferred_separator == '/' ? ':' : ';';
        for (std::size_t at = 0; at <= path.size();) {
            const std::size_t end = std::min(path.find(separator, at), path.size());
            const std::string one = path.substr(at, end - at);
            if (!one.empty())
                if (const result<void> ok = check_named_path(one, named.option + " " + one + " (in " + conf + ")",
                                                             entry_rule::own_directory, runs_as_you);
                    !ok)
                    return ok;
            at = end + 1;
        }
        return {};
    }
    }
    return {};
}

std::string word_after(std::string_view line, std::size_t at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::size_t end = line.size();
    while (end > at && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) --end;
    std::string_view word = line.substr(at, end - at);
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
    return std::string(word);
}

}  // namespace

// Has three outcomes: a success holding nothing when the name is not found, a failure when the
// file found has a fault, else the resolved path. Callers must test the result first and then the
// optional inside it.
result<std::optional<std::string>> trusted_gnupg_program(const std::string& name) {
    const std::optional<found_program> found = find_checked_program(name);
    if (!found) return std::optional<std::string>();
    // Every fault refuses here, a missing file included, unlike in check_configured.
    if (found->checked.fault) return path_refusal(name + " " + found->file, *found->checked.fault, runs_as_you);
    return std::optional<std::string>(found->checked.physical);
}

result<std::string> trusted_gpg() {
    const result<std::optional<std::string>> gpg = trusted_gnupg_program("gpg");
    if (!gpg) return gpg.error();
    if (!*gpg)
        return failure{messages::fill(messages::gnupg::cannot_run_gpg, {messages::program::none_in_path}),
                       missing_gnupg_fix()};
    return **gpg;
}

std::string missing_gnupg_fix() {
    return platform::gnupg_from_gpg4win() ? std::string(messages::gnupg::install_gpg4win) : "";
}

std::string default_gnupg_home() {
    if (const std::optional<std::string> set = platform::environment_value("GNUPGHOME"); set && !set->empty())
        return *set;
    return platform::usual_gnupg_home();
}

std::vector<configured_entry> entries_named_in(std::string_view conf) {
    std::vector<configured_entry> named;
    while (!conf.empty()) {
        const std::size_t end = conf.find('\n');
        std::string_view line = conf.substr(0, end);
        conf.remove_prefix(end == std::string_view::npos ? conf.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.starts_with("--")) line.remove_prefix(2);
        for (const auto& [name, kind] : named_options) {
            if (!line.starts_with(name)) continue;
            const std::size_t after = name.size();
            if (after < line.size() && line[after] != ' ' && line[after] != '\t' && line[after] != '=') continue;
            const std::string file = word_after(line, after + (after < line.size() && line[after] == '=' ? 1 : 0));
            if (!file.empty()) named.push_back({std::string(name), file, kind});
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
    std::vector<std::string> confs;
    ec.clear();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (is_configuration_file(platform::path_name(it->path().filename())))
            confs.push_back(platform::path_name(it->path()));
    std::sort(confs.begin(), confs.end());
    for (const std::string& conf : confs) {
        const platform::checked_file opened = platform::open_checked(conf, entry_rule::own_file);
        const file_text text = read_opened_file(opened.opened, opened.error);
        if (!text.ok()) continue;
        for (const configured_entry& named : entries_named_in(text.text))
            if (const result<void> ok = check_configured(named, conf, home); !ok) return ok;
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
