// One signing run: the stages in their fixed order, the messages and the
// exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/program.h"
#include "common/working_files.h"
#include "settings/signer_settings.h"

namespace quillmar {

// Signs the article named by args[0] into args[1] (further arguments are
// ignored). Messages go to `out`, one line each, flushed at once; where a
// message hides its cause, one more line on `err` gives it. Returns the exit
// status: 1 after a reported failure; after signing, 0 when pgp.tmp was
// deleted and -1 when it was not.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// quillmar as its user meets it: its messages' prefix, "quillmar.exe", and
// what -h and --help print (see program_main).
program_text quillmar_program();

}  // namespace quillmar
