#include "gnupg/gnupg_run.h"

namespace quillmar::gnupg {

platform::program_result run_gnupg(const gnupg_program& program, const std::vector<std::string>& home,
                                   const std::vector<std::string>& args, platform::program_options options) {
    std::vector<std::string> all = home;
    all.insert(all.end(), args.begin(), args.end());
    options.shown_name = program.name;
    return platform::run_program(program.path, all, options);
}

}  // namespace quillmar::gnupg
