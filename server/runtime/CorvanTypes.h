#pragma once
// Value types the server runtime shares: the logical axes and per-axis tables, tool lengths,
// software versions, the loader's lens numbers and the load/unload parameters.

#include <array>
#include <cstdint>
#include <string>

namespace Corvan {

// The logical axes in PLC order (the B axis of the machine is the PLC's A axis).
enum TLogAxis : uint8_t { laX = 0, laY = 1, laZ = 2, laA = 3, laC = 4 };
constexpr int kAxisCount = 5;

// "X", "Y", "Z", "A", "C"; empty for any other number.
std::string AxisLetter(int axis);

using TLogAxisValues = std::array<double, kAxisCount>;
using TLogAxisSwitches = std::array<bool, kAxisCount>;

struct TLogAxisBacklashParameterSet {
    int32_t LowerLimit = 0;
    int32_t Distance = 0;
    int32_t Speed = 0;
    int32_t Acceleration = 0;
};
using TLogAxisBacklashParameterSets = std::array<TLogAxisBacklashParameterSet, kAxisCount>;

struct TCorvanSoftwareVersion {
    int32_t MajorVersion = 0;
    int32_t MinorVersion = 0;
    int32_t MajorRevision = 0;
    int32_t MinorRevision = 0;
};
// "a.b.c.d"
std::string VersionText(const TCorvanSoftwareVersion& version);

// Tools 1 to 7 at the indexes 0 to 6.
using TCorvanToolLengths = std::array<double, 7>;

enum TCorvanAutomationLens : uint8_t { halNone = 0, halLens1 = 1, halLens2 = 2, halLens3 = 3 };

struct TCorvanAutomationLoadUnloadParameters {
    TCorvanAutomationLens LensToLoad = halNone;
    TCorvanAutomationLens LensToUnload = halNone;
    int32_t FlushTray = 0;  // 1 flush, 2 flush and stop
    int32_t Tool = 0;
};

// The task of a job list (its TASK_ID), compared without regard to case. 2 to 5 are probing.
enum TCorvanJobListTaskType : uint8_t {
    httUnknown = 0,
    httRoughEdging = 1,
    httProbeOffset = 2,
    httProbeCurvature = 3,
    httProbeLens = 4,
    httProbeTilt = 5,
    httEdging = 6,
    httFirstPhase = 7,
};
std::string JobListTaskTypeName(int type);
// The task type of a name; httUnknown when none matches.
TCorvanJobListTaskType JobListTaskTypeOf(const std::string& name);

// The kind of a job-list item (its ITEM_ID).
enum TCorvanJobListItemType : uint8_t {
    hitUnknown = 0,
    hitProbe = 1,
    hitTest = 2,
    hitRoughEdging = 3,
    hitFinish = 4,
    hitPolish = 5,
    hitHoleNotch = 6,
    hitHole = 7,
    hitLateralHole = 8,
    hitBevel = 9,
    hitGroove = 10,
    hitBackSafetyBevel = 11,
    hitFrontSafetyBevel = 12,
    hitShelf = 13,
};
// "" for 0, "Probe", "Test", ... "Shelf"; "" for others.
std::string JobListItemTypeName(int type);
TCorvanJobListItemType JobListItemTypeOf(const std::string& name);

// Two reals count as equal when they differ by at most 1e-12 times the smaller magnitude, or
// by at most 1e-12 when that is larger.
bool SameValue(double a, double b);

// Degrees into one turn [0, 360); a value within 0.0001 rad below a full turn becomes 0.
double ReduceToOneTurn(double degrees);

}  // namespace Corvan
