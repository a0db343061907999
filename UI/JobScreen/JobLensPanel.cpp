/*
 * Turns one eye of a job into coloured polylines and two label texts. Build sets the activity
 * flag, measures the edge of a valid job for the texts, then appends shelf, edge, drill features
 * and centre marks in that order. PolarPoint supplies the outline points, and Arc the round parts
 * of drill features at the spacing CircleStep gives. No state is kept between calls.
 */
#include "UI/JobScreen/JobLensPanel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NUnset.h"

namespace NLensPanel {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

OpenGLPointStruct Point(double x, double y) {
    return OpenGLPointStruct{x, y, 0.0};
}

// The angle goes to cos and sin unconverted, so it is in radians, unlike the degrees Arc takes.
// Build uses this for the shelf's points too.
OpenGLPointStruct PolarPoint(const NEdge& edge, uint32_t index) {
    const NPoint2D p = edge.GetScaledPoint(index);
    return Point(p.GetRadius() * std::cos(p.GetAngle()), p.GetRadius() * std::sin(p.GetAngle()));
}

// Counter-clockwise from `from` up to (not including) `to`, degrees.
void Arc(std::vector<OpenGLPointStruct>& points, double cx, double cy, double radius, double from,
         double to) {
    const double step = CircleStep(radius);
    // The 1e-9 keeps rounding from adding a point at `to`: 0 to 360 in steps of 1 gives 360
    // points, and the line loop closes the circle.
    for (double angle = from; angle < to - 1e-9; angle += step) {
        points.push_back(Point(cx + radius * std::cos(angle * kDegree),
                               cy + radius * std::sin(angle * kDegree)));
    }
}

}  // namespace

// The step covers about one unit of scaled length but is never finer than one degree: a scaled
// circumference of 90 gives 4 degrees, one of 720 gives 1. A zero radius also gives 1, which
// avoids the division and keeps Arc's loop advancing.
double CircleStep(double radius) {
    const double circumference = 2.0 * std::numbers::pi * radius * NOpenGLPanel::kScale;
    return circumference > 0.0 ? std::max(1.0, 360.0 / circumference) : 1.0;
}

// The eye, its finished lens and that lens's edge are dereferenced before the validity test, so
// even an invalid job must have them.
TLensPanelView Build(const NJob& job, char eye, const QString& recut) {
    TLensPanelView view;
    const NEye* e = eye == 'L' ? job.GetLeftEye() : job.GetRightEye();
    const NLens* lens = e->GetFinishedLens();
    const NEdge& edge = *lens->GetEdge();
    view.active = job.GetActiveEyeCode() == eye;
    const bool valid = job.IsValid();
    view.sizeShown = valid;
    if (valid) {
        const uint32_t count = edge.GetPointCount();
        double minX = 0, maxX = 0, minY = 0, maxY = 0, perimeter = 0, radius = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const OpenGLPointStruct p = PolarPoint(edge, i);
            // The modulo pairs the last point with the first, so the perimeter includes the
            // closing side.
            const OpenGLPointStruct q = PolarPoint(edge, (i + 1) % count);
            // The first point replaces the zero start values; otherwise an outline lying wholly to
            // one side of the origin would be measured from 0.
            minX = i == 0 ? p.x : std::min(minX, p.x);
            maxX = i == 0 ? p.x : std::max(maxX, p.x);
            minY = i == 0 ? p.y : std::min(minY, p.y);
            maxY = i == 0 ? p.y : std::max(maxY, p.y);
            perimeter += std::hypot(q.x - p.x, q.y - p.y);
            radius = std::max(radius, std::hypot(p.x, p.y));
        }
        // ED is twice the largest distance from the origin, not the widest span: radii of 25 and
        // 30 on opposite sides give 60, not 55.
        view.sizeText = QString::asprintf("A=%0.1f B=%0.1f C=%0.1f ED=%0.1f", maxX - minX,
                                          maxY - minY, perimeter, 2.0 * radius);
        view.recutText = e->IsRecut() ? recut : QString();
    }
    if (!valid) {
        return view;
    }
    const uint32_t main = view.active ? kActive : kOther;
    // 1. The shelf, in strips broken where a point lies at the centre. An empty shelf has
    // nothing to draw (and no point to close the outline with).
    const NShelf* shelf = lens->GetShelf();
    const int32_t shelving = e->GetShelvingTool();
    if (shelf != nullptr && shelving != 0 && !NUtils::IsUnset(shelving) &&
        shelf->GetPointCount() > 0) {
        const uint32_t count = shelf->GetPointCount();
        OpenGLPointArray strip{kLineStrip, view.active ? kShelfActive : kShelfOther, {}};
        // A line strip does not close itself, so the loop runs one step past the end and repeats
        // the first point: 4 points are visited as 0, 1, 2, 3, 0.
        for (uint32_t i = 0; i <= count; ++i) {
            const NPoint2D p = shelf->GetScaledPoint(i % count);
            // A radius of exactly 0 ends the current strip. With 6 points and point 3 at the
            // centre, the strips are 0-1-2 and 4-5-0.
            if (p.GetRadius() == 0.0) {
                if (!strip.points.empty()) {
                    view.arrays.push_back(strip);
                    strip.points.clear();
                }
                continue;
            }
            strip.points.push_back(PolarPoint(*shelf, i % count));
        }
        if (!strip.points.empty()) {
            view.arrays.push_back(strip);
        }
    }
    // 2. The edge.
    OpenGLPointArray outline{kLineLoop, main, {}};
    for (uint32_t i = 0; i < edge.GetPointCount(); ++i) {
        outline.points.push_back(PolarPoint(edge, i));
    }
    view.arrays.push_back(outline);
    // 3. The drill features.
    const int32_t code = eye == 'L' ? 'L' : 'R';
    for (int32_t i = 0; i < lens->GetDrillFeatureCount(); ++i) {
        const NDrillFeature* feature = lens->GetDrillFeature(i);
        if (feature == nullptr) {
            continue;
        }
        OpenGLPointArray drawn{kLineLoop, feature->IsSelected() ? kSelected : main, {}};
        const double r = feature->GetDiameter() / 2.0;
        const double sx = feature->GetStartXCentered(edge, code);
        const double ex = feature->GetEndXCentered(edge, code);
        const double sy = feature->GetStartY();
        const double ey = feature->GetEndY();
        switch (feature->GetFeatureType()) {
            case 1:
                Arc(drawn.points, sx, sy, r, 0.0, 360.0);
                break;
            case 2: {
                double x1 = sx, y1 = sy, x2 = ex, y2 = ey;
                // Ordering the ends by x makes the first cap the left one and the second the right
                // one, which suits the -90 to 90 degree range of atan.
                if (ex < sx) {
                    std::swap(x1, x2);
                    std::swap(y1, y2);
                }
                double theta = 0.0;
                // A vertical slot would divide by zero. With y1 above y2 theta is -90, so the
                // first cap runs from 0 to 180 degrees, over the top end.
                if (x1 == x2) {
                    theta = y1 > y2 ? -90.0 : 90.0;
                } else {
                    theta = std::atan((y1 - y2) / (x1 - x2)) / kDegree;
                }
                // For a level slot theta is 0: the left cap runs from 90 to 270 degrees and the
                // right one from 270 to 450. The line loop draws the straight sides between them.
                Arc(drawn.points, x1, y1, r, theta + 90.0, theta + 270.0);
                Arc(drawn.points, x2, y2, r, theta + 270.0, theta + 450.0);
                break;
            }
            case 3: {
                const double left = std::min(sx, ex), right = std::max(sx, ex);
                const double low = std::min(sy, ey), high = std::max(sy, ey);
                drawn.points = {Point(left, high), Point(right, high), Point(right, low),
                                Point(left, low)};
                break;
            }
            default:
                break;
        }
        // A feature of another type has no points and is dropped here.
        if (!drawn.points.empty()) {
            view.arrays.push_back(drawn);
        }
    }
    // 4. The centre marks: a cross and a dashed circle of 18 dashes.
    const uint32_t marks = view.active ? kMarks : kOther;
    view.arrays.push_back({kLineStrip, marks, {Point(0, -3), Point(0, 3)}});
    view.arrays.push_back({kLineStrip, marks, {Point(-3, 0), Point(3, 0)}});
    OpenGLPointArray dash{kLineStrip, marks, {}};
    for (int i = 0; i < 360; ++i) {
        // Odd blocks of ten degrees are drawn: i from 10 to 19 gives one dash from 15 to 24
        // degrees. The last block, 350 to 359, is complete, so no dash is left over after the
        // loop.
        if ((i / 10) % 2 == 1) {
            const double angle = (i + 5) * kDegree;
            dash.points.push_back(Point(9.5 * std::cos(angle), 9.5 * std::sin(angle)));
            if (dash.points.size() == 10) {
                view.arrays.push_back(dash);
                dash.points.clear();
            }
        }
    }
    return view;
}

}  // namespace NLensPanel
