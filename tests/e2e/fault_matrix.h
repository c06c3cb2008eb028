// The fault matrix: every fault a run can meet, one row each, with what the
// user sees, the exit status and every file left in the working directory,
// byte for byte. Each run starts with quillmar.ini, the article and an
// earlier signed article at the output path, which no fault may touch.
// Against quillmar.exe under Wine the same rows run with what that program
// writes (CR LF line ends); the rows that need POSIX permissions or signals
// are skipped there.
//
// This header holds the row's shape, its test's fixture and what the rows
// of several areas share; fault_matrix.cpp runs a row, and each
// fault_matrix_AREA_test.cpp holds the rows of its area.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "fixtures.h"
#include "sandbox.h"
#include "support/test_files.h"

namespace e2e::fault_matrix {

using files = std::map<std::string, std::string>;

inline const std::string earlier_signed = "an earlier signed article, the only copy\n";

// Texts with CR LF line ends, as a file edited on Windows has them.
using test_support::crlf;

// The files every run starts with, then `changes`: a name with content is
// added or replaced, a name with nullopt is removed.
inline files start_with(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    files result = {{"quillmar.ini", settings_text()}, {"article", article}, {"signed", earlier_signed}};
    for (const auto& [name, content] : changes) {
        if (content)
            result[name] = *content;
        else
            result.erase(name);
    }
    return result;
}

inline void remove_mode(const sandbox& box, const std::string& name, std::filesystem::perms perms) {
    std::filesystem::permissions(box.path(name), perms, std::filesystem::perm_options::remove);
}

inline constexpr auto all_write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                  std::filesystem::perms::others_write;

// An article whose signing input is large: a size limit between the two
// stops pgp.tmp half-way.
inline const std::string big_body = std::string(100000, 'b') + "\n";
inline const std::string big_body_article = headers + "\n" + big_body;
inline const std::string big_body_input = signing_input.substr(0, signing_input.size() - body.size()) + big_body;

struct fault {
    const char* name;
    std::function<void(sandbox&)> inject; // after the starting files are written
    std::vector<std::string> args;
    run_options options;
    std::string out;
    int status;
    files after;
    // The cause on standard error, where the message hides it: {dir} stands
    // for the working directory, {signer} for the stand-in signer's path
    // (in `out` too).
    std::string err = "";
    // Why the row cannot be run against quillmar.exe under Wine, if it cannot.
    const char* not_on_windows = nullptr;
};

inline const char* const system_words = "the system's words for the error differ under Wine";
inline const char* const posix_permissions =
    "sets POSIX owners and permissions, which Wine does not turn into the access lists that "
    "quillmar.exe examines";

// The causes of the refusals of what another user could change.
inline const std::string choose_signer_or_text = "another user could choose the signer or what your key signs";
inline const std::string choose_signer = "another user could choose the signer, a program that runs as you";
inline const std::string change_signer = "another user could change the program that runs as you, with your key";
inline const std::string change_text = "another user could change what your key signs";

// Hands `name` in the sandbox to the user nobody; skips the test where this
// user cannot (only root can), or is nobody.
inline void hand_to_nobody(const sandbox& box, const std::string& name) {
    if (geteuid() != 0 || chown(box.path(name).c_str(), unprivileged_id, -1) != 0)
        GTEST_SKIP() << "only root can hand " << name << " to the user nobody";
}

inline std::string with_places(std::string text, const sandbox& box) {
    for (const auto& [place, value] :
         {std::pair{std::string("{dir}"), program_path(box.dir())}, {"{signer}", stand_in_signer()}})
        for (std::size_t at; (at = text.find(place)) != std::string::npos;) text.replace(at, place.size(), value);
    return text;
}

// How a failing row is named in the report, instead of its bytes.
inline void PrintTo(const fault& f, std::ostream* os) { *os << f.name; }

inline run_options as_unprivileged(run_options options) {
    options.unprivileged = true;
    return options;
}

inline const std::vector<std::string> sign = {"article", "signed"};

// A file of the user's outside the working files, which an entry left under
// a working file's name leads to; no run may change it.
inline const std::string own_file = "elsewhere/own-file";
inline const std::string own_text = "the user's own file, elsewhere\n";

inline void make_own_file(sandbox& box) {
    std::filesystem::create_directory(box.path("elsewhere"));
    box.write(own_file, own_text);
}

// Entries that only POSIX makes: FIFOs, and symbolic links that a Windows
// program under Wine would see through.
inline void posix_only(const char* what) {
    if (windows()) GTEST_SKIP() << what << " is made by POSIX calls, which quillmar.exe under Wine sees through";
}

inline void make_fifo(sandbox& box, const std::string& name) {
    std::filesystem::remove(box.path(name));
    if (mkfifo(box.path(name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

// pgp.tmp as the program writes it; the stand-in reads and writes its
// files in binary mode, so its armor covers those bytes and stays as it
// writes it.
inline const std::string input = written(signing_input);
inline const auto input_kept = std::pair{"pgp.tmp", std::optional(input)};
inline const auto fixed_kept = std::pair{"pgp.asc", std::optional(std::string(stand_in::fixed_armor))};
// The file whose lock the run holds from before it writes pgp.tmp; it stays.
inline const auto lock_made = std::pair{"quillmar.lock", std::optional(std::string())};

// Runs a row: the starting files, the fault, the run; then compares
// standard output, standard error, the exit status and every file.
class FaultMatrix : public ::testing::TestWithParam<fault> {};

}  // namespace e2e::fault_matrix
