#pragma once
// The machine cycle that changes the spindle's tool: it puts the spindle's tool back into its
// holder of the tool store, takes a new tool from its holder, or both. When the spindle holds a
// tool and a new one is wanted, the PLC exchanges them by itself and the cycle only asks for it;
// the step-by-step moves put a tool away (no new tool) or take one into an empty spindle.
//
// The tool screen runs it as a cycle of its own; the edging cycle and the maintenance wizards run
// it nested (StartWithoutMachine) and wait for it. A nested changer's unrecoverable errors reach
// its parent. Every error of the change is unrecoverable.
//
// Threads: the change runs on the cycle's thread. Stop and AbruptStop (the base's) may come from
// a parent that gave up waiting: the changer stops its motion, leaves its body at the next move
// and still closes the spindle clamp and the tool store in its ending; the destructor joins the
// thread. The positions are worked out once in the constructor and only read afterwards.

#include <cstdint>

#include "src/cycles/NCycle.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/utils/core/NLog.h"

class NCycleMachine;
class NTool;

class NToolChanger : public NCycle {
public:
    static constexpr int32_t kStoreNotOpen = 10306;
    static constexpr int32_t kStoreNotClosed = 10308;
    static constexpr int32_t kNotReady = 6305;
    static constexpr int32_t kClampNotOpen = 10406;
    static constexpr int32_t kClampNotClosed = 10409;
    static constexpr int32_t kToolStillInClamp = 10412;
    static constexpr int32_t kNoToolDetected = 10413;
    // The speed of every move of the change.
    static constexpr int32_t kSpeed = 250;
    // How far the front positions lie before a holder (Y) and the below positions under it (Z).
    static constexpr double kFrontDistance = 70.0;
    static constexpr double kBelowDistance = 35.0;

    // newTool: the tool to take, or null to only put the spindle's tool away (not owned).
    // checkToolReleased: after putting a tool down, close the empty clamp and check that no
    // tool is left in it; the flag is also sent to the PLC for its own exchanges.
    // parent: the cycle that started this one nested, or null.
    NToolChanger(NCycleMachine* machine, const NTool* newTool, bool checkToolReleased,
                 NCycle* parent = nullptr);
    ~NToolChanger() override;

    void UnrecoverableError(int32_t number) override;

    // The two halves of a step-by-step change; each refuses (6305) outside the running state.
    void PutTool();
    void GetTool();
    // The body: the PLC's own exchange, or putting away and taking.
    void Exchange();

    int32_t GetCurrentPosition() const { return mCurrentPosition; }
    int32_t GetNewPosition() const { return mNewPosition; }
    bool IsSwapByMachine() const { return mSwapByMachine; }
    const NCS_AxisPosition& GetApproachPosition() const { return mApproach; }
    const NCS_AxisPosition& GetNewFrontPosition() const { return mNewFront; }

protected:
    void GetCycleReadyToStart() override;
    void RunCycle() override;
    void EndCycle() override;

private:
    // A move of all five axes at the change's speed with the machine's collision configuration;
    // false when the motion was aborted or the cycle is stopping.
    bool MoveTo(const NCS_AxisPosition& position);
    void SetCollisionDetection(bool on);
    // Opens / closes the spindle's tool clamp and waits; answers whether it then reports so.
    bool OpenSpindleClamp();
    bool CloseSpindleClamp();
    // Logs the failure (category sys) and raises the unrecoverable error.
    void Fail(int32_t level, const char* text, int32_t number);

    NLogSource mChangerLog{"ToolChanger"};
    NCycle* mParentCycle;
    const NTool* mNewTool;
    int32_t mCurrentPosition;
    int32_t mNewPosition;
    const int32_t mSpeed = kSpeed;
    bool mSwapByMachine;
    const bool mCheckToolReleased;
    NCS_AxisPosition mApproach;
    NCS_AxisPosition mCurrentHolder;
    NCS_AxisPosition mNewHolder;
    NCS_AxisPosition mCurrentFront;
    NCS_AxisPosition mNewFront;
    NCS_AxisPosition mCurrentBelow;
    NCS_AxisPosition mNewBelow;
};
