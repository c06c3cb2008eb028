#include "signature/invoke_signer.h"

#include "common/ascii.h"

namespace quillmar {

std::vector<std::string> signer_arguments(const std::string& user_id) {
    return {"-u", user_id, "+verbose=0", "-sa", "pgp.tmp"};
}

platform::program_result invoke_signer(const std::string& program, const std::string& user_id,
                                       const platform::file_lock* turn) {
    platform::program_options options;
    options.lock = turn;
    return platform::run_program(program, signer_arguments(user_id), options);
}

bool names_gpg(std::string_view program) {
    std::size_t slash = program.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? program : program.substr(slash + 1);
    if (name.size() > 4 && equal_ignoring_case(name.substr(name.size() - 4), ".exe"))
        name.remove_suffix(4);
    for (std::string_view gpg : {"gpg", "gpg1", "gpg2"})
        if (equal_ignoring_case(name, gpg)) return true;
    return false;
}

}  // namespace quillmar
