#include "common/program.h"

#include <cstdio>
#include <new>

#include "common/command_line.h"
#include "common/messages.h"
#include "common/report.h"
#include "platform/processes.h"

namespace quillmar {

int program_main(int argc, char** argv, const program_text& text, const program_stages& stages,
                 const out_of_memory_status& when_out_of_memory) {
    platform::prepare_process();
    const std::vector<std::string> args = platform::program_arguments(argc, argv);
    if (command_line::standard_option option = command_line::standard_option_of(args);
        option != command_line::standard_option::none)
        return report::answer(stdout, option, text.version_name, text.help);
    if (!when_out_of_memory) return stages(args);
    try {
        return stages(args);
    } catch (const std::bad_alloc&) {
        report::line(stderr, text.prefix, messages::input::out_of_memory);
        return when_out_of_memory(args);
    }
}

int say_failure(std::string_view prefix, const failure& f, int status) {
    report::line(stderr, prefix, f.line);
    if (!f.cause.empty()) report::line(stderr, prefix, f.cause);
    return status;
}

}  // namespace quillmar
