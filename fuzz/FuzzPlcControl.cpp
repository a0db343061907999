// plcsim's control port: the input is what a client sends, with the test controls enabled, to
// a fresh PLC whose tasks run between the requests. Every request is answered with whole
// elements of the control syntax.

#include <cstdint>
#include <string>

#include "fuzz/FuzzControl.h"
#include "fuzz/FuzzSupport.h"
#include "platform/plcsim/PlcModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const plcsim::PlcClock clock(1.0);
    plcsim::PlcOptions options;
    options.ncDir = fuzzsupport::PathIn("temp");
    options.testControl = true;
    plcsim::PlcModel model(options, clock);
    double nowMs = 0.0;
    fuzzcontrol::Run(
        fuzzsupport::Text(data, size),
        [&](const wire::ControlElement& e) { return model.Control(e); },
        [&] {
            for (int i = 0; i < 5; ++i) {
                nowMs += plcsim::PlcModel::kTaskMs;
                model.RunTasks(nowMs);
            }
        });
    return 0;
}
