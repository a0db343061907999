#pragma once
// The cutting spindle: its motor (on at a requested speed, off), its tool clamp, the tool the
// clamp holds (the catalogue tool, its tool-holder position kept in the setup, and its collision
// shape) and the motor's interlock with the front door. It sends the spindle type to the PLC at
// construction. Opening the clamp always forgets the installed tool.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "src/machine/NCdsSpindle.h"
#include "src/machine/NSetupRegistrations.h"
#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NCycleParts.h"
#include "src/machine/parts/NLinkedPart.h"
#include "src/utils/setup/NParam.h"

class NTool;

class NSpindle : public NLinkedPart, public NSpindlePart {
public:
    static constexpr int32_t kNotOnInTime = 10402;
    static constexpr int32_t kClampNotClosedForOn = 10401;
    static constexpr int32_t kNotOffInTime = 10404;
    static constexpr int32_t kClampOpenTimedOut = 10406;
    static constexpr int32_t kMotorNotOff = 10408;
    static constexpr int32_t kClampCloseTimedOut = 10409;
    static constexpr int32_t kMotorDisabled = 10410;
    static constexpr int32_t kUnknownTool = 10411;
    static constexpr int32_t kNoToolInClamp = 10413;
    static constexpr int32_t kMaximumRpm = 30000;
    static constexpr int32_t kMinimumRpm = 1000;
    // How long the PLC may take to confirm a declared tool.
    static constexpr uint32_t kToolSetWaitSeconds = 10;

    NSpindle(BnrInterface* link, int32_t spindleType, NSetupSystem& setup);
    ~NSpindle() override { Unwatch(); }

    // The speed is in thousands of RPM, held within 1 to 30.
    void TurnOn(int32_t speed, bool wait) override;
    void TurnOff() override;
    void OpenClamp(bool wait, bool force) override;
    void CloseClamp(bool wait, bool force) override;
    bool IsOn() const override { return Read(BnrState::IsSpindleOn); }
    bool IsOff() const override { return Read(BnrState::IsSpindleOff); }
    bool WaitForOn() const;
    bool WaitForOff() const override;
    bool WaitForClampOpen() const;
    bool WaitForClampClosed() const;
    bool IsClampOpen() const override { return Read(BnrState::IsSpindleClampOpen); }
    bool IsClampClosed() const override { return Read(BnrState::IsSpindleClampClosed); }
    bool IsToolInstalled() const override;
    bool CanTurnOn() const { return CanOperate(false) && IsClampClosed() && IsDoorClosed(); }
    // A running spindle may always be stopped, whatever the door flag says.
    bool CanTurnOff() const { return CanOperate(false) && !IsOff(); }
    bool CanOpenClamp() const { return CanOperate(false) && !IsClampOpen() && IsOff(); }
    bool CanCloseClamp() const { return CanOperate(false) && !IsClampClosed() && IsOff(); }

    // Declares the tool in the clamp (null: none known). The tool is not owned.
    void SetInstalledTool(const NTool* tool, bool save) override;
    const NTool* GetInstalledTool() const override;
    int32_t GetInstalledToolIndex() const override { return mInstalledToolIndex.GetValue(); }
    // The stored holder of the tool in the clamp, for writing a machine's setup files.
    NIntParam* GetInstalledToolIndexSetting() { return &mInstalledToolIndex; }
    std::shared_ptr<ozcollide::NCdsTool> GetCollisionTool() const;
    // Throws 10411 when a tool is in the clamp but none is known.
    void CheckToolKnown() const override;

    bool IsDoorClosed() const { return mDoorClosed.load(); }
    void SetDoorClosed();
    void SetDoorOpen();

    NTimeOutData MeasureOpenClamp() override;
    NTimeOutData MeasureCloseClamp() override;

    void PowerOn() override { ChangePowered(true); }
    void PowerOff() override { ChangePowered(false); }
    void Enable() override { ChangeEnabled(true); }
    void Disable() override { ChangeEnabled(false); }
    void Start() override;
    void Stop() override;
    void Update(NObservable* source, NHint hint) override;

private:
    void SendSpindleType();
    void MotorOn(int32_t speed);
    void MotorOff();
    void Clamp(bool open);
    // Motor off and clamp closed, ending in the given state.
    void RestPosition(int32_t endState);

    NIntParam mInstalledToolIndex;
    NSetupRegistrations mSettings;
    // What was last commanded (written by every motion, read by nobody).
    std::atomic<bool> mCommandedOn{false};
    std::atomic<bool> mCommandedOpen{false};
    std::atomic<bool> mDoorClosed{true};
    // The unknown tool in the clamp has been logged since the last check that found it known.
    mutable std::atomic<bool> mUnknownToolLogged{false};
    NTimeOutData mOnTime{0, 0, 5000};
    NTimeOutData mOffTime{0, 0, 10000};
    NTimeOutData mOpenTime{250, 2000, 10000};
    NTimeOutData mCloseTime{750, 2500, 10000};
    const int32_t mSpindleType;

    // guards mInstalledTool and mCollisionTool (the polling thread forgets the tool when the
    // clamp opens while callers declare and read it)
    mutable std::mutex mToolLock;
    const NTool* mInstalledTool = nullptr;
    std::shared_ptr<ozcollide::NCdsTool> mCollisionTool;
};
