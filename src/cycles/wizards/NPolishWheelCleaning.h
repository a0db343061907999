#pragma once
// Dresses a polishing wheel against a cleaning wheel clamped in the lens chuck (ids 29 to 35, one
// per tool-store position): the machine takes the wheel, switches the vacuum and the mister on
// and runs a program that passes the spinning wheel twice around the cleaning wheel at four C
// angles, first with its bevel groove, then with its safety-bevel face. The wheel stays in the
// spindle afterwards.
//
// A program that fails on the machine, or could not be written, is an error with its result; the
// mister and the vacuum are switched off on every way out once they were switched on.

#include <cstdint>

#include "src/cycles/wizards/NCalibrationWizard.h"

class BnrGCodeGenerator;
class NTool;

class NPolishWheelCleaning : public NCalibrationWizard {
public:
    static constexpr int32_t kWizardId = 28;
    static constexpr int32_t kLastStep = 3;
    static constexpr double kSpindleSpeed = 20000.0;

    // wheel: the tool-store position of the wheel, 1 to 7.
    NPolishWheelCleaning(NCycleMachine* machine, int32_t wheel);

    int32_t GetWheel() const { return mWheel; }

    // Writes the dressing program of the wheel (its length, radius and bevel geometry).
    static void WriteProgram(BnrGCodeGenerator& program, const NTool& wheel);

private:
    void CleanWheel();
    // Takes the wheel into the spindle; NException 6302 when it is not taken.
    void TakeWheel();
    void MisterAndVacuumOff();
    // Writes and runs the program; the mister and the vacuum are on.
    void Dress(const NTool& wheel);

    NLogSource mWheelLog{"NPolishWheelCleaning"};
    const int32_t mWheel;
};
