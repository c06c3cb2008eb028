#include "trust/trust_check.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/working_files.h"
#include "platform/access.h"
#include "platform/names.h"

namespace quillmar {

namespace {

namespace fs = std::filesystem;
using platform::entry_rule;

// One entry to check: what the messages call it, and what another user who
// could change it could do.
struct entry {
    std::string name; // "the working directory /srv/control"
    std::string path;
    entry_rule rule;
    const char* risk;
    bool may_be_missing = false;
};

constexpr const char* changes_text = "another user could change what your key signs";
constexpr const char* changes_signer = "another user could change the program that runs as you, with your key";

// The directory that holds `path` as named, or "" for the working directory.
std::string directory_of(const std::string& path) {
    return platform::path_name(platform::file_path(path).parent_path());
}

// The directory that holds the file `path` leads to, when `path` is a link
// that leads out of the directory named. (Links among the directories of
// the path need no more: the named directory is examined through them.)
std::string real_directory_of(const std::string& name) {
    std::error_code ec;
    const fs::path path = platform::file_path(name);
    if (!fs::is_symlink(path, ec)) return {};
    const fs::path real = fs::canonical(path, ec);
    if (ec) return {};
    const fs::path parent = path.parent_path();
    const fs::path named = fs::absolute(parent.empty() ? fs::path(".") : parent, ec);
    const fs::path real_dir = real.parent_path();
    if (ec || fs::equivalent(named, real_dir, ec) || ec) return {};
    return platform::path_name(real_dir);
}

// The directories of `path`: as named, and where it leads when it is a link.
void add_directories(std::vector<entry>& entries, const std::string& path, const std::string& what,
                     entry_rule rule, const char* risk, bool may_be_missing) {
    for (const std::string& dir : {directory_of(path), real_directory_of(path)})
        if (!dir.empty()) entries.push_back({what + " " + dir, dir, rule, risk, may_be_missing});
}

}  // namespace

result<void> check_trust(const std::string& pgp_path, const std::string& article_path,
                         const std::string& output_path) {
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    const std::string working = ec ? std::string(".") : platform::path_name(current);

    std::vector<entry> entries;
    entries.push_back({"the working directory " + working, working, entry_rule::own_directory,
                       "another user could choose the signer or what your key signs"});
    entries.push_back({settings_file, settings_file, entry_rule::own_file,
                       "another user could choose the signer, a program that runs as you"});
    if (const std::optional<std::string> signer = platform::locate_program(pgp_path)) {
        add_directories(entries, *signer, "the signer's directory", entry_rule::own_directory, changes_signer,
                        true);
        entries.push_back({"the signer " + *signer, *signer, entry_rule::own_file, changes_signer, true});
    }
    add_directories(entries, article_path, "the article's directory", entry_rule::shared_directory,
                    changes_text, false);
    entries.push_back({"the article " + article_path, article_path, entry_rule::unshared_file, changes_text});
    // The signed article is renamed over OUTPUT, a link included: only the
    // directory named matters.
    if (const std::string dir = directory_of(output_path); !dir.empty())
        entries.push_back({"the output's directory " + dir, dir, entry_rule::shared_directory,
                           "another user could replace the signed article", true});

    for (const entry& e : entries) {
        const std::optional<platform::access_fault> fault = platform::check_access(e.path, e.rule);
        if (!fault || (fault->missing && e.may_be_missing)) continue;
        std::string cause = e.risk;
        if (!fault->fix.empty()) cause += "; to mend it: " + fault->fix;
        return failure{e.name + " " + fault->problem + ".", cause};
    }
    return {};
}

}  // namespace quillmar
