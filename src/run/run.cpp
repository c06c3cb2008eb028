#include "run/run.h"

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "article/read_article.h"
#include "article/signed_headers.h"
#include "platform/platform.h"
#include "settings/settings_store.h"
#include "signature/invoke_signer.h"
#include "signature/read_armor.h"
#include "signature/write_signed_article.h"

namespace quillmar {

namespace {

constexpr std::array<settings_key, 2> key_table = {{{"pgp_path", 0}, {"sender", 1}}};

// Every message is one line with the program's prefix, out before the next step.
int report(std::FILE* out, const std::string& text) {
    std::string line = "quillmar.exe: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
    return 1;
}

std::optional<std::string> copy_of(const settings_store& store, int slot) {
    const std::string* value = settings_get(&store, slot);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Where `path` leads from the working directory, links resolved as far as
// they exist; `ec` tells when that could not be worked out.
std::filesystem::path resolved(const std::string& path, std::error_code& ec) {
    namespace fs = std::filesystem;
    return fs::weakly_canonical(fs::absolute(path, ec), ec);
}

// True when the output, resolved to `output`, is the working file `name`:
// the run deletes pgp.tmp and pgp.asc after writing the output, and a file
// renamed over the lock file would part later runs from earlier ones.
bool is_working_file(const std::filesystem::path& output, const std::error_code& output_ec,
                     const char* name) {
    std::error_code ec;
    std::filesystem::path working = resolved(name, ec);
    return !output_ec && !ec && platform::same_file_name(output, working);
}

std::string armor_problem(armor_status status) {
    switch (status) {
    case armor_status::cannot_open: return "could not open pgp.asc for input.";
    case armor_status::read_error: return "could not read pgp.asc.";
    case armor_status::no_version: return "pgp.asc has no version header on its second line.";
    case armor_status::no_header_end: return "pgp.asc has no empty line after its armor headers.";
    case armor_status::no_data: return "pgp.asc holds no signature lines.";
    case armor_status::no_end_line: return "pgp.asc ends before its END PGP MESSAGE line.";
    case armor_status::blank_line: return "pgp.asc has an empty line among its signature lines.";
    case armor_status::ok: break;
    }
    return {};
}

}  // namespace

int run(const std::vector<std::string>& args, std::FILE* out) {
    if (args.size() < 2) return report(out, "usage: quillmar article output");

    settings_store store = settings_create(key_table);
    load_settings(&store, settings_file);
    const std::optional<std::string> pgp_path = copy_of(store, 0);
    const std::optional<std::string> sender = copy_of(store, 1);
    const std::string& input_path = args[0];
    const std::string& output_path = args[1];

    article a;
    switch (read_article(input_path, a)) {
    case read_status::cannot_open:
        return report(out, "cannot open file " + input_path + " for input.");
    case read_status::read_error: return report(out, "cannot read file " + input_path + ".");
    case read_status::ok: break;
    }

    signed_header_set set = make_signed_header_set();
    if (int missing = pick_signed_headers(a, set); missing != 0)
        return report(out, std::to_string(missing) + " header(s) not found.");

    for (const settings_key& key : key_table)
        if (settings_get(&store, key.slot) == nullptr)
            return report(out, "no value for " + std::string(key.name) + " in " + settings_file + ".");
    std::error_code output_ec;
    const std::filesystem::path output = resolved(output_path, output_ec);
    for (const char* name : {signing_input_file, armor_file, lock_file})
        if (is_working_file(output, output_ec, name))
            return report(out, "cannot write output file " + output_path +
                                   ": it is the working file " + name + ".");

    // Runs in this directory share its working files: they take turns, from
    // before pgp.tmp is written until the working files are deleted or the
    // run fails. Where the lock file cannot be made, the directory takes no
    // new file, so no signer can write pgp.asc there and no run can sign:
    // the run goes on without the lock and reports what stops it.
    const platform::file_lock turn(lock_file);
    if (turn.status() == platform::file_lock::state::failed) {
        std::fprintf(stderr, "quillmar.exe: cannot lock %s.\n", lock_file);
        return report(out, "could not open pgp.tmp for output.");
    }

    switch (write_signing_input(signing_input_file, set, a.body())) {
    case write_status::cannot_create: return report(out, "could not open pgp.tmp for output.");
    case write_status::write_failed: return report(out, "could not write pgp.tmp.");
    case write_status::written: break;
    }

    // A pgp.asc left from an earlier run must not pass for this run's signature.
    if (platform::delete_file(armor_file) == platform::delete_result::failed)
        return report(out, "could not delete pgp.asc left from an earlier run.");

    invoke_signer(*pgp_path, *sender);

    std::string signature, version;
    if (armor_status status = read_armored_signature(armor_file, signature, version);
        status != armor_status::ok)
        return report(out, armor_problem(status));

    switch (write_signed_article(output_path, a, set, signature, version)) {
    case output_status::cannot_open:
        return report(out, "cannot open file " + output_path + " for output.");
    case output_status::write_failed:
        return report(out, "cannot write file " + output_path + "; it is left as it was.");
    case output_status::written: break;
    }

    settings_destroy(&store);
    platform::delete_file(armor_file);
    return platform::delete_file(signing_input_file) == platform::delete_result::deleted ? 0 : -1;
}

}  // namespace quillmar
