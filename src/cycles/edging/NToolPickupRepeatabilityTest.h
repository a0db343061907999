#pragma once
// The tool-pickup repeatability test: a kind of the edging cycle that never edges the lens. After
// preparing like the edging cycle it takes the tools of holder positions 1 to 7 in turn (empty
// holders are skipped), spins each briefly and starts again at 1, until it is stopped; it stays
// in the preparation state for its whole run and ends on the edging cycle's stopped path. A tool
// that is not in the spindle after its change is an unrecoverable error (6302).
//
// Unattended (start mode 1) it first takes the plan's first tool while the loader loads, waits
// for the loader to resume it and closes the lens clamp.
//
// Runs on the cycle's thread; Stop and Resume come from the screen's or the loader's.

#include <cstdint>

#include "src/cycles/edging/NEdgingCycle.h"

class NListOfTools;

class NToolPickupRepeatabilityTest : public NEdgingCycle {
public:
    // The spindle speed of each pickup, thousands of revolutions per minute, and how long it
    // spins there, program milliseconds.
    static constexpr int32_t kSpinSpeed = 15;
    static constexpr uint32_t kSpinMs = 500;
    // Holder positions of the tool store.
    static constexpr int32_t kFirstPosition = 1;
    static constexpr int32_t kLastPosition = 7;
    // The pause after a round of the holders in which none held a tool, program milliseconds.
    static constexpr uint32_t kEmptyRoundMs = 100;

    // As the edging cycle's (null planner: the job's own).
    NToolPickupRepeatabilityTest(NCycleMachine* machine, NEye* eye, NCycleParams params,
                                 int32_t startMode,
                                 std::unique_ptr<NToolPathPlanner> planner = nullptr);
    ~NToolPickupRepeatabilityTest() override;

    NToolPickupRepeatabilityTest(const NToolPickupRepeatabilityTest&) = delete;
    NToolPickupRepeatabilityTest& operator=(const NToolPickupRepeatabilityTest&) = delete;

protected:
    void GetCycleReadyToStart() override;

private:
    // Start mode 1: the first tool while the loader loads, the loader's wait, the lens clamp.
    void PrepareUnattended();
    // Takes and spins the tools until a stop or an error.
    void RunPickups();

    // The machine's tool list (not owned).
    NListOfTools* mTools;
};
