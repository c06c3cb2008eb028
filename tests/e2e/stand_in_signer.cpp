// A stand-in for the signer, taking the signer's arguments
// (-u USERID +verbose=0 -sa FILE) and writing pgp.asc the way the variant
// named by STANDIN_MODE does:
//   pgp2         an armor as PGP 2 writes it, over FILE (the default)
//   fixed        a fixed small armor, whatever FILE holds
//   none         nothing at all (a signer that fails)
//   silent       nothing at all, and ends with exit status 0
//   two-headers  an armor with a second header line after the version
//   half         an armor that stops half-way, with no end line
//   record       as pgp2, and records its arguments and working directory in
//                signer-args.txt and the text it was given in signer-saw.tmp
//   remove-input as pgp2, then deletes FILE
//   crlf         as pgp2, with CR LF line ends as a Windows signer writes them
//   killed       as half, then is killed before it writes more (SIGKILL; on
//                Windows TerminateProcess)
//   blank-line   as pgp2 with an empty line among the data lines
//   slow         as pgp2, but waits a tenth of a second between reading FILE
//                and writing pgp.asc, so that a run sharing the directory
//                would have its turn at the working files in between
//   wait         writes signer-started and nothing else, then waits until it
//                is stopped, its caller has ended, or 30 seconds have passed
//   sleep        reads FILE, writes signer-started, sleeps for STANDIN_SLEEP_MS
//                milliseconds (3000 when unset) whether or not its caller is
//                still there, then writes pgp.asc as pgp2 does
//   stubborn     ignores SIGTERM, writes its process id to signer-started,
//                then waits 30 seconds and writes pgp.asc as pgp2 does
//   fail-after   as pgp2, then ends with exit status 1
//   asc-link     writes pgp2's armor to elsewhere.asc and leaves pgp.asc a
//                symbolic link to it (POSIX)
//   asc-fifo     leaves a FIFO named pgp.asc (POSIX)
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "stand_in_armor.h"
#include "stand_in_main.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(stand_in::file_named(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const std::string& path, const std::string& text) {
    std::ofstream out(stand_in::file_named(path), std::ios::binary);
    out << text;
}

}  // namespace

int stand_in_main(const std::vector<std::string>& args) {
    if (args.size() != 5 || args[0] != "-u" || args[3] != "-sa") {
        std::fprintf(stderr, "stand-in signer: unexpected arguments\n");
        return 2;
    }
    const char* mode_env = std::getenv("STANDIN_MODE");
    const std::string mode = mode_env ? mode_env : "pgp2";
    const std::string input_path = args[4];

    // These two never look at FILE, so that their cost does not grow with it.
    if (mode == "none") return 1;
    if (mode == "silent") return 0;
    if (mode == "wait") {
        write_all("signer-started", "");
#ifndef _WIN32
        const pid_t caller = getppid();
#endif
        for (int i = 0; i < 3000; ++i) {
#ifndef _WIN32
            if (getppid() != caller) break;
#endif
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 1;
    }
    if (mode == "fixed") {
        write_all("pgp.asc", std::string(stand_in::fixed_armor));
        return 0;
    }
    const std::string input = read_all(input_path);
    if (mode == "sleep" || mode == "stubborn") {
#ifndef _WIN32
        if (mode == "stubborn") std::signal(SIGTERM, SIG_IGN);
        write_all("signer-started", mode == "stubborn" ? std::to_string(getpid()) : "");
#else
        write_all("signer-started", "");
#endif
        const char* ms = std::getenv("STANDIN_SLEEP_MS");
        std::this_thread::sleep_for(
            std::chrono::milliseconds(mode == "stubborn" ? 30000 : ms ? std::atoi(ms) : 3000));
        write_all("pgp.asc", stand_in::pgp2_armor(input));
        return 0;
    }
#ifndef _WIN32
    if (mode == "asc-link") {
        write_all("elsewhere.asc", stand_in::pgp2_armor(input));
        return symlink("elsewhere.asc", "pgp.asc") == 0 ? 0 : 3;
    }
    if (mode == "asc-fifo") return mkfifo("pgp.asc", 0600) == 0 ? 0 : 3;
#endif
    if (mode == "two-headers") {
        write_all("pgp.asc", "-----BEGIN PGP MESSAGE-----\nVersion: 2.6.3ia\nComment: made by the stand-in\n\n" +
                                 stand_in::data_lines(input, "") + "-----END PGP MESSAGE-----\n");
    } else if (mode == "half" || mode == "killed") {
        write_all("pgp.asc", stand_in::half_armor(input));
#ifdef _WIN32
        if (mode == "killed") TerminateProcess(GetCurrentProcess(), 1);
#else
        if (mode == "killed") std::raise(SIGKILL);
#endif
    } else if (mode == "blank-line") {
        write_all("pgp.asc", stand_in::armor_with_blank_line(input));
    } else if (mode == "slow") {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        write_all("pgp.asc", stand_in::pgp2_armor(input));
    } else if (mode == "crlf") {
        std::string armor;
        for (char c : stand_in::pgp2_armor(input)) armor += c == '\n' ? "\r\n" : std::string(1, c);
        write_all("pgp.asc", armor);
    } else {
        write_all("pgp.asc", stand_in::pgp2_armor(input));
    }
    if (mode == "record") {
        std::string lines;
        for (const std::string& arg : args) lines += arg + "\n";
        lines += stand_in::utf8_name(std::filesystem::current_path()) + "\n";
        write_all("signer-args.txt", lines);
        write_all("signer-saw.tmp", input);
    }
    if (mode == "remove-input") std::filesystem::remove(stand_in::file_named(input_path));
    return mode == "fail-after" ? 1 : 0;
}
