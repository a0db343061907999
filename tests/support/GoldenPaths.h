#pragma once
// Finished tool paths as text for the golden files of the chain tests: the point count and total
// time, then every stride-th point and the last with fixed precision.

#include <cstddef>
#include <string>
#include <vector>

#include "src/pathpoints/NToolPathPoint.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/utils/core/NFormat.h"

namespace testsupport {

// withY adds the Y axis and the base Y (the drilling paths are Cartesian).
inline std::string DescribePath(const std::vector<NToolPathPoint>& points, size_t stride,
                                bool withY = false) {
    const NPhaseToolPath path(points, 1, 0.0, false, false, true, false, "Golden", 0, 0.0, 1, 0);
    std::string text =
        NUtils::FormatC("points,%zu,total time,%.4f\n", points.size(), path.GetTotalTime());
    text += withY ? "index,X,Y,Z,B,C,base X,base Y,segment time,X velocity,Z velocity,C velocity,"
                    "X rotation,feed\n"
                  : "index,X,Z,B,C,base X,segment time,X velocity,Z velocity,C velocity,"
                    "X rotation,feed\n";
    for (size_t i = 0; i < points.size(); ++i) {
        if (i % stride != 0 && i + 1 != points.size()) {
            continue;
        }
        const NToolPathPoint& p = points[i];
        if (withY) {
            text += NUtils::FormatC(
                "%zu,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.6f,%.4f,%.4f,%.4f,%.4f,%.4f\n", i,
                p.GetX(), p.GetY(), p.GetZ(), p.GetB(), p.GetC(), p.GetBaseX(), p.GetBaseY(),
                p.GetSegmentTime(), p.GetXVelocity(), p.GetZVelocity(), p.GetCVelocity(),
                p.GetXRotation(), p.GetFeedRate());
        } else {
            text += NUtils::FormatC("%zu,%.4f,%.4f,%.4f,%.4f,%.4f,%.6f,%.4f,%.4f,%.4f,%.4f,%.4f\n",
                                    i, p.GetX(), p.GetZ(), p.GetB(), p.GetC(), p.GetBaseX(),
                                    p.GetSegmentTime(), p.GetXVelocity(), p.GetZVelocity(),
                                    p.GetCVelocity(), p.GetXRotation(), p.GetFeedRate());
        }
    }
    return text;
}

}  // namespace testsupport
