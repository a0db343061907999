/*
 * Builds the collision shapes of the B-axis assembly from boxes, cylinders and prisms and turns
 * them as the axes move. The assembly owns a lens clamp and a lower chuck, each with its own
 * shapes, and adds both to itself next to its own groups. The B-axis type picks the standard or
 * the industrial geometry. SetB on the assembly passes the angle to the clamp and the chuck and
 * then turns the other moving groups. Clamp and chuck remember their last angles, so opening the
 * clamp or turning C can place them again without a new B value.
 */
#include "src/machine/NCdsBaxis.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace ozcollide {

namespace {

// Rebuild relies on this count for the vertex layout of the clamp cylinder, so Cylinder and
// Rebuild must both use it.
constexpr int kSegments = 16;
constexpr double kPi = 3.14159265358979323846;

// (x, z) of a ring vertex at the ring's common y.
struct XZ {
    float x;
    float z;
};

// A prism of two rings of (x, z) pairs at the rings' y values, triangulated.
std::unique_ptr<NPolygon> PrismXZ(float yA, std::initializer_list<XZ> ringA, float yB,
                                  std::initializer_list<XZ> ringB) {
    // Ring A is added completely before ring B, and triangulation comes last because it needs all
    // vertices. The callers give both rings the same number of vertices in matching order.
    auto polygon = std::make_unique<NPolygon>();
    for (const XZ& v : ringA) {
        polygon->AddVertex({v.x, yA, v.z});
    }
    for (const XZ& v : ringB) {
        polygon->AddVertex({v.x, yB, v.z});
    }
    polygon->Triangulate();
    return polygon;
}

// A prism of two rings of full vertices, triangulated.
std::unique_ptr<NPolygon> Prism(std::initializer_list<Vec3f> ringA,
                                std::initializer_list<Vec3f> ringB) {
    auto polygon = std::make_unique<NPolygon>();
    for (const Vec3f& v : ringA) {
        polygon->AddVertex(v);
    }
    for (const Vec3f& v : ringB) {
        polygon->AddVertex(v);
    }
    polygon->Triangulate();
    return polygon;
}

std::unique_ptr<NPolygon> Corner(float x, float y, float z, float sx, float sy, float sz,
                                 float margin = 0.0f) {
    auto box = std::make_unique<NBox>();
    // Sizes may be negative, in which case the box extends from the corner towards lower
    // coordinates.
    box->SetFromCorner(x, y, z, sx, sy, sz, margin);
    return box;
}

std::unique_ptr<NPolygon> Center(double x, double y, double z, double sx, double sy, double sz,
                                 double margin) {
    auto box = std::make_unique<NBox>();
    // The position is the middle of the box: a centre of 207.53 with a size of 85.94 spans 164.56
    // to 250.5, before the margin.
    box->SetFromCenter(x, y, z, sx, sy, sz, margin);
    return box;
}

std::unique_ptr<NPolygon> Cylinder(float x, float y, float z, float height, float baseRadius,
                                   float topRadius, float margin = 0.0f) {
    auto cylinder = std::make_unique<NCylinder>();
    // The z value is the base of the cylinder, which rises by height from there along z.
    cylinder->Build(x, y, z, height, baseRadius, topRadius, kSegments, margin);
    return cylinder;
}

// Keeps the polygon in the owner's list and adds it to the group.
void Put(std::vector<std::unique_ptr<NPolygon>>& owner, NGroupOfPolygon& group,
         std::unique_ptr<NPolygon> polygon) {
    // The raw pointer must be taken before the move empties the unique_ptr. The group only refers
    // to the polygon, so the owner's list has to live as long as the group is used. Growth of that
    // list moves the pointers but not the polygons, so the group's references stay valid.
    group.AddPolygon(polygon.get());
    owner.push_back(std::move(polygon));
}

// Any other type, including an unknown one, gets the standard assembly.
bool IsIndustrialType(int32_t bAxisType) {
    return bAxisType == 1 || bAxisType == 2;
}

// Industrial lens clamp: the cylinder's base height and the height of its rebuilt rings.
constexpr float kClampBaseZ = 53.215f;
// Equals the 25.79 height used in BuildIndustrial plus its 0.25 margin at both ends, so a change
// of either number there has to be repeated here.
constexpr float kClampRebuiltHeight = 26.29f;

}  // namespace

// ---------------------------------------------------------------- lens clamp

NCdsLensClamp::NCdsLensClamp(int32_t variant, int32_t topsideClampType, int32_t bAxisType)
    : mBAxisType(bAxisType),
      mVariant(variant <= 0 ? 1 : variant),
      mTopsideClampType(topsideClampType == 1 ? 1 : 0) {
    // The standard clamp knows only variants 1 and 2, so every other number becomes 1 there; the
    // industrial clamp keeps its positive number. The correction must come before BuildStandard,
    // which reads mVariant.
    if (IsIndustrial()) {
        BuildIndustrial();
    } else {
        mVariant = mVariant == 2 ? 2 : 1;
        BuildStandard();
    }
}

void NCdsLensClamp::BuildStandard() {
    Put(mShapes, *this, Corner(-51.0f, -46.5f, 64.75f, 16.0f, 55.75f, 26.5f));
    // The radius is half of the diameter plus 0.999, which gives 8.9995 for clamp type 1 and
    // 10.4995 otherwise.
    const float r = mTopsideClampType == 1 ? (17.0f + 0.999f) / 2.0f : (20.0f + 0.999f) / 2.0f;
    // The cylinder runs from 38.96 to 64.56 and so ends just below the arm, which starts at 64.75.
    Put(mShapes, *this, Cylinder(0.0f, 0.0f, 38.96f, 25.6f, r, r));
    if (mVariant == 2) {
        Put(mShapes, *this,
            Prism({{6.4f, -8.27f, 64.75f},
                   {6.4f, -8.27f, 72.89f},
                   {5.9f, -8.27f, 74.92f},
                   {4.9f, -8.27f, 77.07f},
                   {3.4f, -8.27f, 79.07f},
                   {1.15f, -8.27f, 80.94f},
                   {-2.35f, -8.27f, 82.42f},
                   {-21.12f, -9.25f, 87.17f},
                   {-35.0f, -9.25f, 90.62f},
                   {-35.0f, -9.25f, 64.75f},
                   {-2.35f, -8.27f, 64.75f},
                   {6.4f, -8.27f, 64.75f}},
                  {{6.4f, 8.27f, 64.75f},
                   {6.4f, 8.27f, 72.86f},
                   {5.9f, 8.27f, 74.92f},
                   {5.9f, 8.27f, 74.92f},
                   {3.4f, 8.27f, 79.07f},
                   {1.15f, 8.27f, 80.94f},
                   {-2.35f, 8.27f, 82.42f},
                   {-21.12f, 9.25f, 87.17f},
                   {-35.0f, 9.25f, 90.62f},
                   {-35.0f, 9.25f, 64.75f},
                   {-2.35f, 8.27f, 64.75f},
                   {6.4f, 8.27f, 64.75f}}));
    } else {
        Put(mShapes, *this,
            Prism({{7.9f, -7.82f, 64.75f},
                   {8.4f, -7.62f, 64.75f},
                   {8.4f, -7.82f, 71.82f},
                   {7.9f, -7.82f, 73.85f},
                   {6.9f, -7.82f, 76.0f},
                   {5.4f, -7.82f, 78.0f},
                   {3.15f, -7.82f, 79.87f},
                   {-21.12f, -9.25f, 87.17f},
                   {-35.0f, -9.25f, 90.62f},
                   {-35.0f, -9.25f, 64.75f},
                   {3.15f, -7.82f, 64.75f},
                   {7.9f, -7.82f, 64.75f}},
                  {{7.9f, 7.82f, 64.75f},
                   {8.4f, 7.62f, 64.75f},
                   {8.4f, 7.82f, 71.82f},
                   {7.9f, 7.82f, 73.85f},
                   {6.9f, 7.82f, 76.0f},
                   {5.4f, 7.82f, 78.0f},
                   {3.15f, 7.82f, 79.87f},
                   {-21.12f, 9.25f, 87.17f},
                   {-35.0f, 9.25f, 90.62f},
                   {-35.0f, 9.25f, 64.75f},
                   {3.15f, 7.82f, 64.75f},
                   {7.9f, 7.82f, 64.75f}}));
    }
}

void NCdsLensClamp::BuildIndustrial() {
    const float r = mTopsideClampType == 1 ? 8.5f : 10.0f;
    // The order of the shapes matters: Rebuild treats the first one as the cylinder and shifts the
    // later ones as they are. The industrial clamp is modelled in its open position, with the
    // cylinder beside the chuck at (-77, -77).
    Put(mShapes, *this, Cylinder(-77.0f, -77.0f, kClampBaseZ, 25.79f, r, r, 0.25f));
    Put(mShapes, *this,
        Prism({{-84.95f, -71.0f, 79.0f},
               {-84.95f, -84.5f, 79.0f},
               {-84.5f, -114.5f, 85.0f},
               {-84.95f, -114.5f, 105.0f},
               {-84.95f, -71.0f, 85.13f}},
              {{-69.05f, -71.0f, 79.0f},
               {-69.05f, -84.5f, 79.0f},
               {-69.05f, -114.5f, 85.0f},
               {-69.05f, -114.5f, 105.0f},
               {-69.05f, -71.0f, 85.13f}}));
    Put(mShapes, *this, Center(-23.25, -124.5, 95.0, 123.45, 20.0, 20.0, 0.25));
    // Saves the vertices as built, so that Rebuild can start from them each time. The cylinder is
    // saved too, although Rebuild computes it anew, because the indexes of mBuilt and mShapes have
    // to match.
    for (const auto& shape : mShapes) {
        std::vector<Vec3f> vertices;
        for (size_t i = 0; i < shape->VertexCount(); ++i) {
            vertices.push_back(shape->GetLocalVertex(i));
        }
        mBuilt.push_back(std::move(vertices));
    }
}

void NCdsLensClamp::Rebuild() {
    // The standard clamp has a fixed height and no saved vertices, so there is nothing to rebuild.
    if (!IsIndustrial() || mShapes.size() < 2) {
        return;
    }
    // q is the lift over the built position. A clamp height of 60 gives 60 - 53.215 = 6.785; an
    // open clamp goes back to the built height whatever the stored height is.
    const float q = mOpen ? 0.0f : static_cast<float>(mClampHeight) - kClampBaseZ;
    // Cylinder: ring A on top, ring B at the base, at their built angles.
    NPolygon& cylinder = *mShapes[0];
    // These radii are separate from the 8.5 and 10.0 in BuildIndustrial, so a new clamp size has
    // to be entered in both places.
    const float radius = mTopsideClampType == 1 ? 8.75f : 10.2f;
    for (int k = 0; k < kSegments; ++k) {
        // Sixteen steps of 22.5 degrees; k = 4 gives 90 degrees, a vertex at x = -77 and y = -77 +
        // radius.
        const double angle = k * 2.0 * kPi / kSegments;
        const float x = -77.0f + radius * static_cast<float>(std::cos(angle));
        const float y = -77.0f + radius * static_cast<float>(std::sin(angle));
        cylinder.SetVertex(static_cast<size_t>(k), {x, y, kClampBaseZ + q + kClampRebuiltHeight});
        // The base ring follows the top ring in the vertex list, so top vertex 3 has its base
        // partner at 19.
        cylinder.SetVertex(static_cast<size_t>(k + kSegments), {x, y, kClampBaseZ + q});
    }
    // Pad and bar: their built vertices raised by q.
    for (size_t p = 1; p < mShapes.size() && p < mBuilt.size(); ++p) {
        for (size_t i = 0; i < mBuilt[p].size(); ++i) {
            // Works on a copy of the saved vertex, so repeated calls do not add up: a lift of
            // 6.785 applied twice still raises the pad by 6.785.
            Vec3f v = mBuilt[p][i];
            v.z += q;
            mShapes[p]->SetVertex(i, v);
        }
    }
}

void NCdsLensClamp::Open() {
    // The flag is set first because both Rebuild and SetB read it. SetB comes last, since the
    // rebuilt vertices still have to be turned to the hinge and B position.
    mOpen = true;
    if (IsIndustrial()) {
        Rebuild();
    }
    SetB(mB);
}

void NCdsLensClamp::Close() {
    mOpen = false;
    if (IsIndustrial()) {
        Rebuild();
    }
    SetB(mB);
}

// Places the clamp from its hinge state and the B angle in degrees. The hinge turn comes first
// because its pivot is given for an untilted assembly; the B tilt is then applied on top.
void NCdsLensClamp::SetB(double b) {
    mB = b;
    double hinge = 0.0;
    Vec3f pivot;
    if (mBAxisType == 0) {
        // The standard clamp is modelled closed, so opening is what swings it by 90 degrees.
        hinge = mOpen ? 90.0 : 0.0;
        pivot = {-20.0f, -50.0f, 0.0f};
    } else {
        // The industrial clamp is modelled open, so closing is the turn. Turning by -90 degrees
        // about (0, -77) brings the cylinder from (-77, -77) to (0, 0), above the chuck.
        hinge = mOpen ? 0.0 : -90.0;
        pivot = {0.0f, -77.0f, 0.0f};
    }
    for (size_t i = 0; i < PolygonCount(); ++i) {
        GetPolygon(i)->Rotate(hinge, pivot, 2, true);
        GetPolygon(i)->Rotate(b, {0.0f, 0.0f, 0.0f}, 1, false);
    }
}

// The standard clamp reports 0.0 even if a height has been stored.
double NCdsLensClamp::GetClampHeight() const {
    return mBAxisType != 0 ? mClampHeight : 0.0;
}

void NCdsLensClamp::SetClampHeight(double height) {
    // The height is stored for every type, but only the industrial clamp moves. While it is open
    // the shapes stay at the built height, and the new value takes effect on Close.
    mClampHeight = height;
    if (IsIndustrial()) {
        Rebuild();
        SetB(mB);
    }
}

// ---------------------------------------------------------------- lower chuck

NCdsLowerChuck::NCdsLowerChuck(int32_t chuckType, int32_t bAxisType)
    : mBAxisType(bAxisType), mChuckType(chuckType) {
    Build();
}

void NCdsLowerChuck::Build() {
    float margin = 0.0f;
    float height = 0.0f;
    float baseZ = 0.0f;
    // Margin, height and base belong together. Type 0 is centred on z = 0, from -38.255 to 38.255,
    // while types 1 and 2 end at z = 0: -38.51 + 38.51 and -55.46 + 55.46.
    switch (mBAxisType) {
        case 0:
            margin = 0.5f;
            height = 76.51f;
            baseZ = -38.255f;
            break;
        case 1:
            margin = 0.25f;
            height = 38.51f;
            baseZ = -38.51f;
            break;
        case 2:
            margin = 0.25f;
            height = 55.46f;
            baseZ = -55.46f;
            break;
        default:
            break;
    }
    switch (mChuckType) {
        case 1: {
            auto flat = std::make_unique<NCylinderFlat>();
            // This shape uses 48 segments instead of the 16 of the other chucks.
            flat->Build(0.0f, 0.0f, baseZ, height, 9.5f, 8.5f, 48, margin);
            Put(mShapes, *this, std::move(flat));
            break;
        }
        case 2:
            Put(mShapes, *this, Cylinder(0.0f, 0.0f, baseZ, height, 8.5f, 8.5f, margin));
            break;
        case 3:
        case 4:
            Put(mShapes, *this, Cylinder(0.0f, 0.0f, baseZ, height, 9.5f, 9.5f, margin));
            break;
        case 5: {
            auto oval = std::make_unique<NCylinderOval>();
            oval->Build(0.0f, 0.0f, baseZ, height, 11.0f, 8.0f, kSegments, margin);
            Put(mShapes, *this, std::move(oval));
            break;
        }
        case 6:
            Put(mShapes, *this, Cylinder(0.0f, 0.0f, baseZ, height, 10.0f, 10.0f, margin));
            break;
        default:
            // An unknown chuck type is stored as 0 and gets the 9.5 radius that types 3 and 4 also
            // use.
            mChuckType = 0;
            Put(mShapes, *this, Cylinder(0.0f, 0.0f, baseZ, height, 9.5f, 9.5f, margin));
            break;
    }
    // The type 1 chuck ends at z = 0, and this disc adds the part from 0 to 5 above it.
    if (mBAxisType == 1) {
        Put(mShapes, *this, Cylinder(0.0f, 0.0f, 0.0f, 5.0f, 10.0f, 10.0f, 0.25f));
    }
}

void NCdsLowerChuck::SetB(double b) {
    mB = b;
    const Vec3f origin;
    for (size_t i = 0; i < PolygonCount(); ++i) {
        // The turn order is fixed: C spins the chuck about its own upright axis, then B tilts the
        // result. Tilting first would make C turn the leaning chuck about the upright axis
        // instead.
        GetPolygon(i)->Rotate(0.0, origin, 2, true);
        GetPolygon(i)->Rotate(mC, origin, 2, false);
        GetPolygon(i)->Rotate(b, origin, 1, false);
    }
}

void NCdsLowerChuck::SetC(double c) {
    mC = c;
    // Runs the whole sequence again with the stored B, because C has to be applied before the
    // tilt.
    SetB(mB);
}

// ---------------------------------------------------------------- B-axis assembly

NCdsBaxis::NCdsBaxis(int32_t lensClampVariant, int32_t topsideClampType, int32_t chuckType,
                     int32_t bAxisType)
    : mBAxisType(bAxisType) {
    if (IsIndustrialType(bAxisType)) {
        BuildIndustrial();
    } else {
        BuildStandard();
    }
    mLensClamp = std::make_unique<NCdsLensClamp>(lensClampVariant, topsideClampType, bAxisType);
    mLowerChuck = std::make_unique<NCdsLowerChuck>(chuckType, bAxisType);
    // The groups are added as plain pointers, so the clamp and chuck must exist before this point
    // and must not be replaced while the assembly uses them.
    AddGroup(mLensClamp.get());
    AddGroup(mLowerChuck.get());
    AddGroup(&mG1);
    AddGroup(&mG2);
    AddGroup(&mG3);
    AddGroup(&mG5);
    AddGroup(&mG4);
}

void NCdsBaxis::BuildStandard() {
    Put(mShapes, mG1, Corner(-95.5f, 162.37f, -55.5f, 151.5f, 88.13f, 111.5f));
    Put(mShapes, mG1,
        PrismXZ(134.5f, {{55.5f, -47.9f}, {55.5f, 47.9f}, {-54.98f, 47.9f}, {-54.98f, -47.9f}},
                162.87f, {{55.5f, -55.5f}, {55.5f, 55.5f}, {-95.5f, 55.5f}, {-95.5f, -55.5f}}));

    Put(mShapes, mG2,
        PrismXZ(94.5f,
                {{50.5f, -187.5f},
                 {50.5f, 10.2f},
                 {20.2f, 40.5f},
                 {-20.2f, 40.5f},
                 {-50.5f, 10.2f},
                 {-50.5f, -187.5f}},
                134.5f,
                {{50.5f, -187.5f},
                 {50.5f, 10.2f},
                 {20.2f, 40.5f},
                 {-20.2f, 40.5f},
                 {-50.5f, 10.2f},
                 {-50.5f, -187.5f}}));
    Put(mShapes, mG2,
        PrismXZ(70.27f, {{50.5f, -187.5f}, {50.5f, -52.94f}, {-50.5f, -52.94f}, {-50.5f, -187.5f}},
                94.5f, {{50.5f, -187.5f}, {50.5f, -31.84f}, {-50.5f, -31.84f}, {-50.5f, -187.5f}}));
    Put(mShapes, mG2,
        PrismXZ(54.92f, {{50.5f, -187.5f}, {50.5f, -58.0f}, {-50.5f, -58.0f}, {-50.5f, -187.5f}},
                70.27f,
                {{50.5f, -187.5f}, {50.5f, -52.94f}, {-50.5f, -52.94f}, {-50.5f, -187.5f}}));

    // With its negative sizes this box runs in z from -49.5 down to -177.5, and in y up to 54.92,
    // where the lowest prism of mG2 begins.
    Put(mShapes, mG3, Corner(55.5f, -46.5f, -49.5f, -111.0f, 101.42f, -128.0f));
    // These three cylinders stack up along z: the lowest runs from -49.5 to -34.75, the next from
    // -35 to -20.75 and the last from -20.75 to -12.95.
    Put(mShapes, mG3, Cylinder(0.0f, 0.0f, -20.75f, 7.8f, 26.2f, 12.69f));
    Put(mShapes, mG3, Cylinder(0.0f, 0.0f, -35.0f, 14.25f, 45.5f, 34.76f));
    Put(mShapes, mG3, Cylinder(0.0f, 0.0f, -49.5f, 14.75f, 45.5f, 45.5f));

    Put(mShapes, mG4, Corner(45.5f, -118.0f, 98.6f, -96.5f, 71.5f, -264.85f));
    Put(mShapes, mG4, Corner(45.5f, -105.5f, -70.5f, 5.0f, 57.0f, 33.0f));
}

void NCdsBaxis::BuildIndustrial() {
    Put(mShapes, mG1, Center(-19.5, 207.53, 0.0, 154.0, 85.94, 110.0, 0.25));
    Put(mShapes, mG1,
        PrismXZ(135.5f, {{57.5f, -46.98f}, {57.5f, 46.96f}, {-55.0f, 46.96f}, {-55.0f, -46.96f}},
                164.56f, {{57.5f, -55.0f}, {57.5f, 55.0f}, {-96.5f, 55.0f}, {-96.5f, -55.5f}}));
    Put(mShapes, mG1,
        Prism({{50.0f, 95.0f, -177.0f},
               {50.0f, 95.0f, 10.0f},
               {20.0f, 95.0f, 40.0f},
               {-20.0f, 95.0f, 40.0f},
               {-50.0f, 95.5f, 10.0f},
               {-50.0f, 95.5f, -177.0f}},
              {{50.0f, 135.5f, -177.0f},
               {50.0f, 135.5f, 10.0f},
               {20.0f, 135.5f, 40.0f},
               {-20.0f, 135.5f, 40.0f},
               {-50.0f, 135.5f, 10.0f},
               {-50.0f, 135.5f, -177.0f}}));

    Put(mShapes, mG2,
        PrismXZ(70.27f, {{50.5f, -177.0f}, {50.0f, -53.64f}, {-50.0f, -53.64f}, {-50.0f, -177.0f}},
                95.0f, {{50.0f, -177.0f}, {50.0f, -29.54f}, {-50.0f, -29.54f}, {-50.0f, -177.0f}}));
    Put(mShapes, mG2,
        PrismXZ(57.2f, {{50.0f, -177.0f}, {50.0f, -58.5f}, {-50.0f, -58.5f}, {-50.0f, -177.0f}},
                70.27f,
                {{50.0f, -177.0f}, {50.0f, -53.64f}, {-50.0f, -53.64f}, {-50.0f, -177.0f}}));

    // In y the box spans -47 to 57.2 and meets the mG2 prism there; its top at z = -58.5 lies
    // under the mG5 cylinders. Moving one of these parts opens a gap unless its neighbours follow.
    Put(mShapes, mG3, Center(0.0, 5.1, -117.75, 100.0, 104.2, 118.5, 0.25));
    Put(mShapes, mG4, Center(0.0, -82.0, -53.0, 90.0, 67.0, 228.0, 0.25));
    Put(mShapes, mG5, Cylinder(0.0f, 0.0f, -51.2f, 12.5f, 49.84f, 32.735f, 0.25f));
    Put(mShapes, mG5, Cylinder(0.0f, 0.0f, -58.495f, 7.29f, 55.0f, 50.83f, 0.25f));
}

void NCdsBaxis::SetB(double b) {
    // Clamp and chuck get the angle through their own SetB because they combine it with the hinge
    // and C turns; a plain group turn would leave those out. mG1 is not turned and stays where it
    // was built. mG5 is empty in the standard assembly.
    mLensClamp->SetB(b);
    mLowerChuck->SetB(b);
    const Vec3f origin;
    mG2.Rotate(b, origin, 1, true);
    mG3.Rotate(b, origin, 1, true);
    mG5.Rotate(b, origin, 1, true);
    mG4.Rotate(b, origin, 1, true);
}

}  // namespace ozcollide
