// The spindle Z calibration's logic on the fake machine's parts, the calibration screen played by
// the test: without a mill in the tool store it ends in 6408 and leaves the chuck's Z offset. Its
// touch, flats and probing run on plcsim (NSpindleCalibrationsPlcTest.cpp).

#include <gtest/gtest.h>

#include <memory>

#include "cycles/CalibrationRig.h"
#include "cycles/FakeCycleRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/cycles/wizards/NSpindleZCalibrations.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NException.h"

TARVO_SUITES_WITHOUT_SIMULATOR(SpindleZLogic);

namespace {

class SpindleZLogic : public testsupport::CalibrationScreen<testsupport::FakeCycleRig> {};

TEST_F(SpindleZLogic, WithoutAMillEndsWith6408) {
    ASSERT_THROW(mMachine->GetToolStore()->GetTools()->GetInstalledMill(), NException);
    const double z = mMachine->GetCoordinateSystem()->GetOffset("chuckZoffset")->GetValue();
    NCalibrationCycle cycle(mMachine.get());
    cycle.AddWizard(std::make_unique<NSpindleZCalibration>(mMachine.get()));
    Play(cycle);
    EXPECT_EQ(cycle.GetMachineErrorCode(), NListOfTools::kNoMillInstalled);
    EXPECT_DOUBLE_EQ(mMachine->GetCoordinateSystem()->GetOffset("chuckZoffset")->GetValue(), z);
}

}  // namespace
