/*
 * Builds the collision shapes of spindle, probing system, tool and tool store from literal
 * dimensions and switches the parts that have two states. Body, probes and tool hang as child
 * groups under one spindle group, so a single SetPosition moves them together. The tool store
 * consists of three eight-vertex polygons. Changes of state only overwrite boxes and vertices that
 * the constructors have already added.
 */
#include "src/machine/NCdsSpindle.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace ozcollide {

namespace {

struct Ring {
    Vec3f v[4];
};

// The eight vertices of one tool-store polygon form: ring A, then ring B.
struct Form {
    Ring a;
    Ring b;
};

// Vertex i of ring B must stand opposite vertex i of ring A. All three forms share the plane y =
// 137.89: the open cover reaches down to 77.02, the extended drawer to 91.64, and the housing up
// to 250.5.
const Form kCoverOpen = {{{{69.5f, 137.89f, -75.7f},
                           {69.5f, 137.89f, -62.54f},
                           {336.5f, 137.89f, -62.54f},
                           {336.5f, 137.89f, -75.7f}}},
                         {{{69.5f, 77.02f, -66.06f},
                           {69.5f, 77.02f, -52.9f},
                           {336.5f, 77.02f, -52.9f},
                           {336.5f, 77.02f, -66.06f}}}};
const Form kDrawerExtended = {{{{69.5f, 137.89f, -38.78f},
                                {69.5f, 137.89f, 92.95f},
                                {336.5f, 137.89f, 92.95f},
                                {336.5f, 137.89f, -38.78f}}},
                              {{{69.5f, 91.64f, -38.78f},
                                {69.5f, 91.64f, 92.95f},
                                {336.5f, 91.64f, 92.95f},
                                {336.5f, 91.64f, -38.78f}}}};
const Form kHousing = {{{{336.5f, 137.89f, -75.7f},
                         {336.5f, 137.89f, 112.05f},
                         {69.5f, 137.89f, 112.05f},
                         {69.5f, 137.89f, -75.7f}}},
                       {{{336.5f, 250.5f, -93.54f},
                         {336.5f, 250.5f, 129.88f},
                         {69.5f, 250.5f, 129.88f},
                         {69.5f, 250.5f, -93.54f}}}};

void BuildForm(NPolygon& polygon, const Form& form) {
    for (const Vec3f& v : form.a.v) {
        polygon.AddVertex(v);
    }
    for (const Vec3f& v : form.b.v) {
        polygon.AddVertex(v);
    }
    polygon.Triangulate();
}

// The triangles hold indices into the same two rings of four, so they stay valid without another
// Triangulate. BuildForm must have run before, since SetVertex ignores an index outside the lists.
void SetForm(NPolygon& polygon, const Form& form) {
    for (size_t i = 0; i < 4; ++i) {
        polygon.SetVertex(i, form.a.v[i]);
        polygon.SetVertex(i + 4, form.b.v[i]);
    }
}

}  // namespace

NCdsProbingSystem::NCdsProbingSystem() {
    AddBoxFromSize(19.404, 15.18, 0.0, 38.352, 41.9, 111.82, 0.0);
    AddBoxFromSize(56.66, 52.85, 14.56, 66.8, 50.0, 142.12, 0.0);
    AddBoxFromSize(63.13, 109.69, 14.56, 35.5, 43.68, 152.12, 0.0);
}

void NCdsProbingSystem::Open() {
    mOpen = true;
    SetBoxExtent(0, {18.426f, 20.95f, 55.91f});
}

void NCdsProbingSystem::Close() {
    mOpen = false;
    // Index 0 is the first box added in the constructor. Its centre stays, so a z half extent of
    // 32.1 instead of 55.91 draws both ends in by 23.81.
    SetBoxExtent(0, {18.426f, 20.95f, 32.1f});
}

// The body spans the whole length below z = 0, for example -80 to 0 for a length of 80, and the
// shank overlaps its upper end. AddSection starts from the lower end, here -80.
NCdsTool::NCdsTool(int32_t kind, double length, double radius)
    : mLength(length), mBottom(-length), mKind(kind) {
    if (kind == 2 || kind == 3 || kind == 4) {
        const auto r = static_cast<float>(std::fabs(radius));
        AddBox({0.0f, 0.0f, static_cast<float>(-length / 2.0)},
               {r, r, static_cast<float>(length / 2.0)});
        AddBox({0.0f, 0.0f, -15.0f}, {11.0f, 11.0f, 15.0f});
    } else {
        AddDisc(-length, radius, length);
        AddDisc(-31.0, 11.0, 31.0);
    }
}

void NCdsTool::AddSection(double radius, double height) {
    AddDisc(mBottom, radius, height);
    mBottom += height;
}

void NCdsTool::AddDisc(double z0, double radius, double height) {
    // The angle runs from 0 to 78.75 degrees in steps of 11.25. The corners of each box lie on the
    // circle, so the union stays inside it: radius 10 gives half extents of 10 by 0 first and 7.07
    // by 7.07 at 45 degrees.
    const double step = (std::numbers::pi / 2.0) / mSegments;
    for (double theta = 0.0; theta < std::numbers::pi / 2.0; theta += step) {
        AddBox({0.0f, 0.0f, static_cast<float>(z0 + height / 2.0)},
               {static_cast<float>(radius * std::cos(theta)),
                static_cast<float>(radius * std::sin(theta)), static_cast<float>(height / 2.0)});
    }
}

NCdsSpindle::NCdsSpindle() : mProbingSystem(std::make_unique<NCdsProbingSystem>()) {
    mBody.AddBoxFromSize(0.0, 0.0, 93.125, 60.5, 60.5, 110.75, 0.0);
    mBody.AddBoxFromSize(0.0, 14.0, 208.55, 60.5, 88.5, 120.1, 0.0);
    mBody.AddBoxFromSize(0.0, 0.0, 20.0, 50.0, 50.0, 40.0, 0.0);
    AddChild(mProbingSystem.get());
    AddChild(&mBody);
}

void NCdsSpindle::SetTool(std::shared_ptr<NCdsTool> tool) {
    if (tool == mTool) {
        return;
    }
    if (mTool != nullptr) {
        // The child list holds a plain pointer, so the old shape must leave it before mTool gives
        // up what may be the last reference.
        RemoveChild(mTool.get());
    }
    mTool = std::move(tool);
    if (mTool != nullptr) {
        // The new shape is not moved here; it takes the spindle's place at the next SetPosition.
        AddChild(mTool.get());
    }
}

NCdsToolStore::NCdsToolStore() {
    BuildForm(mCover, kCoverOpen);
    BuildForm(mDrawer, kDrawerExtended);
    BuildForm(mHousing, kHousing);
    AddPolygon(&mCover);
    AddPolygon(&mDrawer);
    AddPolygon(&mHousing);
}

void NCdsToolStore::Open() {
    mOpen = true;
    SetForm(mCover, kCoverOpen);
}

void NCdsToolStore::Close() {
    mOpen = false;
    // A closed cover coincides with the housing and so adds no volume of its own; Retract does the
    // same with the drawer.
    SetForm(mCover, kHousing);
}

void NCdsToolStore::Extend() {
    mExtended = true;
    SetForm(mDrawer, kDrawerExtended);
}

void NCdsToolStore::Retract() {
    mExtended = false;
    SetForm(mDrawer, kHousing);
}

}  // namespace ozcollide
