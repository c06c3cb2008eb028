/*
 * Prepares the process, then returns run's result as the exit status.
 */
#include <cstdio>

#include "platform/processes.h"
#include "run/run.h"

int main(int argc, char** argv) {
    quillmar::platform::prepare_process();
    return quillmar::run(quillmar::platform::program_arguments(argc, argv), stdout, stderr);
}
