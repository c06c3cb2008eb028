// A stand-in for gpg, built as gpg (gpg.exe on Windows) in a directory of
// its own, for running quillmar-gpg without GnuPG. It takes any arguments:
// the file to sign is the last one, and --output names where the armor goes
// ("-": standard output).
// Every call appends its arguments, one a line, then its working directory
// and the line "-- end of call --" to gpg-calls.txt in the working directory.
//
// It writes the armor gpg writes: a detached signature ("BEGIN PGP
// SIGNATURE") when asked for one with --detach-sign, else a signed message
// ("BEGIN PGP MESSAGE"); a Version header when asked with --emit-version;
// line ends as gpg has them on this platform, CR LF on Windows. Its data
// lines are the file's bytes in base64 and their checksum, so the armor
// shows what it was given. With --version it prints gpg's first lines.
//
// With --list-secret-keys it lists one usable secret key in colons (two
// with STANDIN_GPG_KEYS=two), whatever the user id.
//
// STANDIN_GPG_MODE=fail makes it write half an armor to --output and end
// with exit status 2, as gpg does when signing fails part-way; =killed
// makes it write half an armor and end by SIGKILL (POSIX), as gpg killed
// part-way does. STANDIN_GPG_MODE=descriptors makes it list, in
// gpg-descriptors.txt, the descriptors above the standard three that it was
// started with (POSIX).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#endif

#include "stand_in_armor.h"
#include "stand_in_main.h"

namespace {

#ifdef _WIN32
constexpr const char* line_end = "\r\n";
#else
constexpr const char* line_end = "\n";
#endif

std::string with_platform_line_ends(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string(line_end) : std::string(1, c);
    return out;
}

}  // namespace

int stand_in_main(const std::vector<std::string>& args) {
    // The descriptors it was started with, before it opens any of its own.
    std::string inherited;
#ifndef _WIN32
    for (int fd = 3; fd < 1024; ++fd)
        if (fcntl(fd, F_GETFD) >= 0) inherited += std::to_string(fd) + "\n";
#endif
    {
        std::ofstream calls("gpg-calls.txt", std::ios::binary | std::ios::app);
        for (const std::string& arg : args) calls << arg << '\n';
        calls << stand_in::utf8_name(std::filesystem::current_path()) << "\n-- end of call --\n";
    }

    bool detached = false, version = false;
    std::string output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--version") {
            std::printf("gpg (GnuPG) %s\nlibgcrypt 1.10.1\n", stand_in::gpg_version);
            return 0;
        }
        if (args[i] == "--list-secret-keys") {
            // One usable RSA 3072 key that signs, as gpg lists it in colons;
            // STANDIN_GPG_KEYS=two adds a second one.
            const char* keys = std::getenv("STANDIN_GPG_KEYS");
            std::string listing = stand_in::secret_key_listing(stand_in::first_fingerprint);
            if (keys && std::string(keys) == "two") listing += stand_in::secret_key_listing(stand_in::second_fingerprint);
            std::fputs(listing.c_str(), stdout); // text mode: CR LF on Windows
            return 0;
        }
        if (args[i] == "--detach-sign" || args[i] == "-b") detached = true;
        if (args[i] == "--emit-version") version = true;
        if (args[i] == "--output" && i + 1 < args.size()) output = args[++i];
    }
    if (args.empty() || output.empty()) {
        std::fprintf(stderr, "gpg: stand-in: no --output or no file\n");
        return 2;
    }

    std::ifstream in(stand_in::file_named(args.back()), std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gpg: can't open '%s'\n", args.back().c_str());
        return 2;
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string kind = detached ? "SIGNATURE" : "MESSAGE";
    std::string armor = "-----BEGIN PGP " + kind + "-----\n";
    if (version) armor += "Version: GnuPG v" + std::string(stand_in::gpg_version) + "\n";
    armor += "\n" + stand_in::data_lines(file, "") + "-----END PGP " + kind + "-----\n";

    const char* mode_env = std::getenv("STANDIN_GPG_MODE");
    const std::string mode = mode_env ? mode_env : "";
    if (mode == "descriptors") {
        std::ofstream listed("gpg-descriptors.txt", std::ios::binary);
        listed << inherited;
    }
    const bool killed = mode == "killed";
    const bool fail = killed || mode == "fail";
    if (fail) armor = stand_in::half_armor_of(armor);
    bool written = true;
    if (output == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        const std::string bytes = with_platform_line_ends(armor);
        written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                  std::fflush(stdout) == 0;
    } else {
        std::ofstream out(stand_in::file_named(output), std::ios::binary | std::ios::trunc);
        out << with_platform_line_ends(armor);
        out.close();
        written = static_cast<bool>(out);
    }
#ifndef _WIN32
    if (killed) std::raise(SIGKILL);
#endif
    if (fail || !written) {
        std::fprintf(stderr, "gpg: signing failed: stand-in told to fail\n");
        return 2;
    }
    return 0;
}
