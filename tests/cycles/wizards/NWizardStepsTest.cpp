// Every calibration and maintenance wizard's step table run on the in-process fake of the
// machine: for each step, what it did (the machine calls, where the axes stand, what it logged,
// whether it waits for the operator, the error it threw, the step that follows) and its expected
// seconds, against the trace the wizard has always made. A row left out of a table, or a row that
// does something else, changes the trace. A step's digest stands for its record; with
// WIZARD_TRACE set in the environment the records are printed, to see what a changed digest
// changed. The cases that take other ways through a table (another tool in the spindle, none,
// the hand controller refusing once, a disk whose pad and run-out are found) are cases of their
// own.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cycles/FakeCycleRig.h"
#include "cycles/StockedToolStore.h"
#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/cycles/wizards/NDiskCalibration.h"
#include "src/cycles/wizards/NFlatDiskCalibration.h"
#include "src/cycles/wizards/NMaintenanceWizards.h"
#include "src/cycles/wizards/NPolishWheelCleaning.h"
#include "src/cycles/wizards/NProbeRangeCalibrations.h"
#include "src/cycles/wizards/NProbeXYZeroCalibrations.h"
#include "src/cycles/wizards/NSpindleRefToChuckCalibration.h"
#include "src/cycles/wizards/NSpindleZCalibrations.h"
#include "src/cycles/wizards/NToolSensorCalibration.h"
#include "src/cycles/wizards/NToolWizards.h"
#include "src/cycles/wizards/NXyzCalibrations.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NProbe.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NFormat.h"
#include "support/SimProcess.h"

TARVO_SUITES_WITHOUT_SIMULATOR(WizardSteps);

namespace {

using Build = std::function<std::unique_ptr<NCalibrationWizard>(NCycleMachine*)>;
using Prepare = std::function<void(testsupport::FakeCycleMachine&)>;

struct WizardCase {
    const char* name;
    Build build;
    // The steps' seconds, 0 .. last step.
    std::vector<int32_t> seconds;
    // One entry per step run: "<step>[w][!<error>]:<digest>".
    std::vector<std::string> trace;
    // The machine as the case finds it, when not as the rig leaves it.
    Prepare prepare = nullptr;
};

// The spindle holds another tool than the wizard brings in (a mill), or none.
void ForeignTool(testsupport::FakeCycleMachine& machine) {
    machine.spindle.SetInstalledTool(machine.GetToolStore()->GetTools()->GetToolAtPosition(2),
                                     true);
}
// The hand controller refuses once to leave its remote mode (its safety button held).
void RemoteRefusesOnce(testsupport::FakeCycleMachine& machine) {
    machine.remote.refusals = 1;
}
// Every sweep over the disk finds its pad (the face 50 counts higher over a quarter turn) and a
// run-out of the face.
void DiskWithPad(testsupport::FakeCycleMachine& machine) {
    const int upper = static_cast<int>(machine.probes.GetUpperProbe().MmToAnalog(2.0));
    const int lower = static_cast<int>(machine.probes.GetLowerProbe().MmToAnalog(-2.0));
    std::string rows;
    for (int i = 0; i <= 90; ++i) {
        const double c = -5.0 * i;
        const int pad = i >= 4 && i < 58 ? 0 : 50;
        rows += NUtils::FormatC("35.000 %0.3f 0.000 %d %d\n", c, lower, upper + pad + i % 7);
    }
    // Each program run leaves the recording.
    machine.motion.whileRunning = [rows] {
        std::ofstream(NMachineFolders::GetNcFolder() + BnrRawProbeData::kFileName) << rows;
    };
}
void EmptySpindle(testsupport::FakeCycleMachine& machine) {
    machine.spindle.toolInClamp = false;
    machine.spindle.SetInstalledTool(nullptr, true);
}

void PrintTo(const WizardCase& c, std::ostream* out) {
    *out << c.name;
}

template <class W, class... Args>
Build Make(Args... args) {
    return [=](NCycleMachine* machine) { return std::make_unique<W>(machine, args...); };
}

// FNV-1a, as a short hex digest of what a step did.
std::string Digest(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 16777619u;
    }
    char out[9];
    std::snprintf(out, sizeof out, "%08x", hash);
    return out;
}

// The text without the test's own folder and the program files' numbers, which depend on the
// tests that ran before.
std::string Steady(const std::string& text) {
    static const std::regex program("G[0-9]{6}");
    std::string out = std::regex_replace(text, program, "G#");
    const std::string folder = std::filesystem::current_path().string();
    for (size_t at = out.find(folder); at != std::string::npos; at = out.find(folder, at)) {
        out.erase(at, folder.size());
    }
    return out;
}

// The logged lines without their time stamps and levels: the text after the first "] ".
std::string Messages(const std::string& log) {
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) {
            end = log.size();
        }
        const std::string line = log.substr(start, end - start);
        const size_t text = line.find("] ");
        out += Steady(text == std::string::npos ? line : line.substr(text + 2)) + "\n";
        start = end + 1;
    }
    return out;
}

class WizardSteps : public testsupport::FakeCycleRig,
                    public testing::WithParamInterface<WizardCase> {
protected:
    void SetUp() override {
        FakeCycleRig::SetUp();
        testsupport::StockToolStore(*mMachine);
    }

    // What was logged since the last call, the cycle's, the system's and the parameters' lines.
    std::string NewlyLogged() {
        std::string out;
        const int categories[] = {NLogCategory::Cycle, NLogCategory::Sys, NLogCategory::Params};
        for (size_t i = 0; i < 3; ++i) {
            const std::string log = mLog.Read(categories[i]);
            out += Messages(log.substr(std::min(mLogged[i], log.size())));
            mLogged[i] = log.size();
        }
        return out;
    }
    size_t mLogged[3] = {0, 0, 0};

    // Runs the wizard's steps one after the other as the calibration cycle does, a step that
    // throws included (the next step runs after it), until its last step has run.
    std::vector<std::string> Trace(NCalibrationWizard& wizard) {
        std::vector<std::string> trace;
        size_t calls = 0;
        size_t programsRun = 0;
        NewlyLogged();
        wizard.Start();
        for (int32_t n = 0; n < 40 && !wizard.IsFinished(); ++n) {
            int32_t error = 0;
            try {
                wizard.RunNextStep();
            } catch (const NException& e) {
                error = e.GetNumber();
            }
            const std::vector<std::string> all = mMachine->calls.Calls();
            std::string did;
            for (size_t i = calls; i < all.size(); ++i) {
                did += all[i] + "\n";
            }
            calls = all.size();
            // The programs the step ran, as written.
            const std::vector<std::string> programs = mMachine->motion.Programs();
            for (size_t i = programsRun; i < programs.size(); ++i) {
                std::ifstream file(programs[i]);
                std::stringstream text;
                text << file.rdbuf();
                did += Steady(text.str());
            }
            programsRun = programs.size();
            did += NewlyLogged();
            const NCS_AxisPosition at = mMachine->GetCoordinateSystem()->GetAxisPosition();
            char where[96];
            std::snprintf(where, sizeof where, "%.3f %.3f %.3f %.3f %.3f", at.mX, at.mY, at.mZ,
                          at.mB, at.mC);
            did += where;
            std::string entry = std::to_string(wizard.GetStep());
            if (wizard.IsWaitingForOperator()) {
                entry += "w";
            }
            if (error != 0) {
                entry += "!" + std::to_string(error);
            }
            if (std::getenv("WIZARD_TRACE") != nullptr) {
                std::printf("---- %s\n%s\n", entry.c_str(), did.c_str());
            }
            trace.push_back(entry + ":" + Digest(did));
        }
        return trace;
    }
};

TEST_P(WizardSteps, EachStepDoesWhatItsRowSaysInItsOrder) {
    const WizardCase& c = GetParam();
    if (c.prepare) {
        c.prepare(*mMachine);
    }
    const std::unique_ptr<NCalibrationWizard> wizard = c.build(mMachine.get());
    std::vector<int32_t> seconds;
    for (int32_t step = 0; step <= wizard->GetLastStep(); ++step) {
        seconds.push_back(wizard->GetStepDuration(step));
    }
    const std::vector<std::string> trace = Trace(*wizard);
    std::string printed;
    for (const std::string& entry : trace) {
        printed += "\"" + entry + "\", ";
    }
    std::string printedSeconds;
    for (const int32_t s : seconds) {
        printedSeconds += std::to_string(s) + ", ";
    }
    EXPECT_EQ(seconds, c.seconds) << c.name << " {" << printedSeconds << "}";
    EXPECT_EQ(trace, c.trace) << c.name << " {" << printed << "}";
}

const WizardCase kCases[] = {
    {"ManualToolChange",
     Make<NManualToolChange>(),
     {0, 8, 8, 8, 8, 3, 0},
     {"0:eca19e37", "1w:34cc8e03", "2:cb652953", "3w:34cc8e03", "4w:1af278af", "5:fccb3eb2",
      "6:34cc8e03"}},
    {"ManualToolChangeEmptySpindle",
     Make<NManualToolChange>(),
     {0, 8, 8, 8, 8, 3, 0},
     {"0:8662de97", "3w:34cc8e03", "4w:1af278af", "5:fccb3eb2", "6:34cc8e03"},
     EmptySpindle},
    {"SpindleXYForeignTool",
     Make<NBasicSpindleXYCalibration>(),
     {8, 0, 0, 0, 0, 0, 0, 72, 10, 0, 0},
     {"0:cb1b5d98", "1w:34cc8e03", "2:cb652953", "3w:34cc8e03", "4w:1af278af", "5:fa2e6b58",
      "6:d940c196", "7w:4c514c51", "8:09da65a6", "10:34cc8e03"},
     ForeignTool},
    {"ToolStoreEmptySpindleWithoutATool",
     Make<NToolStoreXYZAltCalibration>(),
     {10, 0, 0, 90, 20, 0, 0},
     {"0:5fbeb434", "3w:2ec44674", "4:4926d898", "6:34cc8e03"},
     EmptySpindle},
    {"SpindleXYRemoteRefusesOnce",
     Make<NBasicSpindleXYCalibration>(),
     {8, 0, 0, 0, 0, 0, 0, 72, 10, 0, 0},
     {"0:8c33b37c", "5:fa2e6b58", "6:d940c196", "7w:4c514c51", "8:d53e632a", "9w:6998e8a6",
      "8:09da65a6", "10:34cc8e03"},
     RemoteRefusesOnce},
    {"ProbeToChuckRemoteRefusesOnce",
     Make<NBasicProbeXYZCalibration>(),
     {10, 40, 10, 0, 0},
     {"0:6d97fab9", "1w:79563b82", "2:beda823d", "3w:ec9cb579", "2:b861442f", "4:34cc8e03"},
     RemoteRefusesOnce},
    {"ToolStoreEmptySpindleRemoteRefusesOnce",
     Make<NToolStoreXYZAltCalibration>(),
     {10, 0, 0, 90, 20, 0, 0},
     {"0:5fbeb434", "1w:641017b1", "2w:fe1a7b81", "3w:2ec44674", "4:9065f1dd", "5w:641017b1",
      "4:4926d898", "6:34cc8e03"},
     RemoteRefusesOnce},
    {"BAxisWithRunoutOnThePad",
     Make<NBaxisCalibration>(true),
     {0, 20, 20, 40, 0, 0},
     {"0:4767ae84", "1:ae5b79b8", "2:65461b0a", "3:20d55d20", "4:8030c616", "5:1bd68097"},
     DiskWithPad},
    {"ToolLength",
     Make<NToolLengthCalibration>(3),
     {120, 120, 120},
     {"0:c02a4af6", "1:4e887baf", "2:a621e84d"}},
    {"ToolSensor",
     Make<NToolSensorCalibration>(),
     {0, 60, 0},
     {"0:076ec019", "1!6302:f59ca6e5", "2:a621e84d"}},
    {"SpindleXY",
     Make<NBasicSpindleXYCalibration>(),
     {8, 0, 0, 0, 0, 0, 0, 72, 10, 0, 0},
     {"0:8c33b37c", "5:fa2e6b58", "6:d940c196", "7w:4c514c51", "8:09da65a6", "10:34cc8e03"}},
    {"ProbeToChuck",
     Make<NBasicProbeXYZCalibration>(),
     {10, 40, 10, 0, 0},
     {"0:6d97fab9", "1w:79563b82", "2:b861442f", "4:34cc8e03"}},
    {"ProbeToPad",
     Make<NProbePadXYZCalibration>(),
     {15, 30, 15, 0, 0},
     {"0:e74c4519", "1w:c9c51d50", "2:d3e936b7", "4:34cc8e03"}},
    {"ToolStore",
     Make<NToolStoreXYZCalibration>(),
     {10, 90, 20, 0},
     {"0:4f5aae93", "1w:44786a88", "2:aa4fa37f", "3:34cc8e03"}},
    {"ToolStoreEmptySpindle",
     Make<NToolStoreXYZAltCalibration>(),
     {10, 0, 0, 90, 20, 0, 0},
     {"0:5fbeb434", "1w:641017b1", "2w:fe1a7b81", "3w:2ec44674", "4:4926d898", "6:34cc8e03"}},
    {"InsertDisk",
     Make<NInsertCalibrationDisk>(),
     {0, 5, 5, 0},
     {"0:34cc8e03", "1w:34cc8e03", "2:a240d460", "3:34cc8e03"}},
    {"FlatDisk",
     Make<NFlatDiskCalibration>(),
     {0, 20, 20, 20, 20, 20, 0},
     {"0:0da0a986", "1w:34cc8e03", "2!6400:02fe53e6", "3:9ae828a6", "4!6402:3d06e686", "5:ba188367",
      "6:1bd68097"}},
    {"BAxis",
     Make<NBaxisCalibration>(false),
     {0, 20, 0, 40, 0, 0},
     {"0:4767ae84", "1!6400:2b4c1c76", "2:34cc8e03", "3:9986ca0a", "4:1bd68097", "5:1bd68097"}},
    {"BAxisWithRunout",
     Make<NBaxisCalibration>(true),
     {0, 20, 20, 40, 0, 0},
     {"0:4767ae84", "1!6400:2b4c1c76", "2!6402:dd618de7", "3:9986ca0a", "4:1bd68097",
      "5:1bd68097"}},
    {"CAxis",
     Make<NCaxisCalibration>(),
     {0, 20, 40, 0},
     {"0:d1c3f837", "1!6400:2b4c1c76", "2!6403:ab4a33da", "3:34cc8e03"}},
    {"ProbeXY",
     Make<NProbeXYCalibration>(),
     {0, 40, 70, 0},
     {"0:d27fe8da", "1!6407:01791c58", "2!6407:80ef54ef", "3:731874d1"}},
    {"ProbeZero",
     Make<NProbeZeroCalibration>(),
     {20, 30, 10, 0},
     {"0:5372d7c1", "1!6400:2b4c1c76", "2:085cb9f6", "3:1bd68097"}},
    {"ProbeRangeAndZ",
     Make<NProbeRangeAndZCalibration>(),
     {20, 20, 155, 0},
     {"0:d6f2d48a", "1!6400:2b4c1c76", "2!6406:615fb30d", "3:423dd12d"}},
    {"ProbeRangePad",
     Make<NProbeRangePad>(false),
     {20, 0, 155, 0},
     {"0:78ecb51f", "1:34cc8e03", "2!6406:62a42519", "3:a1b09cb2"}},
    {"ProbeZeroPad",
     Make<NProbeRangePad>(true),
     {20, 0, 155, 0},
     {"0:78ecb51f", "1:34cc8e03", "2!6406:09ad86e6", "3:8ebd8735"}},
    {"SpindleZ",
     Make<NSpindleZCalibration>(),
     {0, 0, 30, 30, 30, 30, 0, 0},
     {"0:448dd5eb",      "1w:34cc8e03",     "2!6013:fa77fa5f", "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67"}},
    {"SpindleToPadZ",
     Make<NSpindleToProbePadZCalibration>(),
     {0, 0, 30, 30, 30, 30, 0, 0},
     {"0:20d2ac25",      "1w:34cc8e03",     "2!6013:95890540", "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67",
      "4!6013:305f8679", "5!6013:305f8679", "6w:34cc8e03",     "3!6013:eb9dad67"}},
    {"SpindleRefToChuck",
     Make<NSpindleRefToChuckCalibration>(),
     {0, 0, 170, 170, 20, 0},
     {"0:43898458", "1w:34cc8e03", "2!6409:95b7df6b", "3w:34cc8e03", "4:34cc8e03", "5:a621e84d"}},
    {"ProbeTipChange",
     Make<NChangeProbeTips>(),
     {0, 0, 0, 0, 0, 0},
     {"0:305f8679", "1!6400:2b4c1c76", "2w:5071751a", "3w:7b143bb7", "4:41febe1d", "5:34cc8e03"}},
    {"MachineCleaning",
     Make<NMachineCleaning>(),
     {0, 0, 0, 0, 0, 0},
     {"0:d3ef226b", "1w:8caa2450", "2w:5b6fa606", "3w:134faee5", "4:a0bf9910", "5:47233a55"}},
    {"WheelCleaning",
     Make<NPolishWheelCleaning>(6),
     {0, 0, 0, 0},
     {"0:305f8679", "1:ade98547", "2:731874d1", "3:34cc8e03"}},
};

INSTANTIATE_TEST_SUITE_P(Wizards, WizardSteps, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WizardCase>& entry) {
                             return std::string(entry.param.name);
                         });

}  // namespace
