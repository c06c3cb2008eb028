// Prints, one per line, the arguments quillmar-gpg gives gpg to sign FILE
// with the key of USERID in the GnuPG home quillmar-gpg would use
// (GNUPGHOME, else the one in the home directory), the armor going to
// standard output and gpg's status lines to STATUS_FILE, so that the
// benchmark's "gpg alone" runs gpg exactly as quillmar-gpg does.
//   gpg_arguments USERID FILE STATUS_FILE
// Fails when an argument is empty or holds white space: compare_runs splits
// its commands at spaces.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "gpg_adapter/sign_command.h"
#include "trust/gnupg_trust.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gpg_arguments USERID FILE STATUS_FILE\n");
        return 2;
    }
    using namespace quillmar::gpg_adapter;
    const std::optional<std::string> user_id = gpg_user_id(argv[1]);
    if (!user_id) {
        std::fprintf(stderr, "gpg_arguments: quillmar-gpg refuses the user id \"%s\"\n", argv[1]);
        return 1;
    }
    std::vector<std::string> args = gpg_run_arguments(quillmar::default_gnupg_home());
    const std::vector<std::string> signing = gpg_sign_arguments(sign_request{*user_id, argv[2]}, argv[3]);
    args.insert(args.end(), signing.begin(), signing.end());
    for (const std::string& arg : args)
        if (arg.empty() || arg.find_first_of(" \t\n") != std::string::npos) {
            std::fprintf(stderr, "gpg_arguments: cannot pass \"%s\" to compare_runs\n", arg.c_str());
            return 1;
        }
    for (const std::string& arg : args) std::printf("%s\n", arg.c_str());
    return 0;
}
