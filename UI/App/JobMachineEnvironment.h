#pragma once
// The program's answer to the job screen on a machine: the settings' tools and the catalogue as
// without one, and every machine question from the machine object and its parts (state, lock,
// readiness, loader, spindle, health, lights, probe points, the spindle's tool, start button).
// A machine without its server link answers as offline. Called on the GUI thread; the machine's
// answers are its cached states.

#include "UI/JobScreen/JobEnvironment.h"

class NMachine;

class TMachineJobEnvironment : public TProgramJobEnvironment {
public:
    // `machine` may be null (no machine object); kept, not owned.
    TMachineJobEnvironment(NSetup& setup, NMachine* machine, bool openGL);

    bool UsesOpenGL() const override { return mOpenGL; }
    bool KeepClampOverChuck() const override;
    bool IsMachineOnline() const override;
    int32_t ProbePoints() const override;
    int32_t SpindleToolPosition() const override;
    bool HasMachine() const override { return mMachine != nullptr; }
    bool IsMachineLocked() const override;
    bool IsReadyToStartACycle() const override;
    int32_t LoaderType() const override;
    int32_t SpindleType() const override;
    bool IsMachineInError() const override;
    bool IsAirPressureLow() const override;
    bool IsRedLightBlinking() const override;
    void ShowTowerLight(int32_t light, bool blinking) override;
    void UseBlock180Offset() override;
    void UseCentralVacuum() override;
    bool HasAutomationInstalled() const override;
    bool IsStartButtonPressed() const override;

private:
    NMachine* mMachine;
    bool mOpenGL;
};
