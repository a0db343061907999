// The disk wizards' logic on the fake machine's parts, the calibration screen played by the test:
// a disk whose reference pad the search does not find ends the wizard in 6400 before anything is
// measured or stored. The disk programs and their probing run on plcsim
// (NCalibrationWizardsPlcTest.cpp).

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cycles/CalibrationRig.h"
#include "cycles/FakeCycleRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NDiskCalibration.h"
#include "src/cycles/wizards/NFlatDiskCalibration.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NProbe.h"
#include "src/utils/core/NFormat.h"

TARVO_SUITES_WITHOUT_SIMULATOR(DiskCalibrationLogic);

namespace {

using testsupport::WizardStep;

class DiskCalibrationLogic : public testsupport::CalibrationScreen<testsupport::FakeCycleRig> {
protected:
    double Offset(const char* name) const {
        return mMachine->GetCoordinateSystem()->GetOffset(name)->GetValue();
    }

    // The probe file of the disk's reference sweep: one and a quarter turns at radius 35 over a
    // face with no raised pad (the upper tip's reading never changes).
    void SweepOverAFlatFace() {
        const int upper = static_cast<int>(mMachine->probes.GetUpperProbe().MmToAnalog(2.0));
        const int lower = static_cast<int>(mMachine->probes.GetLowerProbe().MmToAnalog(-2.0));
        std::ofstream file(NMachineFolders::GetNcFolder() + BnrRawProbeData::kFileName);
        for (int i = 0; i <= 90; ++i) {
            file << NUtils::FormatC("35.000 %0.3f 0.000 %d %d\n", i * 5.0, lower, upper);
        }
    }
};

TEST_F(DiskCalibrationLogic, WithoutTheDisksPadTheCAxisCalibrationEndsWith6400AndStoresNothing) {
    SweepOverAFlatFace();
    const double c = Offset("chuckCoffset");
    NCalibrationCycle cycle(mMachine.get());
    // The disk's insertion in front, as the calibration id queues it on the machine.
    cycle.AddWizard(std::make_unique<NInsertCalibrationDisk>(mMachine.get()));
    cycle.AddWizard(std::make_unique<NCaxisCalibration>(mMachine.get()));
    const std::vector<WizardStep> steps = Play(cycle);
    EXPECT_EQ(cycle.GetCycleErrorCode(), 6400);
    EXPECT_DOUBLE_EQ(Offset("chuckCoffset"), c);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), (WizardStep{2, 0, false})) << "the disk was asked for first";
    EXPECT_EQ(steps.back(), (WizardStep{10, 0, false}))
        << "the search, the step after the first, ended the wizard";
}

}  // namespace
