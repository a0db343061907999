#pragma once
// One axis of the machine over the server's motion exports: absolute and relative moves within
// the axis' limits, its position, limit, home switch and homed states, homing, and its two sets
// of controller gains (0 standard, 1 edgingOrProbing) and its backlash compensation, kept in
// "machine.xml:/motion/<letter>" and sent to the PLC.
//
// Called from the cycles' threads, the machine's thread and the UI thread. The stop flag is set
// by Stop on another thread and read by WaitForMoveDone; the homing time is written by Home.

#include <atomic>
#include <cstdint>

#include "src/machine/NAxis.h"
#include "src/machine/NSetupRegistrations.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NParam.h"

class BnrInterface;

class BnrAxis : public NAxis {
public:
    static constexpr int32_t kPidRequest = 127;

    BnrAxis(int32_t index, BnrInterface* link, NSetupSystem& setup);

    int32_t Initialize() override;
    int32_t MoveAbsolute(double position, double speed, double acceleration,
                         double deceleration) override;
    int32_t MoveRelative(double distance, double speed, double acceleration,
                         double deceleration) override;
    int32_t Stop() override;
    int32_t WaitForMoveDone(uint32_t timeoutMs) override;
    double GetPosition() override;
    bool IsMoveDone() override;
    bool IsAtPosition(double value) override;
    bool IsAtLimit() override;
    bool IsAtHomeSwitch() override;
    bool IsHomed() override;
    int32_t Home() override;
    bool IsHomingOlderThan(uint32_t minutes) override;

    // Sends the four backlash values, then makes the PLC take them.
    void SendBacklashCompensation();
    // Sends gain set 0 (standard) or 1 (edgingOrProbing) and waits for the PLC's counter.
    void UpdatePid(int32_t set);

    // The axis letter by index (X, Y, Z, B, C; '-' for any other index).
    static char LetterOf(int32_t index);
    double GetTargetPosition() const { return mTarget.load(); }
    NDoubleParam& GetPositionKv(int32_t set) { return mPositionKv[set == 1 ? 1 : 0]; }
    NDoubleParam& GetSpeedKv(int32_t set) { return mSpeedKv[set == 1 ? 1 : 0]; }
    NDoubleParam& GetSpeedTn(int32_t set) { return mSpeedTn[set == 1 ? 1 : 0]; }
    NIntParam& GetBacklash(int32_t i) { return mBacklash[i]; }

private:
    BnrInterface* mLink;
    std::atomic<double> mTarget{0.0};
    std::atomic<bool> mStop{false};
    std::atomic<uint32_t> mHomingTime{0};
    NLogSource mLog;
    // lowerLimit, distance, speed, acceleration
    NIntParam mBacklash[4];
    // by gain set: position Kv, speed Kv, speed Tn
    NDoubleParam mPositionKv[2];
    NDoubleParam mSpeedKv[2];
    NDoubleParam mSpeedTn[2];
    NSetupRegistrations mSettings;
};
