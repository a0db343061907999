#include "tools/refmachine/ReferenceMachine.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupSystem.h"

namespace refmachine {

namespace {

// The coordinate system of the reference machine. The raised probes stand where the collision
// model's geometry has them: "chuckZoffset" less "probeZoffset" is its 69.47 mm. The pad lies
// beside the chuck (X 235..260, Y 40..60 on the PLC's side), its face at the probe's zero; the
// tool store's first holder at Z 60, where a clamp tilted for a later tool change stays clear of
// the probes.
struct Offset {
    const char* name;
    double value;
};
constexpr Offset kOffsets[] = {
    {"chuckXoffset", 53.0},        {"chuckYoffset", 109.0},      {"chuckZoffset", 106.0},
    {"chuckBoffset", -31.5},       {"chuckCoffset", 31.0},       {"probeXoffset", 185.0},
    {"probeYoffset", 7.0},         {"probeZoffset", 36.53},      {"probePadXoffset", 240.0},
    {"probePadYoffset", 50.0},     {"probePadZoffset", 36.53},   {"firstToolXposition", 151.88},
    {"firstToolYposition", 0.4},   {"firstToolZposition", 60.0}, {"toolDistance", 30.0},
    {"toolSensorZPosition", 103.0}};

// The tools of the demonstration job in their holders with their measured lengths: the cutter,
// the polish wheel with its safety bevel, the 1/8 in two-flute mill the spindle's warm-up runs
// (a machine without a mill ends its warm-up in 6408), and a drill-mill longer than the
// catalogue's 60 mm (that one's spindle nose meets the clamp column while it drills near the
// edge).
struct Holder {
    int32_t toolId;
    int32_t holder;
    double length;
};
constexpr Holder kHolders[] = {{14, 1, 60.0}, {8, 2, 60.0}, {33, 3, 60.0}, {4, 4, 65.0}};

// The axes' rapid rates of the reference machine, units per second: no axis is driven faster
// than its rapid rate by a feed the programs name. The fastest is the cutting programs' opening
// feed of 36000 mm/min (600 mm/s); the probing moves run at 250 mm/s.
constexpr double kRapidLinear = 600.0;
constexpr double kRapidB = 90.0;
constexpr double kRapidC = 360.0;

// The simulated PLC's pad around the pad offsets: the tips close 50 mm beyond the pad's zero,
// off the pad.
constexpr double kPadXMin = 235.0;
// The demo lens (mm).
constexpr double kDemoFrontRadius = 132.5;
constexpr double kDemoBackRadius = 176.67;
constexpr double kDemoThickness = 4.0;
constexpr double kDemoDiameter = 70.0;
constexpr double kPadXMax = 260.0;
// The actuators' times (PLC ms): each brings the time the diagnostics screen's timing test
// measures, the wait's polling and the link's round trip included, into the middle of the window
// the machine expects for that movement.
struct Duration {
    const char* name;
    int ms;
};
constexpr Duration kDurations[] = {
    {"door-open", 1090},
    {"door-close", 1090},
    {"pivot", 240},
    {"carriage-extend", 440},
    {"carriage-retract", 580},
    {"store-door-open", 815},
    {"store-door-close", 440},
    {"tips-open", 890},
    {"tips-close", 540},
    {"unit-raise", 1140},
    {"unit-lower", 690},
    {"vacuum", 50},
    {"automation-door-open", 1475},
    {"automation-door-close", 725},
    {"arm-in-out", 800},
    {"arm-up", 925},
    {"arm-down", 525},
    {"slide-out", 575},
    {"slide-in", 275},
    {"cups", 575},
};
constexpr double kPadYMin = 40.0;
constexpr double kPadYMax = 60.0;

double ValueOf(const char* name) {
    for (const Offset& offset : kOffsets) {
        if (std::string(offset.name) == name) {
            return offset.value;
        }
    }
    return 0.0;
}

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

bool Write(const std::string& folder, const std::string& scratch, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = fs::absolute(folder, ec);
    fs::create_directories(target, ec);
    fs::create_directories(scratch, ec);
    if (ec) {
        error = "cannot make " + scratch + ": " + ec.message();
        return false;
    }
    const fs::path here = fs::current_path(ec);
    // The machine model reads and writes its files in the working folder: a scratch one.
    fs::current_path(scratch, ec);
    if (ec) {
        error = "cannot enter " + scratch + ": " + ec.message();
        return false;
    }
    bool ok = true;
    std::vector<std::pair<int32_t, double>> lengths;  // holder, the length written
    {
        // An offline machine: every setting with its own name, range and address.
        NMachine machine((fs::path(scratch) / "missing" / "libCorvanServer.so").string());
        NSetupSystem out;
        out.SetBaseFolder(target.string() + "/");
        std::vector<std::pair<NSetupAddress, NParam*>> registered;
        const NSetupAddress coordinates("machine.xml:/coordinateSystem/");
        for (const Offset& offset : kOffsets) {
            NDoubleParam* param = machine.GetCoordinateSystem()->GetOffset(offset.name);
            if (param == nullptr) {
                error = std::string("no setting ") + offset.name;
                ok = false;
                break;
            }
            param->SetValue(offset.value);
            registered.emplace_back(coordinates, param);
        }
        NListOfTools* tools = machine.GetToolStore()->GetTools();
        for (const Holder& holder : kHolders) {
            NTool* tool = ok ? tools->GetTool(holder.toolId) : nullptr;
            if (tool == nullptr) {
                error = ok ? "no tool " + std::to_string(holder.toolId) : error;
                ok = false;
                break;
            }
            tool->mPosition.SetValue(holder.holder);
            tool->mLength.SetValue(holder.length);
            lengths.emplace_back(holder.holder, tool->GetLength());
            registered.emplace_back(*tool->GetToolsAddress(), &tool->mPosition);
            registered.emplace_back(*tool->GetToolsAddress(), &tool->mLength);
        }
        if (ok) {
            // The spindle holds the first holder's tool, as plcsim's spindle holds a tool from
            // its start: a machine that holds a tool it does not know refuses to start.
            NIntParam* spindleTool = machine.GetSpindle()->GetInstalledToolIndexSetting();
            spindleTool->SetValue(kHolders[0].holder);
            registered.emplace_back(NSetupAddress("machine.xml:/parts/spindle"), spindleTool);
        }
        if (ok) {
            // Only these values go to the shipped files; everything else stays built in.
            for (auto& [address, param] : registered) {
                out.RegisterParam(address, param);
            }
            ok = out.SaveFiles(false);
            if (!ok) {
                error = "the setup files could not be written to " + target.string();
            }
            for (auto& [address, param] : registered) {
                out.UnregisterParam(address, param);
            }
        }
    }
    fs::current_path(here, ec);
    if (!ok) {
        return false;
    }

    std::ofstream conf(target / "plcsim.conf", std::ios::trunc);
    conf << "# The simulated PLC of the reference machine: its true geometry equals the settings "
            "of\n"
            "# machine.xml and tools.xml beside this file (written with them).\n"
         << "x0 = " << Number(ValueOf("probeXoffset")) << "\n"
         << "y0 = " << Number(ValueOf("probeYoffset")) << "\n"
         << "z0 = " << Number(ValueOf("probeZoffset")) << "\n"
         << "c0 = " << Number(ValueOf("chuckCoffset")) << "\n"
         << "b0 = " << Number(ValueOf("chuckBoffset")) << "\n"
         << "pad-x-min = " << Number(kPadXMin) << "\n"
         << "pad-x-max = " << Number(kPadXMax) << "\n"
         << "pad-y-min = " << Number(kPadYMin) << "\n"
         << "pad-y-max = " << Number(kPadYMax) << "\n"
         << "pad-z0 = " << Number(ValueOf("probePadZoffset")) << "\n"
         << "tool-sensor-z = " << Number(ValueOf("toolSensorZPosition")) << "\n"
         << "holder-x = " << Number(ValueOf("firstToolXposition")) << "\n"
         << "holder-y = " << Number(ValueOf("firstToolYposition")) << "\n"
         << "holder-z = " << Number(ValueOf("firstToolZposition")) << "\n"
         << "holder-distance = " << Number(ValueOf("toolDistance")) << "\n"
         << "rapid.X = " << Number(kRapidLinear) << "\n"
         << "rapid.Y = " << Number(kRapidLinear) << "\n"
         << "rapid.Z = " << Number(kRapidLinear) << "\n"
         << "rapid.A = " << Number(kRapidB) << "\n"
         << "rapid.C = " << Number(kRapidC) << "\n";
    for (const auto& [holder, length] : lengths) {
        conf << "tool-length." << holder << " = " << Number(length) << "\n";
    }
    // The lens an operator lays into the empty chuck (the front door opened and closed, or the
    // clamp closed on nothing): 4 D front, 3 D back at n = 1.53, 4 mm thick, a 70 mm blank, from
    // which both demo jobs are edged.
    conf << "# The demo lens plcsim lays into the empty chuck (the front door opened and closed,\n"
            "# or the lens clamp closed on nothing); a lens a cycle cut leaves at the next "
            "opening.\n"
         << "demo-workpiece = lens\n"
         << "demo-workpiece.front-radius = " << Number(kDemoFrontRadius) << "\n"
         << "demo-workpiece.back-radius = " << Number(kDemoBackRadius) << "\n"
         << "demo-workpiece.ct = " << Number(kDemoThickness) << "\n"
         << "demo-workpiece.diameter = " << Number(kDemoDiameter) << "\n";
    conf << "# The actuators' times: each motion takes what brings the time the diagnostics "
            "screen's timing\n"
            "# test measures (the wait's polling and the link's round trip included) into the "
            "middle of the\n"
            "# window the machine expects for it.\n";
    for (const Duration& duration : kDurations) {
        conf << "duration." << duration.name << " = " << duration.ms << "\n";
    }
    conf.close();
    if (!conf) {
        error = "plcsim.conf could not be written to " + target.string();
        return false;
    }
    return true;
}

}  // namespace refmachine
