// racsim's control port: the input is what a client sends to a fresh cell (its timers running
// between the requests, at a high time scale so the scenarios it starts end soon). Every request
// is answered with whole elements of the control syntax, and every scenario ends when the cell
// stops.

#include <cstdint>
#include <string>

#include "fuzz/FuzzControl.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rac/RacModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::DataFolder();
    static const wire::SimClock clock(100000.0);
    racsim::RacOptions options;
    options.timeScale = clock.Scale();
    racsim::RacModel model(options, clock);
    fuzzcontrol::Run(
        fuzzsupport::Text(data, size),
        [&](const wire::ControlElement& e) { return model.Control(e); }, [&] { model.Tick(); });
    model.StopScenarios();
    return 0;
}
