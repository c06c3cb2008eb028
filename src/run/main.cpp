#include <cstdio>

#include "common/program.h"
#include "run/run.h"

int main(int argc, char** argv) {
    return quillmar::program_main(argc, argv, quillmar::quillmar_program(), [](const std::vector<std::string>& args) {
        return quillmar::run(args, stdout, stderr);
    });
}
