// The one entry point of every program of the package: what each does
// around its own stages, in one order, so that each main is its program's
// stages alone.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace quillmar {

// A program as its user meets it: the name its messages begin with and
// --version gives (quillmar's messages begin with "quillmar.exe" on every
// platform, its version with "quillmar"), and what -h and --help print.
struct program_text {
    std::string_view prefix;
    std::string_view version_name;
    std::string help; // the usage, then what the program does, ending "See NAME(1).\n"
};

// A program's stages over its arguments (UTF-8, without the program's name),
// ending in its exit status.
using program_stages = std::function<int(const std::vector<std::string>& args)>;

// The exit status of a run that ran out of memory, by its arguments.
using out_of_memory_status = std::function<int(const std::vector<std::string>& args)>;

// The run of a program: its process prepared first (platform::
// prepare_process: an interrupt ends the program it runs and removes the
// temporary files it has open), its arguments read, -h, --help or --version
// given alone answered on standard output with exit status 0, then
// `stages`. Memory that runs out while they run is said on standard error
// ("PREFIX: there is not enough memory to go on.") and ends the run with
// the status `when_out_of_memory` gives; without one, it ends the run as
// an exception that nothing catches does.
int program_main(int argc, char** argv, const program_text& text, const program_stages& stages,
                 const out_of_memory_status& when_out_of_memory = {});

// A failure's line, then its cause where it has one, each after `prefix`
// on standard error; returns `status`.
int say_failure(std::string_view prefix, const failure& f, int status);

}  // namespace quillmar
