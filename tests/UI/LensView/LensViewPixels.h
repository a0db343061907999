#pragma once
// Helpers of the lens view's panel tests: colour checks on grabbed pixels, where a view point
// lands in the grab, and the scene's state put back between tests.

#include <QColor>
#include <QPoint>
#include <QString>
#include <cmath>
#include <cstdlib>

#include "src/graphics/view/NGWindowGL.h"
#include "src/utils/core/NClock.h"

namespace lensviewpixels {

// The grey the panels are cleared to.
constexpr int kGreyPanel = 0x00808080;

// Whether each channel lies within tolerance of (r, g, b).
inline bool Near(const QColor& c, int r, int g, int b, int tolerance) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

inline QString Describe(const QColor& c) {
    return QString("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Where a point of the view's scene (as the lists hold it) lands in the grabbed image, whose
// rows run from the top.
inline QPoint ImagePoint(const NGWindowGL& view, double x, double y, double z) {
    const NGPoint3D w = view.ProjectToWindow(x, y, z);
    return QPoint(static_cast<int>(std::floor(w.x)),
                  view.mHeight - 1 - static_cast<int>(std::floor(w.y)));
}

// The scene as a test starts with it: no mesh, job, lens or editor, no history, slice angle 0,
// frame counter 0, the clock at normal speed and slow drawing.
inline void ResetViewState(NGScene& scene) {
    NUtils::NClock::SetSpeed(1.0);
    scene.mEditHooks = nullptr;
    scene.InstallLensMesh(nullptr, NGMatrix::Identity());
    scene.mJob = nullptr;
    scene.mLens = nullptr;
    scene.mSliceAngle = 0.0;
    scene.mSlowDrawing = true;
    scene.mFrameCounter = 0;
    scene.mHistory.Clear();
}

}  // namespace lensviewpixels
