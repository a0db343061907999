// Writes the reference machine into the shipped data folder:
//   reference_machine <data/setup folder>
// Run from the repository root after a build: build/dev/tests/tools/refmachine/reference_machine
// data/setup. The files it writes are kept in the repository; a test checks that they are this
// program's output and that the PLC configuration agrees with the settings.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/refmachine/ReferenceMachine.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reference_machine <setup folder>\n");
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path scratch = std::filesystem::temp_directory_path(ec) /
                                          ("reference_machine." + std::to_string(::getpid()));
    std::filesystem::remove_all(scratch, ec);
    std::string error;
    const bool written = refmachine::Write(argv[1], scratch.string(), error);
    std::filesystem::remove_all(scratch, ec);
    if (!written) {
        std::fprintf(stderr, "reference_machine: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
