#include "signature/invoke_signer.h"

#include "platform/platform.h"

namespace quillmar {

std::vector<std::string> signer_arguments(const std::string& user_id) {
    return {"-u", user_id, "+verbose=0", "-sa", "pgp.tmp"};
}

int invoke_signer(const std::string& program, const std::string& user_id) {
    return platform::run_program(program, signer_arguments(user_id));
}

}  // namespace quillmar
