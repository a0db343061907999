/*
 * Handles an NGMesh's copying, clearing and defaults, fits the boxes of its view slots, and turns
 * the kind bits of its vertices into material numbers. A kind is a bit mask; a material is an
 * index from 0 to 16 into the names and the two shared palettes, so every table here has to agree
 * on that numbering. For a face, FaceKind merges the corner kinds, DominantKind picks one bit and
 * MaterialOf looks it up in a priority table. GetSlotScale reads the size stored by the last
 * FitSlot of that slot, so refit after the geometry changes.
 */
#include "src/graphics/NGMesh.h"

#include <cmath>
#include <filesystem>

#include "src/job/NEdge.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"
#include "src/utils/geometry/NListOfPoint.h"

// Indexed by material number. Error names sit 9 above their plain ones for 0 to 4 and 7 above for
// 7 and 8, so 1 pairs with 10 and 8 with 15. Reordering the names means renumbering the palette,
// the kind tables and MaterialToKind too.
const char* const NGMesh::kMaterialNames[NGMesh::kMaterialCount] = {
    "Rimless",         "Bevel",         "Groove",      "Shelf",           "DrillHole",
    "Tools",           "BevelGroove",   "BackLens",    "FrontLens",       "Error_Rimless",
    "Error_Bevel",     "Error_Groove",  "Error_Shelf", "Error_DrillHole", "Error_BackLens",
    "Error_FrontLens", "Error_Flashing"};

std::vector<NGColor> NGMesh::OpaqueColors;
std::vector<NGColor> NGMesh::TranslucentColors;

namespace {

// One material's two colours: r, g, b for the opaque palette, whose alpha is the fixed 0.95 set in
// Reset, and tr, tg, tb, ta for the translucent one with its own alpha.
struct PaletteEntry {
    int material;
    double r, g, b;
    double tr, tg, tb, ta;
};

// In the order the palettes are filled.
constexpr PaletteEntry kPalette[] = {
    {7, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4, 0.1},   {8, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.1},
    {0, 0.3, 0.5, 1.0, 0.3, 0.5, 1.0, 0.2},   {1, 0.0, 0.8, 0.0, 0.0, 1.0, 0.0, 0.2},
    {2, 0.8, 0.0, 0.8, 1.0, 0.0, 1.0, 0.2},   {3, 0.0, 0.75, 0.75, 0.0, 1.0, 1.0, 0.2},
    {4, 0.75, 0.75, 0.0, 1.0, 1.0, 0.0, 0.2}, {5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.05},
    {6, 0.3, 0.3, 0.3, 0.4, 0.4, 0.4, 0.2},   {14, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.2},
    {15, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.2},  {9, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.2},
    {10, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.2},  {11, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.2},
    {12, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.2},  {13, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.2},
    {16, 0.2, 0.0, 0.0, 0.1, 0.0, 0.0, 0.2},
};

}  // namespace

std::string NGDebugPath(const std::string& name) {
    return (std::filesystem::path("temp") / name).string();
}

void NGCreateFolderOf(const std::string& path) {
    // A bare file name has an empty parent path, so there is no folder to make.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        // With an error code passed in, a file system failure lands in ec instead of being thrown.
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
    }
}

NGMesh::NGMesh() {
    Reset();
}

// The options go through the initialiser because CopyFrom leaves them out. The copy's tag becomes
// 0, whereas an assignment carries the source's tag over.
NGMesh::NGMesh(const NGMesh& other) : mOptions(other.mOptions) {
    CopyFrom(other);
    mTag = 0;
}

NGMesh& NGMesh::operator=(const NGMesh& other) {
    if (this != &other) {
        CopyFrom(other);
    }
    return *this;
}

NGMesh::~NGMesh() {
    Clear();
}

// Copies member by member, so a new data member has to be added here or copies will silently lack
// it. mOptions is left out on purpose: assignment relies on that to keep the target's own options.
void NGMesh::CopyFrom(const NGMesh& o) {
    mWithShelf = o.mWithShelf;
    mUsesErrorMaterials = o.mUsesErrorMaterials;
    mTag = o.mTag;
    mSkeleton = o.mSkeleton;
    mParamCount = o.mParamCount;
    mPointSize = o.mPointSize;
    mPointSizeExponent = o.mPointSizeExponent;
    mMatrix = o.mMatrix;
    mBlockStart = o.mBlockStart;
    mBlockLength = o.mBlockLength;
    mGridColumns = o.mGridColumns;
    mGridColumnLength = o.mGridColumnLength;
    mFrontFaceLength = o.mFrontFaceLength;
    mBackFaceLength = o.mBackFaceLength;
    mEdgeFaceLength = o.mEdgeFaceLength;
    mProfileLength = o.mProfileLength;
    mFaces = o.mFaces;
    mVertices = o.mVertices;
    mContours = o.mContours;
    mBytes = o.mBytes;
    mRestVertices = o.mRestVertices;
    mFaceKinds = o.mFaceKinds;
    mEdges = o.mEdges;
    mFaceNormals = o.mFaceNormals;
    mNormals = o.mNormals;
    mToolKeyframes = o.mToolKeyframes;
    mSlotSize = o.mSlotSize;
    mSlotMin = o.mSlotMin;
    mSlotMax = o.mSlotMax;
    mFrontVertexCount = o.mFrontVertexCount;
    mBackVertexCount = o.mBackVertexCount;
    mRingCount = o.mRingCount;
    mRingSize = o.mRingSize;
    mHasShelfCut = o.mHasShelfCut;
    mHasBlinkingColors = o.mHasBlinkingColors;
    mPolylines = o.mPolylines;
    mPolylineRingSize = o.mPolylineRingSize;
    mGuidePoints = o.mGuidePoints;
}

// Sets the scalars, matrix and slots to their defaults but does not empty the geometry lists;
// Clear does that first and then calls this.
void NGMesh::Reset() {
    mMatrix = NGMatrix::Identity();
    mWithShelf = false;
    mUsesErrorMaterials = false;
    mPointSize = 4.0;
    mPointSizeExponent = 0.75;
    mBlockStart = mBlockLength = mGridColumns = mGridColumnLength = 0;
    mFrontFaceLength = mBackFaceLength = mEdgeFaceLength = 0;
    mTag = -1;
    mParamCount = 8;
    for (size_t s = 0; s < 5; ++s) {
        // The default box runs from -1 to 1 on each axis, hence the size of 2.
        mSlotSize[s] = NGPoint3D(2.0);
        mSlotMin[s] = NGPoint3D(-1.0);
        mSlotMax[s] = NGPoint3D(1.0);
    }
    mFrontVertexCount = mBackVertexCount = mRingCount = mRingSize = 0;
    mHasShelfCut = false;
    mHasBlinkingColors = false;
    mPolylineRingSize = 0;
    // Each palette is tested separately and filled only while empty, so colours changed later
    // survive the next Reset. The black fill gives the vector its full length before entries are
    // written by index.
    if (OpaqueColors.empty()) {
        OpaqueColors.assign(kMaterialCount, NGColor(0.0, 0.0, 0.0, 1.0));
        for (const PaletteEntry& e : kPalette) {
            OpaqueColors[static_cast<size_t>(e.material)] = NGColor(e.r, e.g, e.b, 0.95);
        }
    }
    if (TranslucentColors.empty()) {
        TranslucentColors.assign(kMaterialCount, NGColor(0.0, 0.0, 0.0, 1.0));
        for (const PaletteEntry& e : kPalette) {
            TranslucentColors[static_cast<size_t>(e.material)] = NGColor(e.tr, e.tg, e.tb, e.ta);
        }
    }
}

void NGMesh::Clear() {
    mSkeleton.Clear();
    mFaces.clear();
    mVertices.clear();
    mBytes.clear();
    mRestVertices.clear();
    mFaceKinds.clear();
    mFaceNormals.clear();
    mNormals.clear();
    mEdges.clear();
    mToolKeyframes.clear();
    for (auto& c : mContours) {
        c.clear();
    }
    mContours.clear();
    mPolylines.clear();
    mGuidePoints.clear();
    Reset();
}

// ---- View slots ----

void NGMesh::FitSlot(int slot, bool allVertices, double margin, const NLens* lens) {
    // The bounds start inverted, so the first point replaces both. Slot 3 is fitted to the lens
    // outline and shelf, slot 4 to a fixed box, slot 1 to the rest vertices and the others to the
    // current vertices.
    NGPoint3D lower(3.4e38);
    NGPoint3D upper(-3.4e38);
    const auto extend = [&](const NGPoint3D& p) {
        lower.MinWith(p);
        upper.MaxWith(p);
    };
    bool widen = true;
    if (slot == 3 || slot == 4) {
        const NLens* l = slot == 3 ? lens : nullptr;
        if (l != nullptr) {
            const NEdge* shapes[2] = {l->GetEdge(), l->GetShelf()};
            for (const NEdge* e : shapes) {
                if (e == nullptr || e->GetShape() == nullptr) {
                    continue;
                }
                const NListOfPoint2D& s = *e->GetShape();
                for (uint32_t i = 0; i < s.GetCount(); ++i) {
                    extend(NGPoint3D::FromPolar(*s.GetPoint(i)));
                }
            }
        }
        // An untouched lower bound means no shape point was found, as with slot 4 or a slot 3
        // without a lens; x and y then run from -40 to 40.
        if (lower.x == 3.4e38) {
            lower = NGPoint3D(-40.0);
            upper = NGPoint3D(40.0);
        }
        // The outlines are flat, so z gets a fixed range whatever the shapes held.
        lower.z = -10.0;
        upper.z = 10.0;
    } else {
        const std::vector<NGPoint3D>& v = slot == 1 ? mRestVertices : mVertices;
        if (allVertices) {
            for (const NGPoint3D& p : v) {
                extend(p);
            }
        } else {
            // Without allVertices, just the vertices that faces use count, so stray ones do not
            // enlarge the box. Each step skips the count and its indices: a count of 3 at position
            // 0 leads to position 4.
            size_t pos = 0;
            while (pos < mFaces.size()) {
                const int n = mFaces[pos];
                if (n < 0) {
                    // A negative count ends the list, and the tool positions and the tiny widening
                    // below are then left out as well.
                    widen = false;
                    break;
                }
                for (int k = 1; k <= n && pos + static_cast<size_t>(k) < mFaces.size(); ++k) {
                    const int idx = mFaces[pos + static_cast<size_t>(k)];
                    if (idx >= 0 && static_cast<size_t>(idx) < v.size()) {
                        extend(v[static_cast<size_t>(idx)]);
                    }
                }
                pos += static_cast<size_t>(n) + 1;
            }
        }
        if (widen) {
            for (const NGToolKeyframe& k : mToolKeyframes) {
                extend(NGPoint3D(k.mPosition[0], k.mPosition[1], k.mPosition[2]));
            }
        }
    }
    if (widen) {
        // Keeps a flat mesh from having zero extent: with all z at 0 and no margin, the z size
        // becomes 0.00002.
        lower -= NGPoint3D(0.00001);
        upper += NGPoint3D(0.00001);
    }
    lower -= NGPoint3D(margin);
    upper += NGPoint3D(margin);
    const size_t s = static_cast<size_t>(slot);
    mSlotMin[s] = lower;
    mSlotMax[s] = upper;
    mSlotSize[s] = NGPoint3D::CoordinatesOf(upper - lower);
}

double NGMesh::GetSlotScale(int slot, double a, double b) const {
    const NGPoint3D& size = mSlotSize[static_cast<size_t>(slot)];
    // Slot 2 is scaled by its z size, the others by y. With a = 2, b = 5 and a size of 4 the
    // result is 2.5; a size under 0.0001 gives 1.0 rather than a huge factor or a division by
    // zero.
    const double e = slot == 2 ? size.z : size.y;
    return std::fabs(e) < 0.0001 ? 1.0 : a * b / e;
}

// ---- Materials and kinds ----

namespace {

// A kind bit and the materials of its faces, plain and flagged in error (0x400).
struct KindMaterial {
    int bit;
    int plain;
    int error;
};
// The bits in the order in which they decide a face's material: sides first, or front first.
constexpr KindMaterial kSidesFirst[] = {{0x020, 5, 5},  {0x010, 4, 13}, {0x040, 7, 14},
                                        {0x080, 8, 15}, {0x008, 3, 12}, {0x001, 0, 9},
                                        {0x002, 1, 10}, {0x004, 2, 11}};
// Differs from the table above in testing 0x010 after 0x040 and 0x080: kind 0x050 gives material 7
// here, but 4 with the sides first.
constexpr KindMaterial kFrontFirst[] = {{0x020, 5, 5},  {0x040, 7, 14}, {0x080, 8, 15},
                                        {0x010, 4, 13}, {0x008, 3, 12}, {0x001, 0, 9},
                                        {0x002, 1, 10}, {0x004, 2, 11}};

// The first table entry whose bit is set decides, so 0x003 gives material 0, and 0x403 gives 9.
// With no listed bit the answer is 8, or 15 in error.
template <size_t N>
int MaterialOf(int k, const KindMaterial (&order)[N]) {
    const bool e = (k & 0x400) != 0;
    for (const KindMaterial& m : order) {
        if ((k & m.bit) != 0) {
            return e ? m.error : m.plain;
        }
    }
    return e ? 15 : 8;
}

}  // namespace

int NGMesh::KindToMaterial(int k) {
    return MaterialOf(k, kSidesFirst);
}

int NGMesh::KindToMaterialFrontFirst(int k) {
    return MaterialOf(k, kFrontFirst);
}

int NGMesh::DominantKind(int k) {
    // 0x400 ranks second here and would hide the feature bits below it, so FaceKind strips it
    // first and adds it back to the result.
    static constexpr int kOrder[] = {0x20, 0x400, 0x040, 0x080, 0x004, 0x008, 0x002, 0x001, 0x010};
    for (int bit : kOrder) {
        if (k & bit) {
            return bit;
        }
    }
    return 0x080;
}

int NGMesh::EdgeMaterial(int a, int b) {
    // The error bit is taken from either end and kept aside, since the intersection below would
    // lose it when one end alone has it.
    const int e = (a | b) & 0x400;
    a &= ~0x400;
    b &= ~0x400;
    int c = a & b;
    // Ends that share no bit, or share 0x200 while one also has 0x100, fall back to the feature
    // bits of both. For 0x140 and 0x201 the intersection is 0, the fallback gives 0x001, and the
    // edge gets material 0.
    if (c == 0 || ((c & 0x200) && ((a | b) & 0x100))) {
        c = (a | b) & 0x3f;
    }
    return KindToMaterial(c | e);
}

int NGMesh::VertexMaterial(const std::vector<NGPoint3D>& vertices, int index) {
    return KindToMaterial(static_cast<int>(vertices[static_cast<size_t>(index)].GetKind()));
}

int NGMesh::FaceKind(int count, int position, bool, const std::vector<int>& faces,
                     const std::vector<NGPoint3D>& vertices) {
    // Starts with all bits set so that the first corner's kind passes the intersection unchanged.
    // If no corner is usable it stays that way, and the result is 0x020.
    int all = ~0;
    int any = 0;
    bool error = false;
    for (int k = 0; k < count; ++k) {
        const size_t at = static_cast<size_t>(position + k);
        if (at >= faces.size()) {
            break;
        }
        const int idx = faces[at];
        if (idx < 0 || static_cast<size_t>(idx) >= vertices.size()) {
            continue;
        }
        int kind = static_cast<int>(vertices[static_cast<size_t>(idx)].GetKind());
        if (kind & 0x400) {
            error = true;
            kind &= ~0x400;
        }
        all &= kind;
        any |= kind;
    }
    // The shared bits name no single feature here, so the features of any corner are used. Corners
    // 0x201, 0x202 and 0x201 share 0x200, the union gives 0x203, and DominantKind returns 0x002.
    if (all == 0 || all == 0x200 || (all & ~0x3f) == 0x300) {
        all = (any & 0x3f) | 0x200;
    }
    return DominantKind(all) | (error ? 0x400 : 0);
}

int NGMesh::FaceMaterial(int count, int position, bool variant, const std::vector<int>& faces,
                         const std::vector<NGPoint3D>& vertices) {
    return KindToMaterialFrontFirst(FaceKind(count, position, variant, faces, vertices));
}

// Each kind listed here maps back to the same material through KindToMaterial. The default does
// not: 6 and 16 give 0x400, which maps to 15.
int NGMesh::MaterialToKind(int m) {
    switch (m) {
        case 0:
            return 0x201;
        case 1:
            return 0x202;
        case 2:
            return 0x204;
        case 3:
            return 0x208;
        case 4:
            return 0x210;
        case 5:
            return 0x020;
        case 7:
            return 0x140;
        case 8:
            return 0x180;
        case 9:
            return 0x601;
        case 10:
            return 0x602;
        case 11:
            return 0x604;
        case 12:
            return 0x608;
        case 13:
            return 0x610;
        case 14:
            return 0x540;
        case 15:
            return 0x580;
        default:
            return 0x400;
    }
}

std::string NGMesh::DescribeKind(int kind, bool visibleEdge, bool secondFlag) {
    static constexpr struct {
        int bit;
        const char* name;
    } kNames[] = {{0x100, "Len"}, {0x200, "Edg"}, {0x080, "Fro"}, {0x040, "Bac"}, {0x001, "Rim"},
                  {0x002, "Bev"}, {0x004, "Gro"}, {0x008, "She"}, {0x010, "Dri"}, {0x400, "Err"}};
    // Names follow the table's order, not the bit values: 0x601 reads "Edg + Rim + Err". Bit 0x020
    // has no name and adds nothing.
    std::string text;
    for (const auto& n : kNames) {
        if (kind & n.bit) {
            if (!text.empty()) {
                text += " + ";
            }
            text += n.name;
        }
    }
    if (visibleEdge) {
        text += ", Vis";
    }
    if (secondFlag) {
        text += ", BaCu";
    }
    return text;
}

bool NGMesh::IsWithin(double tolerance, double value) {
    return std::fabs(value) <= tolerance;
}

bool NGMesh::AllWithin(double tolerance, double a, double b, double c) {
    // Compares a and b with c but not with each other, so they may lie two tolerances apart: 0 and
    // 2 pass around c = 1 with tolerance 1.
    return std::fabs(c - b) <= tolerance && std::fabs(c - a) <= tolerance;
}

// Index 10 is bit 2 of byte 1. The vector is not grown, so the caller must size it to cover a
// non-negative index; TestBit needs the same.
void NGMesh::SetBit(int index, std::vector<uint8_t>& bytes, bool value) {
    const size_t byte = static_cast<size_t>(index / 8);
    const uint8_t bit = static_cast<uint8_t>(1u << (index % 8));
    bytes[byte] =
        value ? static_cast<uint8_t>(bytes[byte] | bit) : static_cast<uint8_t>(bytes[byte] & ~bit);
}

bool NGMesh::TestBit(int index, const std::vector<uint8_t>& bytes) {
    return (bytes[static_cast<size_t>(index / 8)] & (1u << (index % 8))) != 0;
}
