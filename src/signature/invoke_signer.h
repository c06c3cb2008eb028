// Running the signer on the signing input.
#pragma once

#include <string>
#include <vector>

namespace quillmar {

// The signer's arguments after its program path, each passed as one word:
// the user id after "-u", quiet output, an ASCII-armored signed message of
// the signing input.
std::vector<std::string> signer_arguments(const std::string& user_id);

// Runs the signer and waits for it. Its exit status is returned but is not
// what judges it: the armor it leaves behind is.
int invoke_signer(const std::string& program, const std::string& user_id);

}  // namespace quillmar
