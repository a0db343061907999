// The runner's main. The benchmarks that run the simulated machine share one simulated time with
// plcsim and racsim, as the tests do (platform/simtime): a page in the runner's folder, made
// before any clock is read, so a loaded machine slows the rig's time instead of failing its
// time-outs. PlcSimProcess turns on auto-advance, as in the tests.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchFolder.h"
#include "platform/simtime/SimTime.h"

int main(int argc, char** argv) {
    std::string error;
    if (!simtime::CreatePage(benchsupport::BenchFolder() + "/simtime.page", 1.0, 5000.0, error)) {
        std::fprintf(stderr, "tarvo_bench: %s\n", error.c_str());
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        // The runner's thread is a thread of the rig, as a test's is: with auto-advance the
        // time jumps only while it waits.
        const simtime::RigThread runner("bench");
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
