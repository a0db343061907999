#pragma once
// The collision shapes of the parts that meet the B-axis assembly: the spindle head with its
// probing system and the tool it holds (box groups that only translate) and the tool store (a
// polygon group that changes shape when it opens and extends).
//
// Spindle frame, millimetres: the plane z = 0 separates the tool (negative z) from the body.

#include <cstdint>
#include <memory>

#include "src/machine/NCdsPrimitives.h"

namespace ozcollide {

class NCdsProbingSystem : public NGroupOfBox {
public:
    NCdsProbingSystem();

    // Open and Close give the first box its extents for the tips' state.
    void Open();
    void Close();
    bool IsOpen() const { return mOpen; }

private:
    bool mOpen = true;
};

// A tool: its body by kind and its shank, then the sections of its profile stacked upward
// from its bottom.
class NCdsTool : public NGroupOfBox {
public:
    // Kinds 2, 3 and 4 have a square body; every other kind a disc body.
    NCdsTool(int32_t kind, double length, double radius);

    // A disc of the radius and height at the current bottom, which then moves up by the height.
    void AddSection(double radius, double height);
    // Eight boxes whose union approximates a cylinder of the radius from z0 to z0 + height.
    void AddDisc(double z0, double radius, double height);

    int32_t GetKind() const { return mKind; }
    double GetLength() const { return mLength; }

private:
    double mSegments = 8.0;
    double mLength;
    double mBottom;
    int32_t mKind;
};

class NCdsSpindle : public NGroupOfBox {
public:
    NCdsSpindle();

    // Detaches the attached tool and attaches the new one, if any. Tool shapes are shared: the
    // spindle part or the checker that made one and every collision configuration that names
    // it keep it alive, so a shape the spindle forgets on one thread cannot vanish under a
    // query running on another.
    void SetTool(std::shared_ptr<NCdsTool> tool);
    bool HasTool() const { return mTool != nullptr; }
    NCdsTool* GetTool() const { return mTool.get(); }
    NCdsProbingSystem& GetProbingSystem() { return *mProbingSystem; }
    NGroupOfBox& GetBody() { return mBody; }

private:
    std::shared_ptr<NCdsTool> mTool;
    std::unique_ptr<NCdsProbingSystem> mProbingSystem;
    NGroupOfBox mBody;
};

class NCdsToolStore : public NGroupOfPolygon {
public:
    // Built open and extended.
    NCdsToolStore();

    void Open();
    void Close();
    bool IsOpen() const { return mOpen; }
    void Extend();
    void Retract();
    bool IsExtended() const { return mExtended; }

    NPolygon& GetCover() { return mCover; }
    NPolygon& GetDrawer() { return mDrawer; }
    NPolygon& GetHousing() { return mHousing; }

private:
    NPolygon mCover;
    NPolygon mDrawer;
    NPolygon mHousing;
    bool mOpen = true;
    bool mExtended = true;
};

}  // namespace ozcollide
