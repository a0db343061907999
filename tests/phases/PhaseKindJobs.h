#pragma once
// Small real jobs, one per cutting phase kind, on the rounded outline of PlanJob: the set-up that
// adds the kind to the job's plan, for the phase-kind tests and the planning benchmark.

#include <cmath>
#include <memory>
#include <vector>

#include "phases/PlanFixture.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NShelf.h"
#include "src/phases/NPhaseTypes.h"

namespace phasetest {

inline void AddFeature(NLens& lens, int32_t type, double sx, double sy, double ex, double ey,
                       double diameter) {
    auto feature = std::make_unique<NDrillFeature>();
    feature->SetFeatureType(type);
    feature->SetStartX(sx);
    feature->SetStartY(sy);
    feature->SetEndX(ex);
    feature->SetEndY(ey);
    feature->SetDiameter(diameter);
    feature->SetCutNeeded(true);
    lens.AppendDrillFeature(std::move(feature));
}

// A lens thick enough at its edge for grooves, shelves and drilled features.
inline void Thick(PlanJob& job) {
    job.eye->GetFinishedLens()->SetCenterThicknessOr(6.0, NUtils::kUnsetReal);
}

inline void Groove(PlanJob& job, double width) {
    Thick(job);
    NEdge& edge = *job.eye->GetFinishedLens()->GetEdge();
    edge.SetGroove(width, width);
    edge.SetGrooveDepthOr(0.5, 0.5);
    job.eye->SetGroovingTool(3);
}

// A shelf floor 1.2 mm behind the front surface along the outline, all round or (segmented)
// only from 30 to 150 degrees.
inline void Shelf(PlanJob& job, bool segmented) {
    Thick(job);
    NLens& lens = *job.eye->GetFinishedLens();
    lens.SetShelfPositionOr(NShelfPosition::Fixed, NShelfPosition::Fixed);
    lens.SetShelfModifier(1.2, 1.2);
    lens.SetShelfOffset(0.0);
    lens.RebuildShelfRule();
    std::vector<NPoint> outline = testsupport::RoundedRectangle(23.5, 18.5, 6.5, 200);
    if (segmented) {
        for (NPoint& p : outline) {
            const double a = NormalizeRadians(p.GetAngle());
            if (a < kPi / 6.0 || a > 5.0 * kPi / 6.0) {
                p.SetPolar(0.0, a);
            }
        }
    }
    phasetest::FillOutline(*lens.GetShelf(), outline);
    job.eye->SetShelvingTool(1);
}

inline void Drill(PlanJob& job, int32_t type, double sx, double sy, double ex, double ey,
                  double d) {
    Thick(job);
    job.eye->SetDrillingTool(4);
    AddFeature(*job.eye->GetFinishedLens(), type, sx, sy, ex, ey, d);
}

// The kinds, each with the phase type whose path the job publishes once.
struct KindJob {
    const char* name;
    int32_t type;
    void (*setUp)(PlanJob&);
};

inline void Carving(PlanJob& job) {
    job.eye->SetRoughingTool(5);
}
inline void FullRim(PlanJob& job) {
    job.SetFullRimFrame(true);
}
// The tool holder reaches the lens beyond 10 degrees of tilt, and the edge asks for a fixed 25
// degrees (above the machine's 20): the finishing tilt is reduced from the machine's limit.
inline constexpr double kHolderTiltLimit = 10.0 * kPi / 180.0;
inline void FullRimTightHolder(PlanJob& job) {
    job.SetFullRimFrame(true);
    job.eye->GetFinishedLens()->GetEdge()->SetEdgeAngle('F', 25.0);
    job.checker.collides = [](int32_t, const NToolPathPoint& p) {
        return std::fabs(p.GetB()) > kHolderTiltLimit;
    };
}
inline void SafetyBevels(PlanJob& job) {
    job.SetFullRimFrame(true);
    NEdge& edge = *job.eye->GetFinishedLens()->GetEdge();
    edge.SetBackSafetyBevelOn(true);
    edge.SetFrontSafetyBevelOn(true);
    job.eye->SetSafetyBevelingTool(2);
}
inline void FrontSafetyBevel(PlanJob& job) {
    job.eye->GetFinishedLens()->GetEdge()->SetFrontSafetyBevelOn(true);
    job.eye->SetSafetyBevelingTool(2);
}
// A groove at the groover's width (0.55 mm) and a wider one.
inline void NarrowGroove(PlanJob& job) {
    Groove(job, 0.55);
}
inline void WideGroove(PlanJob& job) {
    Groove(job, 0.8);
}
inline void ClosedShelf(PlanJob& job) {
    Shelf(job, false);
}
inline void OpenShelf(PlanJob& job) {
    Shelf(job, true);
}
inline void Hole(PlanJob& job) {
    Drill(job, NDrillFeature::kHole, 18.0, 5.0, 18.0, 5.0, 1.0);
}
inline void WideHole(PlanJob& job) {
    Drill(job, NDrillFeature::kHole, 18.0, 5.0, 18.0, 5.0, 2.0);
}
inline void Slot(PlanJob& job) {
    Drill(job, NDrillFeature::kSlot, 16.0, -4.0, 19.0, -4.0, 1.0);
}
inline void WideSlot(PlanJob& job) {
    Drill(job, NDrillFeature::kSlot, 16.0, -4.0, 19.0, -4.0, 1.8);
}
inline void ShapeCutOut(PlanJob& job) {
    Drill(job, 3, -19.0, -6.0, -16.0, -3.0, 0.0);
}

inline const std::vector<KindJob>& KindJobs() {
    static const std::vector<KindJob> jobs = {
        {"roughing", NPhaseType::kRoughing, [](PlanJob&) {}},
        {"carving", NPhaseType::kRoughing, Carving},
        {"finishing", NPhaseType::kFinishing, FullRim},
        {"finishing_reduced_tilt", NPhaseType::kFinishing, FullRimTightHolder},
        {"dry_polishing", NPhaseType::kDryPolishing, [](PlanJob&) {}},
        {"back_safety_bevel", NPhaseType::kBackSafetyBevel, SafetyBevels},
        {"front_safety_bevel", NPhaseType::kFrontSafetyBevel, FrontSafetyBevel},
        {"grooving", NPhaseType::kGrooving, NarrowGroove},
        {"wide_grooving", NPhaseType::kGrooving, WideGroove},
        {"shelving", NPhaseType::kShelving, ClosedShelf},
        {"segmented_shelving", NPhaseType::kSegmentedShelving, OpenShelf},
        {"drill_hole", NPhaseType::kDrilling, Hole},
        {"drill_wide_hole", NPhaseType::kDrilling, WideHole},
        {"drill_slot", NPhaseType::kDrilling, Slot},
        {"drill_wide_slot", NPhaseType::kDrilling, WideSlot},
        {"drill_shape", NPhaseType::kDrilling, ShapeCutOut},
    };
    return jobs;
}

}  // namespace phasetest
