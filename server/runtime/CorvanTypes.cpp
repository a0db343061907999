/*
 * Converts axis numbers, software versions and job-list types to text, finds a job-list type from
 * its name, and offers two numeric helpers. Both directions of the job-list conversion use the
 * same name tables, so a name written by one is found again by the other.
 */
#include "server/runtime/CorvanTypes.h"

#include <algorithm>
#include <cmath>

#include "server/base/procs.h"

namespace Corvan {

// Axis 3 gives "A"; a number outside 0 to 4 gives an empty text instead of reading past the table.
std::string AxisLetter(int axis) {
    static const char* const kLetters[kAxisCount] = {"X", "Y", "Z", "A", "C"};
    return axis >= 0 && axis < kAxisCount ? kLetters[axis] : "";
}

std::string VersionText(const TCorvanSoftwareVersion& v) {
    return std::to_string(v.MajorVersion) + "." + std::to_string(v.MinorVersion) + "." +
           std::to_string(v.MajorRevision) + "." + std::to_string(v.MinorRevision);
}

namespace {

// The position is the type's numeric value, so the order must match the enumeration. A new name
// also needs the limit 7 raised in both functions that use this table; for the item names below,
// the limit is 13.
const char* const kTaskTypeNames[] = {"",          "RoughEdging", "ProbeOffset", "ProbeCurvature",
                                      "ProbeLens", "ProbeTilt",   "Edging",      "FirstPhase"};
const char* const kItemTypeNames[] = {"",
                                      "Probe",
                                      "Test",
                                      "RoughEdging",
                                      "Finish",
                                      "Polish",
                                      "HoleNotch",
                                      "Hole",
                                      "LateralHole",
                                      "Bevel",
                                      "Groove",
                                      "BackSafetyBevel",
                                      "FrontSafetyBevel",
                                      "Shelf"};

}  // namespace

std::string JobListTaskTypeName(int type) {
    return type >= 0 && type <= 7 ? kTaskTypeNames[type] : "";
}

TCorvanJobListTaskType JobListTaskTypeOf(const std::string& name) {
    // Starts at 1 because slot 0 is the empty placeholder, not a name to be found.
    for (int t = 1; t <= 7; ++t) {
        if (SameText(name, kTaskTypeNames[t]))
            return static_cast<TCorvanJobListTaskType>(t);
    }
    return httUnknown;
}

std::string JobListItemTypeName(int type) {
    return type >= 0 && type <= 13 ? kItemTypeNames[type] : "";
}

TCorvanJobListItemType JobListItemTypeOf(const std::string& name) {
    for (int t = 1; t <= 13; ++t) {
        if (SameText(name, kItemTypeNames[t]))
            return static_cast<TCorvanJobListItemType>(t);
    }
    return hitUnknown;
}

bool SameValue(double a, double b) {
    // The tolerance is relative to the smaller magnitude but at least 1e-12, which keeps
    // comparisons near zero usable. Around 1000 it is 1e-9, so a difference of 5e-10 counts as
    // equal; 0 and 1e-11 differ. A NaN equals nothing, itself included.
    const double tolerance = std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12);
    return std::fabs(a - b) <= tolerance;
}

double ReduceToOneTurn(double degrees) {
    return NormalizeAngle(1, degrees);
}

}  // namespace Corvan
