#pragma once
// The ends of a shelf path:
// - NExtendShelf lengthens the open path of a segmented shelf at both ends, straight on in the
//   direction in which the shelf contour leaves its first and its last point, by the material's
//   "ShelfEndExt", marking the added points as extensions.
// - NShelfEntryExit adds the moves by which the tool reaches and leaves the shelf path: an
//   approach at a safe radius from the angle where the previous phase ended, an entry and an
//   exit (single moves for a plain shelf whose spiral has no start or end section of its own,
//   runs along the present outline's tool-centre path for a segmented shelf). It also lifts the
//   final-shape revolutions, and for segmented shelves moves the backward passes and lifts the
//   extensions. Feeds it sets of its own accord stay within the machine's "MaxFeedRate".
// The geometry is in NShelfEndsGeometry; the processors adapt it to the chain.
//
// Lengths mm, angles radians (the settings' degrees).

#include <cstdint>
#include <functional>
#include <vector>

#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPoint5D.h"

class NToolPathCollisionChecker;

namespace NShelfEndsGeometry {

// Run-out points beyond this many are refused as a fault of the settings.
inline constexpr int32_t kMaxExtension = 10000;
// The feed of the single entry move and of a segmented entry's first point, metres per minute.
inline constexpr double kEntryFeed = 15.0;
// The approach lies this far beyond the clearance radius and a tool radius.
inline constexpr double kApproachMargin = 5.0;

// The mean of two segment directions, averaged across the 0 / 2 pi seam.
double MeanDirection(double a, double b);
// Extends the path at both ends by trunc(extension / 0.5) points 0.5 mm apart along the shape's
// end directions (its first three and last three points). A shape of fewer than three points
// gives no direction and leaves the path as it is.
void ExtendEnds(std::vector<NPoint5D>& path, const std::vector<NPoint5D>& shape, double extension);

struct NEndSettings {
    bool segmented = false;
    // Degrees.
    double startAngle = 0.0;
    double endAngle = 0.0;
    double startDistance = 0.0;
    double endDistance = 0.0;
    double startSpeed = 0.0;
    double endSpeed = 0.0;
    double endZDistance = 0.0;
    double finalShapeZBuffer = 0.0;
    double zFeed = 0.0;
    double backwardFeed = 0.0;
    double toolRadius = 0.0;
    // A cutter moves out by one tool radius on the single moves, other tools by two.
    bool cutter = false;
    double maxFeedRate = 6.0;
    double linkedEndAngle = 0.0;
    double clearanceRadius = 0.0;
};

// The index of the first segment of the path that holds the angle (0 for the angle 0 exactly);
// the last index when none does.
int32_t FindPathIndexAt(const std::vector<NPoint5D>& path, double angle);
// The points of a run along the path from index k until the signed angle steps reach the span
// (degrees); an entry counts from point k, an exit from the point before it. A path that does not
// go round the centre never gets there: the run is bounded and then fails
// (NToolPathError::kNotConverged).
int32_t CountRunPoints(const std::vector<NPoint5D>& path, int32_t k, double spanDegrees, bool exit);

// The whole sequence over the shelf path: lifts and shifts, entry, exit, approach. The path is
// the present outline's tool-centre path (a segmented entry or exit needs one: an empty path is
// refused with NToolPathError::kEmptyOutline); reductionOf gives the collision reduction of a
// move's point.
void AddEnds(std::vector<NPoint5D>& points, const std::vector<NPoint5D>& path,
             const NEndSettings& settings,
             const std::function<double(const NPoint5D&)>& reductionOf);

}  // namespace NShelfEndsGeometry

class NExtendShelf : public NPoint5DTaskProcessor {
public:
    // The input is the shelf contour's damage removal, the shape its start shape.
    NExtendShelf(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* shape,
                 const NSpiralParameters* params);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "ExtendShelf"; }

private:
    NPoint5DTaskProcessor* mInput;
    NPoint5DTaskProcessor* mShape;
    std::vector<NPoint5D> mShapeCopy;
    NLogSource mLog{"ExtendShelf"};
};

class NShelfEntryExit : public NPoint5DTaskProcessor {
public:
    // The input is the shelf Z position; the shape and the path are the start shape and the
    // damage removal of the phase's present outline; the linked end angle is where the previous
    // phase's path ended.
    NShelfEntryExit(NPoint5DTaskProcessor* input, NPoint5DTaskProcessor* shape,
                    NPoint5DTaskProcessor* path, const NSpiralParameters* params,
                    NToolPathCollisionChecker* checker, double linkedEndAngle, bool segmented);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "ShelfEntryExit"; }

    double GetClearanceRadius() const { return mClearanceRadius; }

private:
    NPoint5DTaskProcessor* mInput;
    NPoint5DTaskProcessor* mShape;
    NPoint5DTaskProcessor* mPath;
    NToolPathCollisionChecker* mChecker;
    double mLinkedEndAngle;
    bool mSegmented;
    double mClearanceRadius = 0.0;
};
