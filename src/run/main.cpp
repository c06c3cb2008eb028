#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
    quillmar::platform::prepare_process();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return quillmar::run(args, stdout, stderr);
}
