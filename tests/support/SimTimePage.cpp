// Makes a rig's time page for the programs a script starts (the end-to-end runs): the page is
// made at the path given, and the script names it in the programs' environment.
//
//     tarvo_simtime_page PATH

#include <cstdio>
#include <string>

#include "platform/simtime/SimTime.h"
#include "support/RigTime.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvo_simtime_page PATH\n");
        return 2;
    }
    std::string error;
    if (!simtime::CreatePage(argv[1], 1.0, testsupport::kRigHoldLimitRealMs, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
