#pragma once
// A calibration cycle on the started plcsim machine (or on the fake machine's parts), with the
// calibration screen played by the test: every hint-0 notification is recorded as (wizard id, step,
// waiting); when a step waits for the operator, the script's action for (id, step) runs (jogging, a
// door, a stop) and the screen continues the cycle.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cycles/CycleRig.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NToolStore.h"
#include "src/materials/NListOfTools.h"
#include "src/utils/core/NObserver.h"

namespace testsupport {

struct WizardStep {
    int32_t id = 0;
    int32_t step = 0;
    bool waiting = false;
    bool operator==(const WizardStep& o) const {
        return id == o.id && step == o.step && waiting == o.waiting;
    }
};

inline std::ostream& operator<<(std::ostream& out, const WizardStep& s) {
    return out << "(" << s.id << "," << s.step << (s.waiting ? ",wait)" : ")");
}

// Records the steps (on the cycle's thread) and hands them to the test's thread.
class StepRecorder : public NObserver {
public:
    explicit StepRecorder(NCalibrationCycle& cycle) : mCycle(cycle) {}
    void Update(NObservable*, NHint hint) override {
        std::lock_guard<std::mutex> guard(mLock);
        if (hint == 0) {
            mPending.push_back({mCycle.GetCurrentWizardId(), mCycle.GetCurrentWizardStep(),
                                mCycle.IsWaitingForOperator()});
            mAll.push_back(mPending.back());
        }
        mHints.push_back(hint);
        mChanged.notify_all();
    }
    // The next recorded step, or false once the cycle has finished with none left (real-time
    // bound: the cycle's own waits are bounded on the program clock).
    bool Next(WizardStep& step) {
        std::unique_lock<std::mutex> guard(mLock);
        const bool got = mChanged.wait_for(guard, std::chrono::seconds(240), [this] {
            return !mPending.empty() || mCycle.GetState() == NCycle::kFinished ||
                   (!mHints.empty() && mHints.back() == NCycle::kErrorHint &&
                    mCycle.GetState() >= NCycle::kUnrecoverableError);
        });
        if (!got || mPending.empty()) {
            return false;
        }
        step = mPending.front();
        mPending.pop_front();
        return true;
    }
    std::vector<WizardStep> All() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mAll;
    }
    std::vector<NHint> Hints() const {
        std::lock_guard<std::mutex> guard(mLock);
        return mHints;
    }

private:
    NCalibrationCycle& mCycle;
    // guards mPending, mAll and mHints
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<WizardStep> mPending;
    std::vector<WizardStep> mAll;
    std::vector<NHint> mHints;
};

// The calibration screen played by the test, over a rig that gives WaitForEnd: plcsim's
// (CycleRig) or the fake machine's (FakeCycleRig).
template <typename Rig>
class CalibrationScreen : public Rig {
protected:
    using Action = std::function<void(NCalibrationCycle&)>;
    // Actions by (wizard id, step); an action runs once per visit of its step.
    using Script = std::map<std::pair<int32_t, int32_t>, Action>;

    // Starts the cycle and plays the screen until it has ended: answers the steps recorded.
    std::vector<WizardStep> Play(NCalibrationCycle& cycle, const Script& script = {}) {
        StepRecorder steps(cycle);
        cycle.Attach(&steps);
        cycle.Start();
        WizardStep step;
        while (steps.Next(step)) {
            if (!step.waiting) {
                continue;
            }
            const auto action = script.find({step.id, step.step});
            if (action != script.end()) {
                action->second(cycle);
            }
            // A screen whose action stopped the cycle does not continue it.
            if (!cycle.IsStopping()) {
                cycle.Continue();
            }
        }
        EXPECT_TRUE(Rig::WaitForEnd(cycle));
        cycle.Detach(&steps);
        mHints = steps.Hints();
        return steps.All();
    }

    std::vector<NHint> mHints;
};

class CalibrationRig : public CalibrationScreen<CycleRig> {
protected:
    // The operator jogs an axis with the hand controller (waits until it has arrived).
    void Jog(char axis, double to) {
        const std::string request = std::string("<Jog axis=\"") + axis + "\" to=\"" +
                                    std::to_string(to) + "\" speed=\"50\"/>";
        ASSERT_EQ(Control(request), "<Ok/>") << request;
        const char letter = axis == 'A' ? 'B' : axis;
        ASSERT_TRUE(Eventually(
            [&] { return std::abs(mMachine->GetAxis(letter)->GetPosition() - to) < 0.01; }, 30000))
            << axis;
    }

    // The request-log entries of plcsim with the code and these extra attributes
    // (e.g. p1="0" p2="280.000").
    size_t RequestsWith(int code, const std::string& attributes) {
        const std::string reply = Control("<Log since=\"0\"/>");
        const std::string needle = "code=\"" + std::to_string(code) + "\" " + attributes;
        size_t n = 0;
        for (size_t at = reply.find(needle); at != std::string::npos;
             at = reply.find(needle, at + 1)) {
            ++n;
        }
        return n;
    }
};

// The calibration rig with its machine started before each test: on the probe-pad kind of
// machine when OnPad says so.
class StartedCalibrationRig : public CalibrationRig {
protected:
    void SetUp() override {
        CalibrationRig::SetUp();
        if (Shipped()) {
            UseShippedMachine();
        }
        if (OnPad()) {
            WriteHardware({{"useProbePadCalibration", "1"}});
        }
        StartMachine();
    }
    // The machine calibrates its probe on the probe pad.
    virtual bool OnPad() const { return false; }
    // The machine is the shipped reference machine (UseShippedMachine).
    virtual bool Shipped() const { return false; }

    NCoordinateSystem* Coordinates() const { return mMachine->GetCoordinateSystem(); }
    NListOfTools* Tools() const { return mMachine->GetToolStore()->GetTools(); }
};

}  // namespace testsupport
