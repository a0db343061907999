#pragma once
// What the job screen's small lens panel of one eye shows: the shelf and edge outlines, the
// drill features and the centre marks as coloured polylines in millimetres, and the texts of
// the eye's box-data and recut labels. Built from the job alone, so it is checked without a
// window; the screen hands the lines to the eye's OpenGL panel.

#include <QString>
#include <vector>

#include "UI/Items/NOpenGLPanel.h"

class NJob;

struct TLensPanelView {
    std::vector<OpenGLPointArray> arrays;
    // The box-data label: shown only for a valid job; gray for the eye that is not active.
    bool sizeShown = false;
    QString sizeText;
    bool active = false;
    // The recut label's text (empty unless the eye is a recut of a valid job).
    QString recutText;
};

namespace NLensPanel {
inline constexpr uint32_t kShelfActive = 0xFF00FF;
inline constexpr uint32_t kShelfOther = 0x800080;
inline constexpr uint32_t kActive = 0xFF0000;
inline constexpr uint32_t kOther = 0x808080;
inline constexpr uint32_t kSelected = 0x0000FF;
inline constexpr uint32_t kMarks = 0;
inline constexpr int kLineLoop = 2;
inline constexpr int kLineStrip = 3;

// `eye` is 'R' or 'L'; `recut` the translated "** Recut **".
TLensPanelView Build(const NJob& job, char eye, const QString& recut);
// The angle step in degrees of a circle of that radius at the panel's scale.
double CircleStep(double radius);
}  // namespace NLensPanel
