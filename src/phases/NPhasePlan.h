#pragma once
// The plan of one eye: which phases the job needs, in which order, with the values each phase is
// given, after the passes over the finished list (cut offsets, data file, collision tests). Made
// by one call on the caller's thread from the job's eye, the tool list and the cycle parameters;
// the planning thread (NToolPathThread) makes it the same way, then calculates and publishes its
// phases one by one.
//
// The phases keep pointers into the plan (its shapes) and to the eye, the tools and the cycle
// parameters, so the plan is handed out by pointer and those must outlive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/phases/NCyclePhase.h"
#include "src/toolpath/NDebugDump.h"
#include "src/toolpath/NToolPathPlanner.h"

class NBlankPhase;
class NToolPathCollisionChecker;

// What a plan is made from. Eye and cycle parameters are needed; the rest may stay empty.
struct NPlanInput {
    NEye* eye = nullptr;
    NListOfTools* tools = nullptr;
    NCycleParams* cycleParams = nullptr;
    // The file of the per-phase data document and the eye side handed with it.
    std::string dataFileName;
    int32_t dataFileSide = 0;
    NToolPathCollisionChecker* collisionChecker = nullptr;
    NProgressCallback progressCallback = nullptr;
    NDebugDump debugDump;
    // Told the tool of the first tool change as soon as the plan names it, before the plan is
    // finished (the machine may fetch that tool meanwhile); may stay empty.
    std::function<void(int32_t position)> firstToolKnown;
};

struct NPhasePlan {
    // No eye, lenses or cycle parameters: nothing could be planned.
    static constexpr int32_t kNoPlan = 29;
    // Two ends of an open shelf lie closer than the shelving tool's diameter.
    static constexpr int32_t kShelfTooNarrow = 7002;

    NPhasePlan();
    ~NPhasePlan();
    NPhasePlan(const NPhasePlan&) = delete;
    NPhasePlan& operator=(const NPhasePlan&) = delete;

    // The phases in execution order, each linked after the one before (the first after the
    // blank phase).
    std::vector<std::unique_ptr<NCyclePhase>> phases;
    // The blank as the phase before the first; not executed.
    std::unique_ptr<NBlankPhase> blankPhase;
    // The finished outline, smoothed, that the cutting phases work to.
    NShape finalShape;
    NShape shelfShape;
    std::vector<NShape> shelfSegments;
    bool shelfOpen = false;
    // The outlines the probing phases follow.
    NShape probeShape;
    NShape shelfProbeShape;
    // The tool of the first tool-change phase, -1 when there is none.
    int32_t firstTool = -1;
    // 0, or the first error of the planning (kNoPlan, kShelfTooNarrow, a collision error); a
    // code of 31 or more is never replaced by a later one.
    int32_t errorCode = 0;
};

// The plan of the input's eye; never null. The planning's log lines go to "ToolPathThread".
std::unique_ptr<NPhasePlan> MakePhasePlan(const NPlanInput& input);

// Has the plan's last finishing phase write the final tool path: the last grooving phase, else
// the last finishing or polishing phase; nothing when there is none.
void FlagLastFinishingPhase(const NPhasePlan& plan);
