#pragma once
// One phase of an edging cycle that worked on the lens: its type (NPhaseType), the holder
// position of its tool (0 for none), and whether it ran to its end. A stopped cycle is judged
// by these: what it cut, what it probed, and whether its finishing was done.

#include <cstdint>

struct NPhaseRun {
    int32_t type = 0;
    int32_t tool = 0;
    bool ended = false;
};
