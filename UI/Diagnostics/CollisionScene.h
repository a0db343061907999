#pragma once
// What the collision display shows and how the technician turns it, without a GL context: the
// display's own copy of the five-axis position and of the part states, the view (rotation,
// scale, pan), the jogs of the keys and buttons, the wheel, the mouse's trackball and pan, the
// tick grids and step widths of the popup menu, the caption and status texts, and the copy of
// the placed collision model that a frame draws.
//
// Nothing here moves the machine or changes a machine setting: every jog changes the display's
// own copy, and the collision test runs on that copy. The model is placed and copied under its
// own lock (`CDS::NCollisionDetection::Draw`), so the machine's checked moves on other threads
// neither move nor rebuild a part while it is read; the frame is drawn from the copy.
//
// GUI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/machine/NCdsViewMath.h"
#include "src/machine/NCollisionDetection.h"

class NCycleMachine;

// One face of a box, its corners in drawing order.
struct TCollisionQuad {
    ozcollide::Vec3f normal;
    std::array<ozcollide::Vec3f, 4> corners;
};

struct TCollisionTriangle {
    ozcollide::Vec3f normal;
    std::array<ozcollide::Vec3f, 3> corners;
};

// The placed model as one frame draws it: the faces of the spindle group's boxes (spindle body,
// probing system, tool) and the triangles of the tool store, then of the B-axis assembly.
struct TCollisionFrame {
    std::vector<TCollisionQuad> boxFaces;
    std::vector<TCollisionTriangle> triangles;
};

struct TCollisionSegment {
    ozcollide::Vec3f from;
    ozcollide::Vec3f to;
};

// The orthographic projection of the view.
struct TCollisionProjection {
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    double nearPlane = 0.0;
    double farPlane = 0.0;
};

class TCollisionScene {
public:
    enum TMode : int32_t { kMachineDisplay = 0, kCollisionDisplay = 1 };
    // The items of "Coord. axes": tick steps 100, 10 and 1.
    enum TTickGrid { kTicks100, kTicks10, kTicks1, kTickGridCount };
    // The items of "Axes move step width": 5, 1 and 0.1.
    enum TStepItem { kStep5, kStep1, kStep01, kStepItemCount };
    // Keys besides the letters (which are their upper-case characters).
    static constexpr int kNoKey = 0;
    static constexpr int kPadPlus = 0x6B;
    static constexpr int kPadMinus = 0x6D;
    enum TButton { kLeftButton, kMiddleButton, kRightButton };

    static constexpr double kAxisLength = 1000.0;

    // The view of a drawing area of the size; the trackball is centred on it.
    TCollisionScene(int32_t mode, int width, int height);

    // The view rotation the display starts with.
    static ozcollide::NMatrix4 InitialRotation();
    // Clears the translation and the projection row, then scales each of the three rotation
    // triples (0, 4, 8), (1, 5, 9), (2, 6, 10) to length 1 (unless its length is 1 or 0).
    static void NormalizeRotation(ozcollide::NMatrix4& m);
    // The six faces of the box: z-, z+, x-, x+, y+, y-.
    static std::array<TCollisionQuad, 6> BoxFaces(const ozcollide::Box& box);
    // The projection of a drawing area: 500 units across its shorter side.
    static TCollisionProjection Projection(int width, int height);
    // The tick segments of one grid: two per tick and axis, from -1000 to +1000.
    static std::vector<TCollisionSegment> Ticks(TTickGrid grid);
    // "Scale: " and the single-precision scale with up to 15 significant digits.
    static std::string ScaleText(float scale);

    // The machine's current axis positions and part states become the display's.
    void ReadMachineState(NCycleMachine& machine);
    // The collision the coordinate system recorded last (zeros and defaults before any).
    void ReadRecordedCollision(NCycleMachine& machine);
    // Tests the display's position and part states: the caption and the five axis texts.
    void Refresh(CDS::NCollisionDetection* model);
    // Places the model for the display's position and part states and copies it, under the
    // model's lock.
    TCollisionFrame Capture(CDS::NCollisionDetection& model) const;
    // The straight move from the display's position to the origin, scanned in steps of 10 with
    // the display's part states; changes nothing of the display. True when it collides, with
    // the first colliding position.
    bool MoveToOriginCollides(CDS::NCollisionDetection& model,
                              CDS::NCollisionPosition& first) const;

    // A key with or without Ctrl; true when the display is to be tested again (Refresh).
    bool Key(int key, bool ctrl);
    // The wheel (or a zoom button) by the delta; true when the scale text changed.
    bool Wheel(int delta, bool shift);
    // A mouse press; true for the right button (the popup menu opens).
    bool Press(TButton button, int x, int y);
    void Release(TButton button);
    void Move(int x, int y);
    // The "Move" buttons: the view by 1000 / half the drawing area's height or width.
    void PanUp();
    void PanDown();
    void PanRight();
    void PanLeft();
    void ToggleTicks(TTickGrid grid);
    void ChooseStepWidth(TStepItem item);

    int32_t GetMode() const { return mMode; }
    const CDS::NCollisionPosition& GetPosition() const { return mPosition; }
    CDS::NCollisionPosition& Position() { return mPosition; }
    const CDS::NCollisionConfig& GetConfig() const { return mConfig; }
    CDS::NCollisionConfig& Config() { return mConfig; }
    float GetStepWidth() const { return mStepWidth; }
    float GetScale() const { return mScale; }
    float GetPanX() const { return mPanX; }
    float GetPanY() const { return mPanY; }
    const ozcollide::NMatrix4& GetRotation() const { return mRotation; }
    ozcollide::NMatrix4& Rotation() { return mRotation; }
    bool IsTicks(TTickGrid grid) const { return mTicks[grid]; }
    bool IsStepChecked(TStepItem item) const { return mStepChecked[item]; }
    // The segments of every checked grid, in the order 100, 10, 1.
    const std::vector<TCollisionSegment>& GetTickSegments() const { return mTickSegments; }
    bool IsRotating() const { return mRotating; }
    bool IsPanning() const { return mPanning; }
    const std::string& GetCaption() const { return mCaption; }
    // The texts of the status panels "X:" to "C:".
    const std::array<std::string, 5>& GetAxisTexts() const { return mAxisTexts; }
    const std::string& GetScaleText() const { return mScaleText; }

private:
    int32_t mMode;
    int mWidth;
    int mHeight;
    CDS::NCollisionPosition mPosition;
    CDS::NCollisionConfig mConfig;
    float mStepWidth = 5.0f;
    float mScale = 1.0f;
    float mPanX = 0.0f;
    float mPanY = 0.0f;
    ozcollide::NMatrix4 mRotation;
    ozcollide::NMatrix4 mDrag{};
    ozcollide::NVirtualSphere mTrackball;
    float mCentreX;
    float mCentreY;
    int mRadius;
    float mLastX = 0.0f;
    float mLastY = 0.0f;
    bool mRotating = false;
    bool mPanning = false;
    std::array<bool, kTickGridCount> mTicks{};
    std::array<bool, kStepItemCount> mStepChecked{true, false, false};
    std::vector<TCollisionSegment> mTickSegments;
    std::string mCaption;
    std::array<std::string, 5> mAxisTexts{"X:", "Y:", "Z:", "A:", "C:"};
    std::string mScaleText = "Scale:";
};
