#pragma once
// An in-process machine for a cycle's logic: every part interface a cycle drives, answered at
// once from a few flags, with a log of the calls that act ("door.Close", "spindle.OpenClamp",
// "motion.ExecuteGCodeFile G000012", ...) and failures a test arms per call. The coordinate
// system and the collision model are the real ones over axes that arrive at once and a server
// link that is never loaded; an NC program is written as on the machine and its outcome is the
// fake's answer (a program whose file was not written is refused, as the machine refuses it). A
// server command sent with a listener is answered at once with the reports a test sets; a program
// run so may leave the probe file a test writes for it. An exchange of the spindle's tool is
// recorded, leaves the clamp empty for a holder a test empties, and can be held back while a test
// looks at what the cycle does meanwhile. The automation loader (arm, door, conveyor) is there
// when a test installs it, its arm over a small model of where the lenses are; so is the link to
// an automation cell's controller, whose commands the test writes. Every part's
// timing test answers a fixed record. A cycle runs on it in milliseconds; what needs the
// machine (its programs, its probing, its timing) stays on plcsim.
//
//   testsupport::FakeCycleMachine machine;
//   machine.FailOn("store.OpenAndExtend", 10306);
//   NToolChanger changer(&machine, nullptr, true);
//
// The cycle runs on its own thread: the flags are atomics, the log and the armed failures have
// one lock. The defaults are a machine ready for a cycle: door open, clamp outside the chuck with
// the lens lowered, spindle off with its clamp closed and a tool in it, store retracted and
// closed, probe raised, axes at 0 and homed.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NAxis.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NProbe.h"
#include "src/machine/NTimeOutData.h"
#include "src/machine/parts/NAutomationException.h"
#include "src/machine/parts/NCellLink.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NPart.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace testsupport {

// The calls that acted, in order, and the failures armed for them.
class FakeCalls {
public:
    // Logs the call, then throws NException (NAutomationException for a failure armed so) with
    // the armed number, if any (once per arming).
    void Act(const std::string& call) {
        int32_t number = 0;
        bool automation = false;
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mCalls.push_back(call);
            const auto armed = mFailures.find(call);
            if (armed != mFailures.end()) {
                number = armed->second;
                automation = mAutomationFailures.count(call) != 0;
                if (--mFailureCounts[call] <= 0) {
                    mFailures.erase(armed);
                    mAutomationFailures.erase(call);
                }
            }
        }
        if (number != 0 && automation) {
            throw NAutomationException(number, "fake failure of " + call);
        }
        if (number != 0) {
            throw NException(number, "fake failure of " + call);
        }
    }
    // The next `times` calls of this name throw NException(number).
    void FailOn(const std::string& call, int32_t number, int times = 1) {
        const std::lock_guard<std::mutex> lock(mLock);
        mFailures[call] = number;
        mFailureCounts[call] = times;
        mAutomationFailures.erase(call);
    }
    // As FailOn, with the loader's exception (NAutomationException), as the loader's parts throw.
    void FailOnAutomation(const std::string& call, int32_t number, int times = 1) {
        FailOn(call, number, times);
        const std::lock_guard<std::mutex> lock(mLock);
        mAutomationFailures.insert(call);
    }
    // Logs a timing test and answers its record: a window of 100 to 200 ms, a time-out of
    // 1000 ms and 150 ms measured (a failure armed for it is thrown first).
    NTimeOutData Timed(const std::string& call) {
        Act(call);
        NTimeOutData record(100, 200, 1000);
        record.SetMeasured(150);
        return record;
    }
    std::vector<std::string> Calls() const {
        const std::lock_guard<std::mutex> lock(mLock);
        return mCalls;
    }
    size_t Count(const std::string& call) const {
        const std::lock_guard<std::mutex> lock(mLock);
        return static_cast<size_t>(std::count(mCalls.begin(), mCalls.end(), call));
    }
    // The position of the first call of this name at or after `from`, or npos.
    size_t Find(const std::string& call, size_t from = 0) const {
        const std::lock_guard<std::mutex> lock(mLock);
        for (size_t i = from; i < mCalls.size(); ++i) {
            if (mCalls[i] == call) {
                return i;
            }
        }
        return std::string::npos;
    }
    void Clear() {
        const std::lock_guard<std::mutex> lock(mLock);
        mCalls.clear();
    }

private:
    // guards mCalls, mFailures and mFailureCounts
    mutable std::mutex mLock;
    std::vector<std::string> mCalls;
    std::map<std::string, int32_t> mFailures;
    std::map<std::string, int> mFailureCounts;
    std::set<std::string> mAutomationFailures;
};

class FakeFrontDoor : public NFrontDoorPart {
public:
    explicit FakeFrontDoor(FakeCalls& calls) : mCalls(calls) {}
    void Open(bool, bool) override {
        mCalls.Act("door.Open");
        closed = false;
    }
    void Close(bool, bool) override {
        mCalls.Act("door.Close");
        closed = true;
    }
    bool IsClosed() const override { return closed; }
    bool IsEnabled() const override { return enabled; }
    NTimeOutData MeasureOpen() override {
        closed = false;
        return mCalls.Timed("door.MeasureOpen");
    }
    NTimeOutData MeasureClose() override {
        closed = true;
        return mCalls.Timed("door.MeasureClose");
    }

    std::atomic<bool> closed{false};
    std::atomic<bool> enabled{true};

private:
    FakeCalls& mCalls;
};

class FakeLensClamp : public NLensClampPart {
public:
    explicit FakeLensClamp(FakeCalls& calls) : mCalls(calls) {}
    bool IsOpen() const override { return !IsClosed(); }
    bool Open(bool) override {
        mCalls.Act("clamp.Open");
        lowered = true;
        overChuck = false;
        return true;
    }
    bool IsClosed() const override { return !lowered && overChuck; }
    bool Close(int32_t, bool) override {
        mCalls.Act("clamp.Close");
        overChuck = true;
        lowered = false;
        return true;
    }
    void TurnOverChuck(bool, bool) override {
        mCalls.Act("clamp.TurnOverChuck");
        overChuck = true;
    }
    bool IsOutsideChuck() const override { return !overChuck; }
    bool IsOverChuck() const override { return overChuck; }
    void TurnOutsideChuck(bool, bool) override {
        mCalls.Act("clamp.TurnOutsideChuck");
        overChuck = false;
    }
    void LowerLens(int32_t, bool, bool) override {
        mCalls.Act("clamp.LowerLens");
        lowered = true;
    }
    void RaiseLens(int32_t, bool, bool) override {
        mCalls.Act("clamp.RaiseLens");
        lowered = false;
    }
    bool IsLensLowered() const override { return lowered; }
    int32_t GetInitialPressure() const override { return 20; }
    void SetChuckPressure(double pounds) override { chuckPressure = pounds; }
    bool TurnChuckVacuumOn() override {
        mCalls.Act("clamp.TurnChuckVacuumOn");
        chuckVacuum = true;
        if (whenChuckVacuumOn) {
            whenChuckVacuumOn();
        }
        return true;
    }
    bool TurnChuckVacuumOff() override {
        mCalls.Act("clamp.TurnChuckVacuumOff");
        chuckVacuum = false;
        return true;
    }
    // The vacuum is sensed once it is on, unless the chuck holds no lens.
    bool GetLensAtChuck() override { return chuckVacuum && lensOnChuck; }
    NTimeOutData MeasureOpen() override { return mCalls.Timed("clamp.MeasureOpen"); }
    NTimeOutData MeasureClose() override { return mCalls.Timed("clamp.MeasureClose"); }

    std::atomic<bool> overChuck{false};
    std::atomic<bool> lowered{true};
    // The last chuck pressure set (pounds).
    std::atomic<double> chuckPressure{0.0};
    std::atomic<bool> chuckVacuum{false};
    std::atomic<bool> lensOnChuck{true};
    // Runs on the cycle's thread after the chuck vacuum was turned on (set before the cycle).
    std::function<void()> whenChuckVacuumOn;

private:
    FakeCalls& mCalls;
};

class FakeSpindle : public NSpindlePart {
public:
    explicit FakeSpindle(FakeCalls& calls) : mCalls(calls) {}
    void TurnOn(int32_t speed, bool) override {
        mCalls.Act("spindle.TurnOn " + std::to_string(speed));
        on = true;
    }
    void TurnOff() override {
        mCalls.Act("spindle.TurnOff");
        on = false;
    }
    bool IsOn() const override { return on; }
    bool IsOff() const override { return !on; }
    bool WaitForOff() const override { return !on; }
    void OpenClamp(bool, bool) override {
        mCalls.Act("spindle.OpenClamp");
        clampClosed = false;
        // An open clamp lets its tool go, and the spindle forgets it.
        toolInClamp = false;
        SetInstalledTool(nullptr, false);
    }
    void CloseClamp(bool, bool) override {
        mCalls.Act("spindle.CloseClamp");
        clampClosed = true;
        toolInClamp = toolUnderClamp.load();
    }
    bool IsClampOpen() const override { return !clampClosed; }
    bool IsClampClosed() const override { return clampClosed; }
    bool IsToolInstalled() const override { return toolInClamp; }
    void SetInstalledTool(const NTool* tool, bool) override {
        const std::lock_guard<std::mutex> lock(mLock);
        mTool = tool;
        mIndex = tool != nullptr ? tool->GetPosition() : -1;
    }
    const NTool* GetInstalledTool() const override {
        const std::lock_guard<std::mutex> lock(mLock);
        return mTool;
    }
    int32_t GetInstalledToolIndex() const override {
        const std::lock_guard<std::mutex> lock(mLock);
        return mIndex;
    }
    void CheckToolKnown() const override { mCalls.Act("spindle.CheckToolKnown"); }
    NTimeOutData MeasureOpenClamp() override {
        clampClosed = false;
        return mCalls.Timed("spindle.MeasureOpenClamp");
    }
    NTimeOutData MeasureCloseClamp() override {
        clampClosed = true;
        return mCalls.Timed("spindle.MeasureCloseClamp");
    }

    std::atomic<bool> on{false};
    std::atomic<bool> clampClosed{true};
    // The clamp's sensor, and what it will sense when the clamp closes next.
    std::atomic<bool> toolInClamp{true};
    std::atomic<bool> toolUnderClamp{true};

private:
    FakeCalls& mCalls;
    // guards mTool and mIndex
    mutable std::mutex mLock;
    const NTool* mTool = nullptr;
    int32_t mIndex = -1;
};

class FakeToolStore : public NToolStorePart {
public:
    explicit FakeToolStore(FakeCalls& calls)
        : mCalls(calls), mTools(7, &NSetupSystem::Instance()) {}
    bool OpenAndExtend() override {
        mCalls.Act("store.OpenAndExtend");
        out = arrives.load();
        return out;
    }
    bool RetractAndClose() override {
        mCalls.Act("store.RetractAndClose");
        out = !arrives.load();
        return !out;
    }
    bool IsExtendedAndOpen() const override { return out; }
    bool IsRetractedAndClosed() const override { return !out; }
    // The lid goes with the carriage here.
    bool IsOpen() const override { return out; }
    bool IsClosed() const override { return !out; }
    bool WaitForOpen() const override { return out; }
    bool WaitForClosed() const override { return !out; }
    // The carriage alone moves as the pair does.
    void Extend(bool, bool) override {
        mCalls.Act("store.Extend");
        out = out.load() || arrives.load();
    }
    void Retract(bool, bool) override {
        mCalls.Act("store.Retract");
        out = out.load() && !arrives.load();
    }
    bool CanExtend() const override { return !out; }
    bool CanRetract() const override { return out; }
    bool CanClose() const override { return out; }
    bool WaitForExtended() const override { return out; }
    bool IsToolLengthSensorPressed() const override { return sensorPressed; }
    NListOfTools* GetTools() const override { return &mTools; }
    NTimeOutData MeasureOpen() override { return mCalls.Timed("store.MeasureOpen"); }
    NTimeOutData MeasureClose() override { return mCalls.Timed("store.MeasureClose"); }
    NTimeOutData MeasureExtend() override { return mCalls.Timed("store.MeasureExtend"); }
    NTimeOutData MeasureRetract() override { return mCalls.Timed("store.MeasureRetract"); }

    std::atomic<bool> out{false};
    // False: the store's motions do not arrive (stuck).
    std::atomic<bool> arrives{true};
    // The tool-length sensor reads pressed.
    std::atomic<bool> sensorPressed{false};

private:
    FakeCalls& mCalls;
    mutable NListOfTools mTools;
};

class FakeProbes : public NProbesPart {
public:
    // The tips keep their default calibration; they never read the link.
    explicit FakeProbes(FakeCalls& calls)
        : mCalls(calls),
          mUpper(nullptr, NProbe::kUpper, NSetupSystem::Instance()),
          mLower(nullptr, NProbe::kLower, NSetupSystem::Instance()) {}
    void OpenProbe(bool, bool) override { mCalls.Act("probe.Open"); }
    void CloseProbe(bool, bool) override { mCalls.Act("probe.Close"); }
    void RaiseProbe(bool, bool) override {
        mCalls.Act("probe.Raise");
        raised = true;
    }
    void LowerProbe(bool, bool) override {
        mCalls.Act("probe.Lower");
        raised = false;
    }
    bool IsProbeRaised() const override { return raised; }
    bool IsProbeLowered() const override { return !raised; }
    void SetProbeSettings(int32_t kind, double value) override {
        mCalls.Act("probe.SetProbeSettings " + std::to_string(kind) + " " +
                   std::to_string(static_cast<int64_t>(value)));
    }
    void SetProbeSettingsEx(int32_t kind, double value, bool flag) override {
        mCalls.Act("probe.SetProbeSettingsEx " + std::to_string(kind) + " " +
                   std::to_string(static_cast<int64_t>(value)) + (flag ? " 1" : " 0"));
    }
    NProbe& GetUpperProbe() override { return mUpper; }
    NProbe& GetLowerProbe() override { return mLower; }
    int32_t GetProbeReadDelay() const override { return readDelay; }
    double GetClosedDifference() override { return 0.0; }
    double GetTipOffset() const override { return 0.0; }
    double GetThickness() override { return thickness; }
    bool IsProbeTipsType1() const override { return false; }
    // Logs "probe.CalibrateProbes" and answers calibrates; the tips keep their calibration.
    bool CalibrateProbes(int32_t, int32_t, double, int32_t, int32_t, double, int32_t,
                         int32_t) override {
        mCalls.Act("probe.CalibrateProbes");
        return calibrates;
    }
    NTimeOutData MeasureOpenProbe() override { return mCalls.Timed("probe.MeasureOpen"); }
    NTimeOutData MeasureCloseProbe() override { return mCalls.Timed("probe.MeasureClose"); }
    NTimeOutData MeasureRaiseProbe() override {
        raised = true;
        return mCalls.Timed("probe.MeasureRaise");
    }
    NTimeOutData MeasureLowerProbe() override {
        raised = false;
        return mCalls.Timed("probe.MeasureLower");
    }

    std::atomic<bool> raised{true};
    std::atomic<int32_t> readDelay{0};
    std::atomic<double> thickness{0.0};
    std::atomic<bool> calibrates{true};

private:
    FakeCalls& mCalls;
    NProbe mUpper;
    NProbe mLower;
};

class FakeVacuum : public NVacuumPart {
public:
    explicit FakeVacuum(FakeCalls& calls) : mCalls(calls) {}
    void TurnOn(bool, bool) override {
        mCalls.Act("vacuum.TurnOn");
        on = true;
    }
    void TurnOff(bool, bool) override {
        mCalls.Act("vacuum.TurnOff");
        on = false;
    }
    bool IsOn() const override { return on; }
    bool CanTurnOn() const override { return !on; }
    bool CanTurnOff() const override { return on; }
    NTimeOutData MeasureTurnOn() override {
        on = true;
        return mCalls.Timed("vacuum.MeasureTurnOn");
    }
    NTimeOutData MeasureTurnOff() override {
        on = false;
        return mCalls.Timed("vacuum.MeasureTurnOff");
    }

    std::atomic<bool> on{false};

private:
    FakeCalls& mCalls;
};

class FakeRemote : public NRemotePart {
public:
    explicit FakeRemote(FakeCalls& calls) : mCalls(calls) {}
    void EnableRemote(bool) override {
        mCalls.Act("remote.Enable");
        enabled = true;
    }
    void DisableRemote(bool) override {
        mCalls.Act("remote.Disable");
        // The hand controller stays in its remote mode while the operator holds its safety
        // button: the next `refusals` calls throw as the hand controller does.
        if (refusals > 0) {
            --refusals;
            throw NHandControllerExeception(kRefused, std::string());
        }
        enabled = false;
    }
    bool IsRemoteEnabled() const override { return enabled; }

    // The number the hand controller throws when it cannot leave its remote mode.
    static constexpr int32_t kRefused = 10903;
    std::atomic<bool> enabled{false};
    std::atomic<int> refusals{0};

private:
    FakeCalls& mCalls;
};

class FakeMister : public NMisterPart {
public:
    explicit FakeMister(FakeCalls& calls) : mCalls(calls) {}
    bool TurnOnMister(bool) override {
        mCalls.Act("mister.TurnOn");
        on = true;
        return true;
    }
    bool TurnOffMister(bool) override {
        mCalls.Act("mister.TurnOff");
        on = false;
        return true;
    }
    bool IsMisterOn() const override { return on; }
    bool TurnOnAir(bool) override {
        mCalls.Act("mister.TurnOnAir");
        airOn = true;
        return true;
    }
    bool TurnOffAir(bool) override {
        mCalls.Act("mister.TurnOffAir");
        airOn = false;
        return true;
    }
    bool IsAirOn() const override { return airOn; }

    std::atomic<bool> on{false};
    std::atomic<bool> airOn{false};

private:
    FakeCalls& mCalls;
};

class FakeLights : public NLightsPart {
public:
    void SetLight(int32_t index, bool on, bool blinking) override {
        if (index >= RED && index <= GREEN) {
            mOn[index] = on;
            mBlinking[index] = on && blinking;
        }
    }
    void SetAll(bool on, bool blinking) override {
        for (int32_t i = RED; i <= GREEN; ++i) {
            SetLight(i, on, blinking);
        }
    }
    bool IsOn(int32_t index) const override { return mOn.at(index); }
    bool IsBlinking(int32_t index) const override { return mBlinking.at(index); }

private:
    std::array<std::atomic<bool>, 3> mOn{};
    std::array<std::atomic<bool>, 3> mBlinking{};
};

// The automation loader's arm over a small model of the lenses: a lens id (0 none) on each cup,
// at each tray place (1 A, 2 B, 3 C; the conveyor's position is the place under the arm) and on
// the chuck. A hold takes the lens under the cup that faces down with the arm down (outside: the
// tray place, inside: the chuck); with none there it times out as the loader's does (20021 for
// cup 1, 20023 for cup 2). A release puts the cup's lens there, or drops it when the cup does not
// face down with the arm down. A test may have a cup drop its lens at a call ("arm.<Move>"), as
// plcsim's drop fault does. The interlocks are not kept.
class FakeLoaderArm : public NLoaderArmPart {
public:
    FakeLoaderArm(FakeCalls& calls, std::function<int()> position)
        : mCalls(calls), mPosition(std::move(position)) {}

    bool IsArmIn() const override { return in; }
    bool IsArmOut() const override { return !in; }
    bool IsArmDown() const override { return down; }
    bool IsSlideOut() const override { return slideOut; }
    bool IsSlideIn() const override { return !slideOut; }
    bool IsCup1FaceDown() const override { return cup1Down; }
    bool IsVacuum1Sensed() const override { return Lens(1) != 0; }
    bool IsVacuum2Sensed() const override { return Lens(2) != 0; }

    void RotateArmInsideMachine(bool) override { Move("RotateArmInsideMachine", in, true); }
    void RotateArmOutsideMachine(bool) override { Move("RotateArmOutsideMachine", in, false); }
    void MoveAutomationArmUp(bool) override { Move("MoveAutomationArmUp", down, false); }
    void MoveAutomationArmDown(bool) override { Move("MoveAutomationArmDown", down, true); }
    void MoveSlideOut(bool) override { Move("MoveSlideOut", slideOut, true); }
    void MoveSlideIn(bool) override { Move("MoveSlideIn", slideOut, false); }
    void Cup1FaceDown(bool) override { Move("Cup1FaceDown", cup1Down, true); }
    void Cup1FaceUp(bool) override { Move("Cup1FaceUp", cup1Down, false); }

    void HoldRawLens() override { Hold(1, "arm.HoldRawLens", NAutomationError::kHoldRawTimedOut); }
    void ReleaseRawLens() override { Release(1, "arm.ReleaseRawLens"); }
    void HoldFinishLens() override {
        Hold(2, "arm.HoldFinishLens", NAutomationError::kHoldFinishedTimedOut);
    }
    void ReleaseFinishLens() override { Release(2, "arm.ReleaseFinishLens"); }
    void Vacuum1(bool on) override { mCalls.Act(on ? "arm.Vacuum1 1" : "arm.Vacuum1 0"); }
    void Air1(bool on) override { mCalls.Act(on ? "arm.Air1 1" : "arm.Air1 0"); }
    void Air2(bool on) override { mCalls.Act(on ? "arm.Air2 1" : "arm.Air2 0"); }
    void Tap() override { mCalls.Act("arm.Tap"); }
    NTimeOutData Measure(NArmMotion motion) override {
        return mCalls.Timed("arm.Measure " + std::to_string(static_cast<int32_t>(motion)));
    }
    // Never notified: the fake has no polling thread.
    NObservable& GetNotices() override { return mNotices; }

    // The lens on the cup (1, 2), at the tray place (1 to 3) and on the chuck; 0 none.
    int Lens(int cup) const {
        const std::lock_guard<std::mutex> lock(mLock);
        return mCups.at(static_cast<size_t>(cup));
    }
    int PlaceLens(int place) const {
        const std::lock_guard<std::mutex> lock(mLock);
        return mPlaces.at(static_cast<size_t>(place));
    }
    int ChuckLens() const {
        const std::lock_guard<std::mutex> lock(mLock);
        return mChuck;
    }
    void SetPlaceLens(int place, int lens) {
        const std::lock_guard<std::mutex> lock(mLock);
        mPlaces.at(static_cast<size_t>(place)) = lens;
    }
    // The lenses dropped, in order.
    std::vector<int> Dropped() const {
        const std::lock_guard<std::mutex> lock(mLock);
        return mDropped;
    }
    // The cup (1, 2) drops its lens at the next call ("arm.<Move>") made while it holds one.
    void DropLensOn(int cup, const std::string& call) {
        const std::lock_guard<std::mutex> lock(mLock);
        mDropCup = cup;
        mDropCall = call;
    }

    std::atomic<bool> in{false};
    std::atomic<bool> down{false};
    std::atomic<bool> slideOut{false};
    std::atomic<bool> cup1Down{true};

private:
    void Move(const char* name, std::atomic<bool>& flag, bool value) {
        const std::string call = std::string("arm.") + name;
        mCalls.Act(call);
        flag = value;
        const std::lock_guard<std::mutex> lock(mLock);
        if (mDropCup != 0 && call == mDropCall) {
            int& lens = mCups.at(static_cast<size_t>(mDropCup));
            if (lens != 0) {
                mDropped.push_back(lens);
                lens = 0;
                mDropCup = 0;
            }
        }
    }
    // The lens under the cup that faces down with the arm down, or null.
    int* Under(int cup) {
        const bool facing = (cup == 1) == cup1Down.load();
        if (!facing || !down) {
            return nullptr;
        }
        if (in) {
            return &mChuck;
        }
        const int place = mPosition();
        return place >= 1 && place <= 3 ? &mPlaces.at(static_cast<size_t>(place)) : nullptr;
    }
    void Hold(int cup, const char* call, int32_t timeOut) {
        mCalls.Act(call);
        const std::lock_guard<std::mutex> lock(mLock);
        int& lens = mCups.at(static_cast<size_t>(cup));
        if (lens != 0) {
            return;
        }
        int* under = Under(cup);
        if (under == nullptr || *under == 0) {
            throw NAutomationException(timeOut);
        }
        lens = *under;
        *under = 0;
    }
    void Release(int cup, const char* call) {
        mCalls.Act(call);
        const std::lock_guard<std::mutex> lock(mLock);
        int& lens = mCups.at(static_cast<size_t>(cup));
        if (lens == 0) {
            return;
        }
        int* under = Under(cup);
        if (under != nullptr && *under == 0) {
            *under = lens;
        } else {
            mDropped.push_back(lens);
        }
        lens = 0;
    }

    FakeCalls& mCalls;
    std::function<int()> mPosition;
    NObservable mNotices;
    // guards the lenses and the drop
    mutable std::mutex mLock;
    std::array<int, 3> mCups{};
    std::array<int, 4> mPlaces{};
    int mChuck = 0;
    std::vector<int> mDropped;
    int mDropCup = 0;
    std::string mDropCall;
};

class FakeLoaderDoor : public NLoaderDoorPart {
public:
    explicit FakeLoaderDoor(FakeCalls& calls) : mCalls(calls) {}
    void Open(bool) override {
        mCalls.Act("loaderDoor.Open");
        open = true;
    }
    void Close(bool) override {
        mCalls.Act("loaderDoor.Close");
        open = false;
    }
    bool IsOpen() const override { return open; }
    bool IsClosed() const override { return !open; }
    NTimeOutData MeasureOpen() override {
        open = true;
        return mCalls.Timed("loaderDoor.MeasureOpen");
    }
    NTimeOutData MeasureClose() override {
        open = false;
        return mCalls.Timed("loaderDoor.MeasureClose");
    }

    std::atomic<bool> open{false};

private:
    FakeCalls& mCalls;
};

class FakeStopper : public NStopperPart {
public:
    bool IsSensed() const override { return sensed; }
    void SetMaxTrays(int count) override { maxTrays = count; }
    void SetKeepLowered(bool keep) override { keepLowered = keep; }

    std::atomic<bool> sensed{false};
    std::atomic<int> maxTrays{0};
    std::atomic<bool> keepLowered{false};
};

class FakeTrayLocker : public NTrayLockerPart {
public:
    explicit FakeTrayLocker(FakeCalls& calls) : mCalls(calls) {}
    void Lock(bool) override {
        mCalls.Act("locker.Lock");
        locked = true;
    }
    void Release(bool) override {
        mCalls.Act("locker.Release");
        locked = false;
    }
    bool IsLocked() const override { return locked; }
    bool IsReleased() const override { return !locked; }

    std::atomic<bool> locked{false};

private:
    FakeCalls& mCalls;
};

// The bar-code reader: a trigger is logged; a test tells the outcome through Notices().
class FakeBarcode : public NBarcodePart {
public:
    explicit FakeBarcode(FakeCalls& calls) : mCalls(calls) {}
    void Trigger() override { mCalls.Act("barcode.Trigger"); }
    NObservable& GetNotices() override { return mNotices; }

private:
    FakeCalls& mCalls;
    NObservable mNotices;
};

// The conveyor: tray moves that arrive at once (logged "conveyor.MoveTray <place>"), the tray
// count a test sets, and the stoppers, locker and reader above.
class FakeConveyor : public NConveyorPart {
public:
    explicit FakeConveyor(FakeCalls& calls) : locker(calls), barcode(calls), mCalls(calls) {}
    void WriteIOConveyor(int direction, bool) override {
        mCalls.Act("conveyor.WriteIOConveyor " + std::to_string(direction));
        beltRunning = direction == 1 || direction == 2;
    }
    void StopBelt() override {
        mCalls.Act("conveyor.StopBelt");
        beltRunning = false;
    }
    void MoveTray(int target) override {
        mCalls.Act("conveyor.MoveTray " + std::to_string(target));
        position = target;
    }
    void FlushOneTray() override { mCalls.Act("conveyor.FlushOneTray"); }
    void FlushTwoTrays() override { mCalls.Act("conveyor.FlushTwoTrays"); }
    bool WaitForMoveDone() override { return moveDone; }
    void ClearAbort() override { aborted = false; }
    bool IsAborted() const override { return aborted; }
    int GetPosition() const override { return position; }
    void SetPosition(int at) override { position = at; }
    int GetTrayCount() const override { return trays; }
    bool IsBeltRunning() const override { return beltRunning; }
    FakeStopper& GetStopper(int index) override { return stoppers.at(static_cast<size_t>(index)); }
    FakeTrayLocker& GetTrayLocker() override { return locker; }
    FakeBarcode& GetBarCodeReader() override { return barcode; }
    NObservable& GetNotices() override { return mNotices; }

    std::atomic<int> position{0};
    std::atomic<int> trays{0};
    std::atomic<bool> beltRunning{false};
    std::atomic<bool> aborted{false};
    // What WaitForMoveDone answers.
    std::atomic<bool> moveDone{true};
    std::array<FakeStopper, 4> stoppers;
    FakeTrayLocker locker;
    FakeBarcode barcode;

private:
    FakeCalls& mCalls;
    NObservable mNotices;
};

// An axis that arrives at once; a test may make its waits answer otherwise (8 stopped).
// The automation cell's controller as the edger's link shows it: the test writes the edger's
// commands and the job-data commands (Send, SendJobData: the parameters, the number, then the
// raised flag, as the controller does), the link records every value the edger sends by path, the
// lowered flag of every command it takes among them.
class FakeCellLink : public NCellLink {
public:
    static constexpr const char* kNewCommandPath = "/cycle/Edger/command/newCommand";
    static constexpr const char* kJobDataNewCommandPath = "/cycle/JobData/command/newCommand";

    void SendBool(const char* path, bool value) override { Record(path, value ? "1" : "0"); }
    void SendInt(const char* path, int value) override { Record(path, std::to_string(value)); }
    void SendDouble(const char* path, double value) override {
        Record(path, std::to_string(value));
    }
    void SendString(const char* path, std::string value) override {
        Record(path, std::move(value));
    }
    bool IsEdgerCommand(int command) const override {
        return mNewCommand.load() && mCommandId.load() == command;
    }
    void AcknowledgeEdgerCommand() override {
        mNewCommand.store(false);
        SendBool(kNewCommandPath, false);
    }
    bool IsConnected() const override { return connected.load(); }
    int GetEdgerCommandId() const override { return mCommandId.load(); }
    int GetEdgerIntParameterA() const override { return mIntA.load(); }
    double GetEdgerDoubleParameterA() const override { return mDoubleA.load(); }
    std::string GetEdgerStringParameterA() const override {
        const std::lock_guard<std::mutex> lock(mLock);
        return mText;
    }
    bool IsJobDataCommand(int command) const override {
        return mJobDataNewCommand.load() && mJobDataCommandId.load() == command;
    }
    void AcknowledgeJobDataCommand() override {
        mJobDataNewCommand.store(false);
        SendBool(kJobDataNewCommandPath, false);
    }
    int GetJobDataCommandId() const override { return mJobDataCommandId.load(); }
    std::string GetJobDataStringParameterA() const override {
        const std::lock_guard<std::mutex> lock(mLock);
        return mJobDataText;
    }

    // The controller writes a command for the edger; the previous one must have been taken.
    void Send(int id, double doubleA = 0.0, int intA = 0, const std::string& text = {}) {
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mText = text;
        }
        mIntA.store(intA);
        mDoubleA.store(doubleA);
        mCommandId.store(id);
        mNewCommand.store(true);
    }
    // A command is written and not yet taken.
    bool IsPending() const { return mNewCommand.load(); }
    // The controller writes a command into the job-data slot.
    void SendJobData(int id, const std::string& text = {}) {
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mJobDataText = text;
        }
        mJobDataCommandId.store(id);
        mJobDataNewCommand.store(true);
    }
    bool IsJobDataPending() const { return mJobDataNewCommand.load(); }
    // Every value the edger sent, in order, with its path.
    std::vector<std::pair<std::string, std::string>> Sent() const {
        const std::lock_guard<std::mutex> lock(mLock);
        return mSent;
    }
    // The values the edger sent to the path, in order.
    std::vector<std::string> Written(const std::string& path) const {
        const std::lock_guard<std::mutex> lock(mLock);
        std::vector<std::string> out;
        for (const auto& [to, value] : mSent) {
            if (to == path) {
                out.push_back(value);
            }
        }
        return out;
    }
    // The last value sent to the path ("" before any).
    std::string Get(const std::string& path) const {
        const std::vector<std::string> values = Written(path);
        return values.empty() ? std::string() : values.back();
    }

    std::atomic<bool> connected{true};

private:
    void Record(const char* path, std::string value) {
        const std::lock_guard<std::mutex> lock(mLock);
        mSent.emplace_back(path, std::move(value));
    }

    std::atomic<int> mCommandId{0};
    std::atomic<bool> mNewCommand{false};
    std::atomic<int> mIntA{0};
    std::atomic<double> mDoubleA{0.0};
    std::atomic<int> mJobDataCommandId{0};
    std::atomic<bool> mJobDataNewCommand{false};
    // guards mText, mJobDataText and mSent
    mutable std::mutex mLock;
    std::string mText;
    std::string mJobDataText;
    std::vector<std::pair<std::string, std::string>> mSent;
};

class FakeAxis : public NAxis {
public:
    explicit FakeAxis(int32_t index) : NAxis(index) {}
    int32_t Initialize() override { return 0; }
    int32_t MoveAbsolute(double position, double speed, double acceleration,
                         double deceleration) override {
        CheckMove(position, speed, acceleration, deceleration);
        mPosition = position;
        {
            const std::lock_guard<std::mutex> lock(mMovesLock);
            mMoves.push_back(position);
        }
        return 0;
    }
    int32_t MoveRelative(double distance, double speed, double acceleration,
                         double deceleration) override {
        return MoveAbsolute(mPosition.load() + distance, speed, acceleration, deceleration);
    }
    int32_t Stop() override { return 0; }
    int32_t WaitForMoveDone(uint32_t) override { return waitAnswer; }
    double GetPosition() override { return mPosition; }
    bool IsMoveDone() override { return true; }
    bool IsAtPosition(double value) override { return value == mPosition; }
    bool IsAtLimit() override { return false; }
    bool IsAtHomeSwitch() override { return false; }
    bool IsHomed() override { return true; }
    int32_t Home() override {
        ++homings;
        mPosition = 0.0;
        return 0;
    }
    bool IsHomingOlderThan(uint32_t) override { return homingOld; }
    void SetPosition(double position) { mPosition = position; }
    // The targets of the moves made, in order.
    std::vector<double> Moves() const {
        const std::lock_guard<std::mutex> lock(mMovesLock);
        return mMoves;
    }

    std::atomic<int32_t> waitAnswer{NMotionResult::kReached};
    std::atomic<bool> homingOld{false};
    std::atomic<int> homings{0};

private:
    std::atomic<double> mPosition{0.0};
    // guards mMoves
    mutable std::mutex mMovesLock;
    std::vector<double> mMoves;
};

// The motion board: axes that arrive at once and NC programs that are only recorded.
class FakeMotion : public NMotionBoard, public NCycleMotion {
public:
    explicit FakeMotion(FakeCalls& calls) : mCalls(calls) {}
    bool Initialize() override { return true; }
    int32_t Reset() override { return 0; }
    // Reaches the machine stopDelayMs of program time after it was asked for.
    void Stop() override {
        NUtils::NClock::Sleep(stopDelayMs.load());
        mCalls.Act("motion.Stop");
        stops++;
    }
    int32_t ExecuteGCodeFile(const BnrGCodeGenerator& generator, bool = false) override {
        if (generator.HasError()) {
            // As the machine: a file that was not written is never selected.
            return NMotionResult::kFailed;
        }
        mCalls.Act("motion.ExecuteGCodeFile");
        {
            const std::lock_guard<std::mutex> lock(mLock);
            mPrograms.push_back(generator.GetFilePath());
        }
        if (whileRunning) {
            whileRunning();
        }
        return programResult;
    }
    void SetAbortRequest(bool abort) override { mAbort = abort; }
    bool IsAbortRequested() const override { return mAbort; }
    bool IsStopping() const override { return false; }
    void UseEdgingOrProbingPid() override { mCalls.Act("motion.UseEdgingOrProbingPid"); }
    void UseStandardPid() override { mCalls.Act("motion.UseStandardPid"); }

    // The paths of the program files run (selected), in order.
    std::vector<std::string> Programs() const {
        const std::lock_guard<std::mutex> lock(mLock);
        return mPrograms;
    }

    // What ExecuteGCodeFile answers (NMotionResult), and what happens while its program runs
    // (set before the cycle starts).
    std::atomic<int32_t> programResult{NMotionResult::kReached};
    std::function<void()> whileRunning;
    std::atomic<int> stops{0};
    std::atomic<uint32_t> stopDelayMs{0};

private:
    FakeCalls& mCalls;
    std::atomic<bool> mAbort{false};
    // guards mPrograms
    mutable std::mutex mLock;
    std::vector<std::string> mPrograms;
};

class FakeCycleMachine : public NCycleMachine {
public:
    // The machine's refusals the fake knows.
    static constexpr int32_t kLocked = 6012;
    static constexpr int32_t kToolNotTaken = 6302;

    FakeCycleMachine()
        : door(calls),
          clamp(calls),
          spindle(calls),
          store(calls),
          probes(calls),
          vacuum(calls),
          remote(calls),
          mister(calls),
          motion(calls),
          loaderArm(calls, [this] { return conveyor.GetPosition(); }),
          loaderDoor(calls),
          conveyor(calls),
          mLink(std::string()) {
        const char letters[] = {'X', 'Y', 'Z', 'B', 'C'};
        for (int32_t i = 0; i < 5; ++i) {
            auto axis = std::make_unique<FakeAxis>(i);
            axes[letters[i]] = axis.get();
            motion.AddAxis(std::move(axis), letters[i]);
        }
        mCollision = std::make_unique<CDS::NCollisionDetection>();
        mCoordinates = std::make_unique<NCoordinateSystem>(&motion, &mLink, mCollision.get(), false,
                                                           NSetupSystem::Instance());
        spindle.SetInstalledTool(store.GetTools()->GetToolAtPosition(1), false);
        // A started machine waits at its home position.
        PlaceAxes(mCoordinates->GetPresetAxisPosition(0));
    }

    void PlaceAxes(const NCS_AxisPosition& position) {
        axes['X']->SetPosition(position.mX);
        axes['Y']->SetPosition(position.mY);
        axes['Z']->SetPosition(position.mZ);
        axes['B']->SetPosition(position.mB);
        axes['C']->SetPosition(position.mC);
    }

    NFrontDoorPart* GetFrontDoor() const override { return &door; }
    NLensClampPart* GetLensClamp() const override { return &clamp; }
    NSpindlePart* GetSpindle() const override { return &spindle; }
    NToolStorePart* GetToolStore() const override { return &store; }
    NProbesPart* GetProbingSystem() const override { return &probes; }
    NVacuumPart* GetVacuum() const override { return &vacuum; }
    NRemotePart* GetHandController() const override { return &remote; }
    NMisterPart* GetMister() const override { return &mister; }
    NLightsPart* GetTowerLights() const override { return &lights; }
    NLoaderArmPart* GetLoaderArm() const override { return loaderInstalled ? &loaderArm : nullptr; }
    NLoaderDoorPart* GetLoaderDoor() const override {
        return loaderInstalled ? &loaderDoor : nullptr;
    }
    NConveyorPart* GetConveyor() const override { return loaderInstalled ? &conveyor : nullptr; }
    NCellLink* GetCellLink() const override { return cellInstalled ? &cell : nullptr; }
    int32_t GetLoaderType() const override { return loaderType; }
    void StartLoader() override { calls.Act("machine.StartLoader"); }
    void ResetLoader() override { calls.Act("machine.ResetLoader"); }
    NCycleMotion* GetMotionBoard() const override { return &motion; }
    NAxis* GetAxis(char letter) const override { return motion.GetAxis(letter); }
    NCoordinateSystem* GetCoordinateSystem() const override { return mCoordinates.get(); }
    CDS::NCollisionDetection* GetCollisionDetection() const override { return mCollision.get(); }
    CDS::NCollisionConfig GetCollisionConfig() const override { return collisionConfig; }

    // Refuses with `refusal` when one is set, with 6012 while locked.
    bool IsReadyToStartACycle(bool throwOnFailure, bool) override {
        calls.Act("machine.IsReadyToStartACycle");
        const int32_t number = refusal != 0 ? refusal.load() : (mLocked ? kLocked : 0);
        if (number != 0 && throwOnFailure) {
            throw NException(number, "the fake machine refuses");
        }
        return number == 0;
    }
    void Lock() override {
        calls.Act("machine.Lock");
        mLocked = true;
    }
    void Unlock() override {
        calls.Act("machine.Unlock");
        mLocked = false;
    }
    bool IsLocked() const override { return mLocked; }
    // As the machine: no tool is 6302; the spindle's own tool is no change. An exchange is
    // recorded (ToolChanges) and waits while exchanges are held; one for a holder in emptyHolders
    // fails as the PLC's does: 6302, the clamp's sensor without a tool, the spindle's tool kept.
    void DeclareTool(const NTool* tool) override {
        calls.Act("machine.DeclareTool " +
                  std::to_string(tool != nullptr ? tool->GetPosition() : -1));
        if (tool == nullptr) {
            throw NException(kToolNotTaken, std::string());
        }
        const int32_t position = tool->GetPosition();
        if (spindle.GetInstalledToolIndex() == position) {
            return;
        }
        {
            std::unique_lock<std::mutex> lock(mExchangeLock);
            mToolChanges.push_back(position);
            // Bounded: a test that failed before its release must not hang the cycle for good.
            mExchangeReleased.wait_for(lock, std::chrono::minutes(4),
                                       [this] { return !mExchangesHeld; });
        }
        if (position >= 1 && position <= 7 && emptyHolders.at(position).load()) {
            spindle.toolInClamp = false;
            throw NException(kToolNotTaken, std::string());
        }
        spindle.SetInstalledTool(tool, true);
    }
    // The holders the spindle's tool was exchanged for, in order.
    std::vector<int32_t> ToolChanges() const {
        const std::lock_guard<std::mutex> lock(mExchangeLock);
        return mToolChanges;
    }
    // Exchanges wait from HoldToolChanges until ReleaseToolChanges, as a PLC still changing.
    void HoldToolChanges() {
        const std::lock_guard<std::mutex> lock(mExchangeLock);
        mExchangesHeld = true;
    }
    void ReleaseToolChanges() {
        {
            const std::lock_guard<std::mutex> lock(mExchangeLock);
            mExchangesHeld = false;
        }
        mExchangeReleased.notify_all();
    }
    void SetToolChangeCheckViceEmpty(bool check) override {
        calls.Act(std::string("machine.SetToolChangeCheckViceEmpty ") + (check ? "1" : "0"));
    }

    double GetIndustrialClampHeight() const override { return mClampHeight; }
    void SetIndustrialClampHeight(double height) override { mClampHeight = height; }
    // Logs "machine.Execute <command> <parameter>" and answers plcConfirms at once.
    bool ExecuteAndWait(int32_t command, int32_t parameter, uint32_t) override {
        calls.Act("machine.Execute " + std::to_string(command) + " " + std::to_string(parameter));
        return plcConfirms;
    }
    double GetPlcToolLength(int32_t position) const override {
        return position >= 1 && position <= 7 ? plcToolLengths.at(position).load() : 0.0;
    }
    int32_t GetPlcToolNumber() const override { return plcToolNumber; }

    // As the machine's, from the coordinate system and the clamp height; the machine types
    // are the collision model's defaults.
    CDS::NCollisionConfig GetSettingsCollisionConfig() const override {
        const NCoordinateSystem& cs = *mCoordinates;
        CDS::NCollisionConfig config;
        config.mFirstToolX = cs.GetFirstToolXPosition() - cs.GetChuckXOffset();
        config.mFirstToolY = cs.GetFirstToolYPosition() - cs.GetChuckYOffset();
        config.mFirstToolZ =
            cs.GetArmHeightOffset() - cs.GetFirstToolZPosition() - cs.GetChuckZOffset();
        config.mClampHeight = GetIndustrialClampHeight();
        config.mProbeOffsetX = cs.GetChuckXOffset() - cs.GetProbeXOffset();
        config.mProbeOffsetY = cs.GetChuckYOffset() - cs.GetProbeYOffset();
        config.mProbeOffsetZ = cs.GetChuckZOffset() - cs.GetProbeZOffset();
        return config;
    }

    void AddEventListener(BnrEventListener* listener) override {
        const std::lock_guard<std::mutex> lock(mListenersLock);
        mListeners.push_back(listener);
    }
    void RemoveEventListener(BnrEventListener* listener) override {
        const std::lock_guard<std::mutex> lock(mListenersLock);
        mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener),
                         mListeners.end());
    }
    // Logs "machine.ExecuteCommand <command> <parameter> <text>"; unless refused (commandRefusal),
    // a program run (the n-th, from 1) writes the probe file that probeFile makes for n, if set,
    // and the listeners hear the reports of commandReports at once, by default those of a
    // probing program that ran to its end: probing finished, then the command done.
    int32_t ExecuteCommand(int32_t command, int32_t parameter, const char* text) override {
        if (beforeCommand) {
            beforeCommand(command);
        }
        calls.Act("machine.ExecuteCommand " + std::to_string(command) + " " +
                  std::to_string(parameter) + " " + (text != nullptr ? text : ""));
        if (commandRefusal != 0) {
            return commandRefusal;
        }
        std::vector<CommandReport> reports;
        std::vector<BnrEventListener*> listeners;
        std::function<std::string(int32_t)> probeText;
        {
            const std::lock_guard<std::mutex> lock(mListenersLock);
            reports = commandReports;
            listeners = mListeners;
            probeText = probeFile;
        }
        if (command == BnrCommand::kRunNCProgram && probeText) {
            std::ofstream(NMachineFolders::GetNcFolder() + BnrRawProbeData::kFileName)
                << probeText(++mProgramRuns);
        }
        if (reports.empty()) {
            reports = {{BnrExecKind::kProbingFinished, 0, ""}, {BnrExecKind::kCmdOk, command, ""}};
        }
        for (const CommandReport& report : reports) {
            for (BnrEventListener* listener : listeners) {
                listener->OnEvent(report.function, report.parameter, report.text.c_str());
            }
        }
        return 0;
    }
    size_t ListenerCount() const {
        const std::lock_guard<std::mutex> lock(mListenersLock);
        return mListeners.size();
    }

    double GetProbeHeightOffset() const override { return 0.0; }
    bool UseProbePadCalibration() const override { return false; }
    int32_t GetBAxisType() const override { return bAxisType; }
    void SendParameters() override { calls.Act("machine.SendParameters"); }
    // The chuck type of the settings' default.
    double GetChuckRadius() const override { return 9.0; }
    bool IsWaterCollectionInstalled() const override { return waterCollection; }
    bool IsWaterLevelOK() const override { return waterLevelOk; }
    bool IsAutomationDoorOpen() const override { return automationDoorOpen; }
    bool IsOffline() const override { return offline; }
    NMessageService* GetMessageService() const override { return messageService; }
    void AcknowledgeErrors() override { calls.Act("machine.AcknowledgeErrors"); }

    NTool* ToolAt(int32_t position) const { return store.GetTools()->GetToolAtPosition(position); }

    // Declared first: the parts log into it.
    mutable FakeCalls calls;
    mutable FakeFrontDoor door;
    mutable FakeLensClamp clamp;
    mutable FakeSpindle spindle;
    mutable FakeToolStore store;
    mutable FakeProbes probes;
    mutable FakeVacuum vacuum;
    mutable FakeRemote remote;
    mutable FakeMister mister;
    mutable FakeLights lights;
    mutable FakeMotion motion;
    // The automation loader, there when loaderInstalled is set (before the cycle is made).
    mutable FakeLoaderArm loaderArm;
    mutable FakeLoaderDoor loaderDoor;
    mutable FakeConveyor conveyor;
    std::atomic<bool> loaderInstalled{false};
    // The link to an automation cell's controller, there when cellInstalled is set.
    mutable FakeCellLink cell;
    std::atomic<bool> cellInstalled{false};
    std::atomic<int32_t> loaderType{0};
    std::map<char, FakeAxis*> axes;
    CDS::NCollisionConfig collisionConfig;
    // The readiness test's refusal (0 none).
    std::atomic<int32_t> refusal{0};
    // The PLC's side of ExecuteAndWait, the tool lengths it measured (index: holder position)
    // and the tool it has in the spindle.
    std::atomic<bool> plcConfirms{true};
    std::array<std::atomic<double>, 8> plcToolLengths{};
    std::atomic<int32_t> plcToolNumber{0};
    // A server command's reports (the callback's function, parameter and text); empty: those of
    // a program that ran to its end. Set before the cycle starts.
    struct CommandReport {
        int32_t function;
        int32_t parameter;
        std::string text;
    };
    std::vector<CommandReport> commandReports;
    // The probe file ("probe_data.txt" in the NC folder) the n-th program run (from 1) leaves:
    // rows of X, C, Z and the lower and the upper probe's reading. Unset: no file is written. Set
    // before the cycle starts.
    std::function<std::string(int32_t run)> probeFile;
    // The PLC's holders that hold no tool (index: holder position).
    std::array<std::atomic<bool>, 8> emptyHolders{};
    // The server's refusal of a command (0: queued).
    std::atomic<int32_t> commandRefusal{0};
    // Runs on the caller's thread when a command is on its way to the server, before it is
    // logged or answered. Set before the cycle starts.
    std::function<void(int32_t command)> beforeCommand;
    // The machine's settings and states the edging cycle asks for.
    std::atomic<bool> waterCollection{false};
    std::atomic<bool> waterLevelOk{true};
    std::atomic<bool> automationDoorOpen{false};
    std::atomic<NMessageService*> messageService{nullptr};
    // A machine without its server library: nothing is driven.
    std::atomic<bool> offline{false};
    // The B axis kind: 0 the standard lens clamp.
    std::atomic<int32_t> bAxisType{0};

private:
    std::atomic<bool> mLocked{false};
    std::atomic<double> mClampHeight{0.0};
    // guards mListeners (and the reads of commandReports and probeFile)
    mutable std::mutex mListenersLock;
    std::vector<BnrEventListener*> mListeners;
    // The program runs so far.
    std::atomic<int32_t> mProgramRuns{0};
    // guards mToolChanges and mExchangesHeld
    mutable std::mutex mExchangeLock;
    std::condition_variable mExchangeReleased;
    std::vector<int32_t> mToolChanges;
    bool mExchangesHeld = false;
    BnrInterface mLink;
    std::unique_ptr<CDS::NCollisionDetection> mCollision;
    std::unique_ptr<NCoordinateSystem> mCoordinates;
};

}  // namespace testsupport
