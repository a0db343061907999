#include "src/cycles/machinetests/NLensDriftMeasurement.h"

#include "src/cycles/machinetests/NMachineTestSteps.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFile.h"
#include "src/utils/core/NFormat.h"

namespace {

// The probe position X (mm from the chuck's centre) where the tips hold the lens.
constexpr double kProbeX = 35.0;
constexpr uint32_t kSamplePeriodMs = 1000;

}  // namespace

NLensDriftMeasurement::NLensDriftMeasurement(NCycleMachine* machine, int32_t samples)
    : NCycle(machine, this), mSamples(samples) {}

NLensDriftMeasurement::~NLensDriftMeasurement() {
    WaitForEnd();
}

void NLensDriftMeasurement::RunCycle() {
    NCycleMachine& machine = *GetParts();
    // The tips rest on the lens for the whole measurement; the frame switches the detection on
    // again before the ending.
    machine.GetCollisionDetection()->SetEnabled(false);
    NMachineTestSteps::CloseTipsOnLensAt(machine, kProbeX);

    const std::unique_ptr<NFileWriter> file = NMachineTestSteps::CreateTempFile(kFileName);
    file->WriteString("#,Upper,Lower\n");
    NProbesPart* probe = machine.GetProbingSystem();
    for (int32_t t = 0; t < mSamples && !IsStopping(); ++t) {
        const double upper = probe->GetUpperProbe().GetPosition();
        const double lower = probe->GetLowerProbe().GetPosition();
        NLog::Write(mTestLog, NLogCategory::Cycle, 4,
                    "Time = %d, Upper Value = %0.3f, Lower Value = %0.3f", t, upper, lower);
        file->WriteString(NUtils::FormatC("%d,%0.3f,%0.3f\n", t, upper, lower));
        NUtils::NClock::Sleep(kSamplePeriodMs);
    }
    file->Close();
    NMachineTestSteps::ReleaseLensAt(machine, kProbeX);
}
