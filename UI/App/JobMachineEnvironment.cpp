/*
 * Answers a job's questions about the machine and passes a few commands on to it, asking the
 * machine object anew each time and keeping no copy of the answers. The machine may be null and
 * its parts are tested before use, so without them a query gives a fixed fallback (false, 0 or -1)
 * and a command does nothing.
 */
#include "UI/App/JobMachineEnvironment.h"

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/model/NMachine.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NVacuum.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NException.h"

TMachineJobEnvironment::TMachineJobEnvironment(NSetup& setup, NMachine* machine, bool openGL)
    : TProgramJobEnvironment(setup), mMachine(machine), mOpenGL(openGL) {}

bool TMachineJobEnvironment::KeepClampOverChuck() const {
    const NLensClamp* clamp = mMachine != nullptr ? mMachine->GetLensClamp() : nullptr;
    return clamp != nullptr && clamp->KeepClampOverChuck();
}

bool TMachineJobEnvironment::IsMachineOnline() const {
    return mMachine != nullptr && !mMachine->IsOffline();
}

int32_t TMachineJobEnvironment::ProbePoints() const {
    const NProbingSystem* probes = mMachine != nullptr ? mMachine->GetProbingSystem() : nullptr;
    return probes != nullptr ? probes->GetProbePoints() : 0;
}

int32_t TMachineJobEnvironment::SpindleToolPosition() const {
    // The online test also covers a null machine, so it must come before GetSpindle. A result of 0
    // stands alike for offline, no spindle and no installed tool.
    if (!IsMachineOnline() || mMachine->GetSpindle() == nullptr) {
        return 0;
    }
    const NTool* tool = mMachine->GetSpindle()->GetInstalledTool();
    return tool != nullptr ? tool->GetPosition() : 0;
}

bool TMachineJobEnvironment::IsMachineLocked() const {
    return mMachine != nullptr && mMachine->IsLocked();
}

bool TMachineJobEnvironment::IsReadyToStartACycle() const {
    if (mMachine == nullptr) {
        return false;
    }
    // Asked without an exception and without a logged reason: the Start panel asks ten times a
    // second.
    try {
        return mMachine->IsReadyToStartACycle(false, false);
    } catch (const NException&) {
        // An NException from the machine counts as not ready; exceptions of other types still
        // reach the caller.
        return false;
    }
}

int32_t TMachineJobEnvironment::LoaderType() const {
    return mMachine != nullptr ? mMachine->GetLoaderType() : 0;
}

int32_t TMachineJobEnvironment::SpindleType() const {
    // Without a machine this gives -1 where LoaderType gives 0, so a test for 0 does not find the
    // missing machine here.
    return mMachine != nullptr ? mMachine->GetSpindleType() : -1;
}

bool TMachineJobEnvironment::IsMachineInError() const {
    return mMachine != nullptr && mMachine->IsInError();
}

bool TMachineJobEnvironment::IsAirPressureLow() const {
    const NMachineHealth* health = mMachine != nullptr ? mMachine->GetMachineHealth() : nullptr;
    return health != nullptr && health->IsAirPressureLow();
}

bool TMachineJobEnvironment::IsRedLightBlinking() const {
    const NTowerLights* lights = mMachine != nullptr ? mMachine->GetTowerLights() : nullptr;
    // A steady red light gives false, and so does one that is set to blink but is off.
    return lights != nullptr && lights->IsOn(NLightsPart::RED) &&
           lights->IsBlinking(NLightsPart::RED);
}

void TMachineJobEnvironment::ShowTowerLight(int32_t light, bool blinking) {
    NTowerLights* lights = mMachine != nullptr ? mMachine->GetTowerLights() : nullptr;
    if (lights != nullptr) {
        // Everything goes off first, so the lights do not add up: with red lit and yellow asked
        // for, yellow alone remains.
        lights->SetAll(false, false);
        lights->SetLight(light, true, blinking);
    }
}

void TMachineJobEnvironment::UseBlock180Offset() {
    if (mMachine != nullptr && mMachine->GetCoordinateSystem() != nullptr) {
        mMachine->GetCoordinateSystem()->SetBlock180Offset(true);
    }
}

void TMachineJobEnvironment::UseCentralVacuum() {
    if (mMachine != nullptr && mMachine->GetVacuum() != nullptr) {
        mMachine->GetVacuum()->SetCentralVacuum(true);
    }
}

bool TMachineJobEnvironment::HasAutomationInstalled() const {
    return mMachine != nullptr && mMachine->IsAutomationInstalled();
}

bool TMachineJobEnvironment::IsStartButtonPressed() const {
    const NStartButton* button = mMachine != nullptr ? mMachine->GetStartButton() : nullptr;
    return button != nullptr && button->IsPressed();
}
