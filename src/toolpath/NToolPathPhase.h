#pragma once
// What the tool-path processors see of a cycle phase of the planning. The phases live above the
// processors (the planning builds the chains), so the processors reach an earlier phase, and the
// finishing-data phase that writes the data document, only through this interface; the planning's
// phase base class implements it.
//
// Every operation runs on the planning thread, which owns the phases while it calculates.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/toolpath/NPoint.h"

class NTool;

class NToolPathPhase {
public:
    virtual ~NToolPathPhase() = default;

    // The tilt (radians) that the phase's per-angle tilt list gives at the angle (radians): the
    // largest value interpolated on the segments between consecutive entries that bracket it, 0
    // when none does. A shelving phase answers with its linked earlier phase's value.
    virtual double GetPhaseTiltAt(double angle) const = 0;
    // A copy of the phase's cut outline (for finishing and polishing, the outline its spiral
    // reached).
    virtual std::vector<NPoint> GetShapePoints() const = 0;
    // For the tool of the nearest earlier polishing, finishing or finishing-data phase (the
    // phase's own tool when there is none): variant 0 the front radius minus the bevel radius,
    // variant 1 the radius minus the bevel radius; 0 when the phase's flag for it is clear.
    virtual double GetBevelToolDepth(int32_t variant) const = 0;

    // The file of the phase's data document and the eye side handed with it ('R' right, any
    // other value left).
    virtual void SetDataFile(const std::string& fileName, int32_t mode) = 0;
    // Builds the data document from the points and writes it to that file.
    virtual void WriteDataPoints(const std::vector<NPoint>& points, bool fullRim,
                                 const NTool* tool) = 0;
};

// Makes a short-lived phase of the given type (the finishing-data phase, type 12) that writes
// the data document; the planning hands it to the processors that need one.
using NDataPhaseFactory = std::function<std::unique_ptr<NToolPathPhase>(int32_t phaseType)>;
