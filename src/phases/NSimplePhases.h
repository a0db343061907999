#pragma once
// The phases of a plan that cut nothing: the blank phase that starts the chain with the outline
// of the uncut lens, the pause for the operator, the tool change, the finishing-data phase that
// reads the finished edge of an earlier run, and the three checks of the edge rules (bevel,
// groove, safety bevel) that hand the operator a question when a rule cannot be kept.

#include <atomic>
#include <memory>

#include "src/phases/NCyclePhase.h"

class NEdge;

class NBlankPhase : public NCyclePhase {
public:
    // The target shape is the edge's outline (its scaled outline for a recut).
    NBlankPhase(const NEdge& edge, bool recut);
    void CalculateToolPath() override {}
    // 400 points on the circle, 0.9 degrees apart.
    void SetBlankCircle(double radius, double centerX, double centerY);

private:
    NShape mRecutShape;
};

class NPausePhase : public NCyclePhase {
public:
    explicit NPausePhase(const NShape* finalShape);
    int32_t GetToolNumber() const override { return NPseudoTool::kPausing; }
    void CalculateToolPath() override { CopyShapesFromPrevious(); }
    void WaitForMachine() override { mMachineWait.Wait(); }
    void OnMachineDone(const NProbeDataSource*) override { mMachineWait.Release(); }
};

class NToolChangePhase : public NCyclePhase {
public:
    NToolChangePhase(const NShape* finalShape, NEye* eye, NTool* tool);
    void CalculateToolPath() override { CopyShapesFromPrevious(); }
};

class NDataPhase : public NCyclePhase {
public:
    // The plan's finishing-data phase, or (without shape and eye) a short-lived writer.
    NDataPhase(int32_t type, const NShape* finalShape, NEye* eye);
    explicit NDataPhase(int32_t type);
    ~NDataPhase() override;
    int32_t GetToolNumber() const override { return NPseudoTool::kFinishingData; }
    void CalculateToolPath() override;

private:
    std::unique_ptr<NTool> mOwnTool;
};

class NVerifyBevelPhase : public NCyclePhase {
public:
    NVerifyBevelPhase(const NShape* finalShape, NEye* eye);
    int32_t GetToolNumber() const override { return NPseudoTool::kVerifyBevel; }
    int32_t GetValueForNextPhase() override;
    void CalculateToolPath() override;

private:
    bool mBevelReset = false;
    bool mBevelDoesNotFit = false;
};

class NVerifyGroovePhase : public NCyclePhase {
public:
    NVerifyGroovePhase(const NShape* finalShape, NEye* eye);
    int32_t GetToolNumber() const override { return NPseudoTool::kVerifyGroove; }
    int32_t GetValueForNextPhase() override { return mGrooveEdgeTooThin ? 15 : 0; }
    void CalculateToolPath() override;

private:
    bool mGrooveEdgeTooThin = false;
};

class NVerifySafetyBevelPhase : public NCyclePhase {
public:
    NVerifySafetyBevelPhase(const NShape* finalShape, NEye* eye, bool bevelled);
    int32_t GetToolNumber() const override { return NPseudoTool::kVerifySafetyBevel; }
    bool TakeLinkedValue() override { return mSafetyBevelTooThin.load(); }
    int32_t GetValueForNextPhase() override { return mSafetyBevelTooThin.load() ? 16 : 0; }
    void CalculateToolPath() override;
    // Holds the planning thread while the operator has the question.
    void WaitForMachine() override;
    // Machine cycle's thread.
    void OnMachineDone(const NProbeDataSource*) override;

private:
    // set on the planning thread, cleared by the machine cycle before it releases the wait
    std::atomic<bool> mSafetyBevelTooThin{false};
};
