// Makes a rig's time page for the programs a script starts (the end-to-end runs): the page is
// made at the path given, at the scale given (simulated milliseconds per real millisecond; 1 when
// left out), and the script names it in the programs' environment.
//
//     tarvo_simtime_page PATH [SCALE]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/simtime/SimTime.h"
#include "support/RigTime.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: tarvo_simtime_page PATH [SCALE]\n");
        return 2;
    }
    double scale = 1.0;
    if (argc == 3) {
        char* end = nullptr;
        scale = std::strtod(argv[2], &end);
        if (end == argv[2] || *end != '\0' || !(scale > 0.0) || scale > 1000.0) {
            std::fprintf(stderr,
                         "tarvo_simtime_page: the scale %s is not a number above 0 and "
                         "at most 1000\n",
                         argv[2]);
            return 2;
        }
    }
    std::string error;
    if (!simtime::CreatePage(argv[1], scale, testsupport::kRigHoldLimitRealMs, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
