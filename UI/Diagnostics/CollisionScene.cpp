/*
 * Keeps a private copy of the axis position and part states and turns input into changes of that
 * copy or of the view. ReadMachineState and ReadRecordedCollision fill the copy and Key jogs it;
 * Refresh then tests it and writes the caption and axis texts, so those texts stay old until
 * Refresh runs again. Capture takes the same copy through the model and returns plain geometry for
 * one frame. Press, Move and Release form a drag that ends in the rotation and pan, while Wheel,
 * the pan steps and ToggleTicks change the rest of the view without testing the model.
 */
#include "UI/Diagnostics/CollisionScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NCycleMachine.h"

using ozcollide::Vec3f;

namespace {

// The first two tables are indexed by TTickGrid and the third by TStepItem, so their entries must
// stay in the order of those enums.
constexpr float kTickHalfLengths[] = {4.0f, 2.0f, 0.5f};
constexpr int kTickSteps[] = {100, 10, 1};
constexpr float kStepWidths[] = {5.0f, 1.0f, 0.1f};

// Appends the group's own boxes, then recurses into its children, so nested parts end up in one
// flat list. Nothing is cleared here; the caller supplies the frame to add to.
void AddBoxGroup(const ozcollide::NGroupOfBox& group, TCollisionFrame& frame) {
    for (size_t i = 0; i < group.BoxCount(); ++i) {
        for (const TCollisionQuad& face : TCollisionScene::BoxFaces(group.GetWorldBox(i))) {
            frame.boxFaces.push_back(face);
        }
    }
    for (size_t i = 0; i < group.ChildCount(); ++i) {
        AddBoxGroup(*group.GetChild(i), frame);
    }
}

// Copies normals and corner points by value, so the frame holds no reference into the model's
// polygons once the model is placed anew.
void AddPolygonGroup(const ozcollide::NGroupOfPolygon& group, TCollisionFrame& frame) {
    for (size_t p = 0; p < group.PolygonCount(); ++p) {
        const ozcollide::NPolygon& polygon = *group.GetPolygon(p);
        for (size_t t = 0; t < polygon.TriangleCount(); ++t) {
            frame.triangles.push_back(
                {polygon.GetTriangleNormal(t),
                 {polygon.GetTrianglePoint(t, 0), polygon.GetTrianglePoint(t, 1),
                  polygon.GetTrianglePoint(t, 2)}});
        }
    }
    for (size_t g = 0; g < group.GroupCount(); ++g) {
        AddPolygonGroup(*group.GetGroup(g), frame);
    }
}

// Two decimals, so 12.5 on X reads "X: 12.50". A text longer than the buffer is cut by snprintf,
// not overrun.
std::string AxisText(const char* name, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s: %.2f", name, value);
    return text;
}

}  // namespace

// The centre and radius are computed from the clamped mWidth and mHeight, which works because
// those two members are declared before them. For 1016 by 734 the radius is min(714, 996) / 2 =
// 357 pixels.
TCollisionScene::TCollisionScene(int32_t mode, int width, int height)
    : mMode(mode),
      mWidth(std::max(width, 1)),
      mHeight(std::max(height, 1)),
      mRotation(InitialRotation()),
      mCentreX(static_cast<float>(mWidth) * 0.5f),
      mCentreY(static_cast<float>(mHeight) * 0.5f),
      // A drawing area too small for a sphere still turns about a sphere of one pixel.
      mRadius(std::max(std::min(mHeight - 20, mWidth - 20) / 2, 1)) {}

// The angles are radians: -90 and 13 degrees about X (together -77), then -65 about Y and -12
// about Z. Turns about different axes do not commute, so reordering the calls gives another
// starting view.
ozcollide::NMatrix4 TCollisionScene::InitialRotation() {
    ozcollide::NMatrix4 m = ozcollide::NewIdentityMatrix();
    ozcollide::RotateMatrixX(-1.5707964f, m);
    ozcollide::RotateMatrixX(0.22689281f, m);
    ozcollide::RotateMatrixY(-1.134464f, m);
    ozcollide::RotateMatrixZ(-0.20943952f, m);
    return m;
}

void TCollisionScene::NormalizeRotation(ozcollide::NMatrix4& m) {
    for (size_t i : {3u, 7u, 11u, 12u, 13u, 14u}) {
        m[i] = 0.0f;
    }
    m[15] = 1.0f;
    for (size_t first = 0; first < 3; ++first) {
        const float length = std::sqrt(m[first] * m[first] + m[first + 4] * m[first + 4] +
                                       m[first + 8] * m[first + 8]);
        // A zero triple is left alone to avoid dividing by zero. Otherwise a triple such as (3, 0,
        // 4) has length 5 and becomes (0.6, 0, 0.8). Only lengths are corrected, not the angles
        // between the triples.
        if (length != 1.0f && length != 0.0f) {
            m[first] /= length;
            m[first + 4] /= length;
            m[first + 8] /= length;
        }
    }
}

// The corners of each face run counter-clockwise seen from outside the box, so the winding agrees
// with the stated normal. Keep both in step when changing a face.
std::array<TCollisionQuad, 6> TCollisionScene::BoxFaces(const ozcollide::Box& box) {
    const Vec3f lo = box.Low();
    const Vec3f hi = box.High();
    const float x0 = lo.x;
    const float x1 = hi.x;
    const float y0 = lo.y;
    const float y1 = hi.y;
    const float z0 = lo.z;
    const float z1 = hi.z;
    return {{
        {{0, 0, -1}, {{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}}},
        {{0, 0, 1}, {{{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}}}},
        {{-1, 0, 0}, {{{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}}},
        {{1, 0, 0}, {{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}},
        {{0, 1, 0}, {{{x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}}}},
        {{0, -1, 0}, {{{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}}}},
    }};
}

// The longer side is widened by the aspect ratio so that shapes are not stretched: 1016 by 734
// gives about -346 to 346 across and -250 to 250 up. Sizes below 1 count as 1, which keeps the
// division defined.
TCollisionProjection TCollisionScene::Projection(int width, int height) {
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    double a = 1.0;
    double b = 1.0;
    if (w >= h) {
        a = w / h;
    } else {
        b = h / w;
    }
    return {-250.0 * a, 250.0 * a, -250.0 * b, 250.0 * b, -1300.0, 1400.0};
}

std::vector<TCollisionSegment> TCollisionScene::Ticks(TTickGrid grid) {
    const int step = kTickSteps[grid];
    const float h = kTickHalfLengths[grid];
    // Both ends get a tick, hence the + 1: step 100 gives 2000 / 100 + 1 = 21 ticks per axis and
    // 126 segments in all, step 1 gives 2001 and 12006.
    const int count = 2 * static_cast<int>(kAxisLength) / step + 1;
    std::vector<TCollisionSegment> segments;
    segments.reserve(static_cast<size_t>(count) * 6);
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < count; ++i) {
            // Each position is computed from the index instead of being summed up, so no rounding
            // error builds up along the axis. The two segments at each tick form a cross
            // perpendicular to the axis.
            const float t = static_cast<float>(-kAxisLength + i * step);
            switch (axis) {
                case 0:
                    segments.push_back({{t, -h, 0}, {t, h, 0}});
                    segments.push_back({{t, 0, -h}, {t, 0, h}});
                    break;
                case 1:
                    segments.push_back({{-h, t, 0}, {h, t, 0}});
                    segments.push_back({{0, t, -h}, {0, t, h}});
                    break;
                default:
                    segments.push_back({{-h, 0, t}, {h, 0, t}});
                    segments.push_back({{0, -h, t}, {0, h, t}});
                    break;
            }
        }
    }
    return segments;
}

std::string TCollisionScene::ScaleText(float scale) {
    char text[64];
    // Fifteen digits are more than a float holds exactly, so rounding shows: a scale of 0.1f reads
    // "Scale: 0.100000001490116".
    std::snprintf(text, sizeof(text), "Scale: %.15g", static_cast<double>(scale));
    return text;
}

// Without a coordinate system the old position stays, but the part states are still taken.
void TCollisionScene::ReadMachineState(NCycleMachine& machine) {
    if (const NCoordinateSystem* coordinates = machine.GetCoordinateSystem()) {
        mPosition = coordinates->ToCollisionPosition(coordinates->GetAxisPosition());
    }
    mConfig = machine.GetCollisionConfig();
}

// Position and part states come from the same record and are replaced together; without a
// coordinate system both stay as they are.
void TCollisionScene::ReadRecordedCollision(NCycleMachine& machine) {
    if (const NCoordinateSystem* coordinates = machine.GetCoordinateSystem()) {
        coordinates->GetLastCollision(mPosition, mConfig);
    }
}

// The collision data is fetched only after a hit, for the count in the caption. A null model gives
// the "Does not collide" caption, and the axis texts are written in every case.
void TCollisionScene::Refresh(CDS::NCollisionDetection* model) {
    if (model != nullptr && model->Collides(mPosition, mConfig)) {
        const CDS::NCollisionData data = model->GetCollisionData(mPosition, mConfig);
        mCaption = "Collides " + std::to_string(data.Count());
    } else {
        mCaption = "Does not collide";
    }
    // The panel labelled A shows the position's b member, the same one that the 'A' key jogs.
    mAxisTexts = {AxisText("X", mPosition.x), AxisText("Y", mPosition.y),
                  AxisText("Z", mPosition.z), AxisText("A", mPosition.b),
                  AxisText("C", mPosition.c)};
}

TCollisionFrame TCollisionScene::Capture(CDS::NCollisionDetection& model) const {
    TCollisionFrame frame;
    // The callback fills the local frame by reference, so the copying has to be finished when Draw
    // returns.
    model.Draw(mPosition, mConfig, [&frame](const CDS::NCollisionDetection::NPlacedModel& placed) {
        AddBoxGroup(placed.spindle, frame);
        AddPolygonGroup(placed.toolStore, frame);
        AddPolygonGroup(placed.baxis, frame);
    });
    return frame;
}

bool TCollisionScene::MoveToOriginCollides(CDS::NCollisionDetection& model,
                                           CDS::NCollisionPosition& first) const {
    // The argument serves twice: it goes in as the target of the move, reset here to the origin,
    // and comes back as the colliding position. Use it only when the result is true.
    first = CDS::NCollisionPosition();
    return model.MoveCollides(mPosition, first, 10.0, mConfig);
}

// Letters must arrive in upper case: kPadPlus and kPadMinus have the same values as lower-case 'k'
// and 'm'. Ctrl reverses the four axis jogs and nothing else; with step 5, X takes 12 to 17 and
// Ctrl+X takes it to 7. The probe offsets use a pair of keys each and a fixed step of 1. The zoom
// keys return false because scale has no part in the collision test.
bool TCollisionScene::Key(int key, bool ctrl) {
    // The width is a float, so the 0.1 step is not exactly 0.1 as a double and repeated jogs can
    // drift slightly from round values.
    const double step = static_cast<double>(mStepWidth);
    const double sign = ctrl ? -1.0 : 1.0;
    switch (key) {
        case kNoKey:
            return true;
        case 'X':
            mPosition.x += sign * step;
            return true;
        case 'Y':
            mPosition.y += sign * step;
            return true;
        case 'Z':
            mPosition.z += sign * step;
            return true;
        case 'A':
            mPosition.b += sign * step;
            return true;
        case kPadPlus:
            mScale *= 2.0f;
            return false;
        case kPadMinus:
            mScale /= 2.0f;
            return false;
        case 'C':
            mConfig.mLensClampOpen = !mConfig.mLensClampOpen;
            return true;
        case 'T':
            mConfig.mToolStoreOpen = !mConfig.mToolStoreOpen;
            return true;
        case 'E':
            mConfig.mToolStoreExtended = !mConfig.mToolStoreExtended;
            return true;
        case 'P':
            mConfig.mProbeLowered = !mConfig.mProbeLowered;
            return true;
        case 'O':
            mConfig.mProbesOpen = !mConfig.mProbesOpen;
            return true;
        case 'S':
            mConfig.mProbeOffsetX -= 1.0;
            return true;
        case 'D':
            mConfig.mProbeOffsetX += 1.0;
            return true;
        case 'F':
            mConfig.mProbeOffsetY -= 1.0;
            return true;
        case 'G':
            mConfig.mProbeOffsetY += 1.0;
            return true;
        case 'H':
            mConfig.mProbeOffsetZ -= 1.0;
            return true;
        case 'J':
            mConfig.mProbeOffsetZ += 1.0;
            return true;
        default:
            return false;
    }
}

// The change is added, unlike the doubling and halving of the zoom keys: a delta of 120 adds 0.12,
// or 0.6 with Shift.
bool TCollisionScene::Wheel(int delta, bool shift) {
    const float divisor = shift ? 200.0f : 1000.0f;
    if (static_cast<double>(mScale) > 0.05 || delta > 0) {
        mScale += static_cast<float>(delta) / divisor;
    }
    mScaleText = ScaleText(mScale);
    return true;
}

bool TCollisionScene::Press(TButton button, int x, int y) {
    // The point is stored before the button is looked at, so the first Move of a drag measures
    // from the press and does not jump from an older position.
    mLastX = static_cast<float>(x);
    mLastY = static_cast<float>(y);
    switch (button) {
        case kLeftButton:
            mRotating = true;
            return false;
        case kMiddleButton:
            mPanning = true;
            return false;
        default:
            return true;
    }
}

void TCollisionScene::Release(TButton button) {
    if (button == kLeftButton) {
        mRotating = false;
    } else if (button == kMiddleButton) {
        mPanning = false;
    }
}

// Rotating and panning are separate flags, so with both buttons held one movement does both.
void TCollisionScene::Move(int x, int y) {
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    if (fx == mLastX && fy == mLastY) {
        return;
    }
    if (mRotating) {
        mTrackball.GetRotation(static_cast<int>(mLastX), static_cast<int>(mLastY), x, y,
                               static_cast<int>(mCentreX), static_cast<int>(mCentreY), mRadius,
                               mDrag);
        // Each movement multiplies a small turn onto the accumulated rotation. Normalizing
        // straight afterwards stops rounding errors from growing into a visible scaling over a
        // long drag.
        mRotation = ozcollide::MultiplyMatrix(mRotation, mDrag);
        NormalizeRotation(mRotation);
    }
    if (mPanning) {
        // A drag over half the area pans by 100, at any window size. Y is subtracted because mouse
        // coordinates grow downwards while the view's grow upwards.
        mPanX += (fx - mLastX) * 100.0f / (static_cast<float>(mWidth) * 0.5f);
        mPanY -= (fy - mLastY) * 100.0f / (static_cast<float>(mHeight) * 0.5f);
    }
    // The last point is updated even when no drag is active, so each step covers just the distance
    // since the previous event.
    mLastX = fx;
    mLastY = fy;
}

// The step equals a ten-pixel drag in the same direction: at height 734, 1000 / 367 is about 2.72.
// The other three pan steps follow the same rule.
void TCollisionScene::PanUp() {
    mPanY += 1000.0f / (static_cast<float>(mHeight) * 0.5f);
}

void TCollisionScene::PanDown() {
    mPanY -= 1000.0f / (static_cast<float>(mHeight) * 0.5f);
}

void TCollisionScene::PanRight() {
    mPanX += 1000.0f / (static_cast<float>(mWidth) * 0.5f);
}

void TCollisionScene::PanLeft() {
    mPanX -= 1000.0f / (static_cast<float>(mWidth) * 0.5f);
}

void TCollisionScene::ToggleTicks(TTickGrid grid) {
    mTicks[grid] = !mTicks[grid];
    // The list is rebuilt from all checked grids, so its order does not depend on the order of the
    // clicks, and frames can reuse it until the next toggle.
    mTickSegments.clear();
    for (int g = 0; g < kTickGridCount; ++g) {
        if (mTicks[static_cast<size_t>(g)]) {
            const std::vector<TCollisionSegment> ticks = Ticks(static_cast<TTickGrid>(g));
            mTickSegments.insert(mTickSegments.end(), ticks.begin(), ticks.end());
        }
    }
}

void TCollisionScene::ChooseStepWidth(TStepItem item) {
    // Radio items: checking one unchecks the others; a click on the checked one unchecks it
    // but still chooses its width.
    const bool checked = !mStepChecked[item];
    // The item's new state has to be worked out before this clears all marks. After a second click
    // on "1" no item is checked, yet the width stays 1, so mStepWidth and not the marks decides
    // the jog.
    mStepChecked.fill(false);
    mStepChecked[item] = checked;
    mStepWidth = kStepWidths[item];
}
