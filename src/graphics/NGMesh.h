#pragma once
// The polygon mesh of the 3-D lens view and its builders: the lens body of rings and surface
// grids, the shelf volume and the drill prisms that are cut from it, welding, normals, feature
// edges, the skeleton, sections and the debug exports.
//
// Face list: for each face its corner count n, then n vertex indices, face after face; a
// negative count ends the usable list. Vertices carry kind bits in their flag word (NGTypes.h).
// Builders start from an empty mesh and report failure only by their bool result and an empty
// mesh; they throw nothing and show nothing. User-interface thread only: the tessellation hooks
// and the debug switches are process-wide and unlocked.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "src/graphics/NGBone.h"
#include "src/graphics/NGEdgeVertex.h"
#include "src/graphics/NGTypes.h"

class NLens;
class NLensEdgeProfile;
class NGLensBuildCache;
class NGClipboardPoint;

// One crossing of a section meridian with a feature edge.
struct SectionCrossing {
    double mRatio = 0.0;
    int32_t mRefA = -1;
    int32_t mRefB = -1;
    NGPoint3D mPoint;
};

// What one lens build spent and did, for the benchmarks and the tests: the time of each stage in
// milliseconds (cuts in the order made: the shelf, then each batch or single hole) and the number
// of solid differences computed.
struct NGBuildStages {
    double mRings = 0.0;
    double mGrids = 0.0;
    double mStitching = 0.0;
    double mBand = 0.0;
    double mSolid = 0.0;  // the lens made a solid for the cuts, and the result taken back
    std::vector<double> mCuts;
    double mWeld = 0.0;
    double mEdges = 0.0;
    double mSkeleton = 0.0;
    int mDifferences = 0;
    // What a build with a cache took from it: the stitched face grids, the solid with its
    // shelf cut, the lens after its holes (or, without cuts, the finished body).
    bool mBodyReused = false;
    bool mSolidReused = false;
    bool mHolesReused = false;
};

// A keyframe of the tool simulation; its first three doubles are the tool position.
struct NGToolKeyframe {
    double mPosition[3] = {0.0, 0.0, 0.0};
};

class NGMesh;

// How a mesh is built, handed to the mesh (SetOptions) by whoever builds it: the tessellator
// (the GLU tessellator unless set otherwise; a null one makes the builders that need it fail, and
// each answers a result mesh that stays valid until its next call), the debug dumps (the OBJ/MTL
// files and the BMP pictures, written only while on), and the seams of the shelf's cut the
// tests take.
struct NGMeshOptions {
    using TessContourFn = NGMesh* (*)(std::vector<NGPoint3D>& contour);
    using TessIndexedFn = NGMesh* (*)(const std::vector<int>& indices, const NGMesh* source);
    using TessRingFn = NGMesh* (*)(const std::vector<int>& outer, const std::vector<int>& inner,
                                   const NGMesh* source);
    using TessHolesFn = NGMesh* (*)(const std::vector<int>& outer,
                                    const std::vector<std::vector<int>>& holes,
                                    const NGMesh* source);
    // Called, when set, with the shelf volume and the drill prisms joined for their one
    // difference, before it is made (tests spoil it to take the way of a failed difference).
    using JointCutterFn = void (*)(NGMesh& cutter);

    // The GLU tessellator, no hook, no dumps.
    NGMeshOptions();

    TessContourFn tessellateContour;
    TessIndexedFn tessellateIndexed;
    TessRingFn tessellateRing;
    TessHolesFn tessellateWithHoles;
    JointCutterFn jointCutterHook = nullptr;
    // While set, every shelf is cut as a solid difference, never straight into the body (the
    // tests compare the two cuts and take the way of the difference).
    bool shelfByDifference = false;
    bool debugMeshDump = false;
    bool debugImages = false;
};

class NGMesh {
public:
    using VertexFlag = uint32_t;
    static constexpr int kMaterialCount = 17;
    static constexpr int kNoMaterial = 17;
    static const char* const kMaterialNames[kMaterialCount];

    // Process-wide palettes, filled by the first reset that finds them empty.
    static std::vector<NGColor> OpaqueColors;
    static std::vector<NGColor> TranslucentColors;
    using TessContourFn = NGMeshOptions::TessContourFn;
    using TessIndexedFn = NGMeshOptions::TessIndexedFn;
    using TessRingFn = NGMeshOptions::TessRingFn;
    using TessHolesFn = NGMeshOptions::TessHolesFn;
    using JointCutterFn = NGMeshOptions::JointCutterFn;

    NGMesh();
    // A copy takes the options of its source; an assignment keeps the mesh's own (the options
    // belong to the mesh that builds, not to its geometry).
    NGMesh(const NGMesh& other);
    NGMesh& operator=(const NGMesh& other);

    // How this mesh builds (its builds hand them on to the meshes they build beside it).
    void SetOptions(const NGMeshOptions& options) { mOptions = options; }
    const NGMeshOptions& GetOptions() const { return mOptions; }
    ~NGMesh();

    void Reset();
    void Clear();

    // ---- View slots ----
    void FitSlot(int slot, bool allVertices, double margin, const NLens* lens = nullptr);
    const NGPoint3D& GetSlotSize(int slot) const { return mSlotSize[static_cast<size_t>(slot)]; }
    const NGPoint3D& GetSlotMin(int slot) const { return mSlotMin[static_cast<size_t>(slot)]; }
    const NGPoint3D& GetSlotMax(int slot) const { return mSlotMax[static_cast<size_t>(slot)]; }
    double GetSlotScale(int slot, double a, double b) const;

    // ---- Materials and kinds ----
    static int KindToMaterial(int kind);
    static int KindToMaterialFrontFirst(int kind);
    static int DominantKind(int kind);
    static int EdgeMaterial(int kindA, int kindB);
    static int VertexMaterial(const std::vector<NGPoint3D>& vertices, int index);
    static int FaceKind(int count, int position, bool variant, const std::vector<int>& faces,
                        const std::vector<NGPoint3D>& vertices);
    static int FaceMaterial(int count, int position, bool variant, const std::vector<int>& faces,
                            const std::vector<NGPoint3D>& vertices);
    static int MaterialToKind(int material);
    static std::string DescribeKind(int kind, bool visibleEdge, bool secondFlag);
    static bool IsWithin(double tolerance, double value);
    static bool AllWithin(double tolerance, double a, double b, double c);
    static void SetBit(int index, std::vector<uint8_t>& bytes, bool value);
    static bool TestBit(int index, const std::vector<uint8_t>& bytes);

    // ---- Face list ----
    // Walks the face list: fn(cornerCount, firstCorner) for each face of at least three corners,
    // firstCorner being the position of its first corner index in mFaces. The walk ends at a
    // negative count or the end of the list; a face that runs past the end is skipped. fn may
    // return false to stop the walk, which then answers false.
    template <class Fn>
    bool ForEachFace(Fn&& fn) const {
        size_t pos = 0;
        while (pos < mFaces.size()) {
            const int n = mFaces[pos];
            if (n < 0) {
                break;
            }
            const size_t first = pos + 1;
            pos = first + static_cast<size_t>(n);
            if (n < 3 || pos > mFaces.size()) {
                continue;
            }
            if constexpr (std::is_same_v<std::invoke_result_t<Fn, int, size_t>, bool>) {
                if (!fn(n, first)) {
                    return false;
                }
            } else {
                fn(n, first);
            }
        }
        return true;
    }

    // The face whose count stands at pos has all its corners in the list (a face that runs
    // past the end ends the usable list, as a negative count does).
    bool FaceFits(size_t pos) const {
        return pos < mFaces.size() && mFaces[pos] >= 0 &&
               static_cast<size_t>(mFaces[pos]) < mFaces.size() - pos;
    }

    // ---- Normals, orientation, welding, feature edges ----
    void OrientFaces(int start, int end, double side);
    // Maps every vertex of [first, end) to the lowest index of its cluster of coincident
    // vertices (within 0.0001 in each coordinate) and adds the coincident pairs found, each
    // counted both ways, to count. The resolution of the former cell grid is no longer used.
    void FindCoincidentVertices(int resolution, int first, int& count, std::vector<int>& map,
                                int end);
    void WeldVertices();
    bool ComputeFaceNormals();
    bool ComputeNormals(bool force, double creaseDegrees);
    int BuildEdgeIndex();
    bool IsFeatureEdge(int a, int b) const;
    bool IsFeatureEdgeCandidate(int a, int b, const std::vector<int>& faces) const;
    bool FacesDiffer(const std::vector<int>& faces) const;
    static uint64_t EdgeKey(int a, int b);

    // ---- Edge-vertex graph ----
    // One record per vertex, built on the flat assembly: surface vertices pushed to z = -100
    // (front) or +100, normals over all faces, every face's corners joined and its fan covered.
    void BuildVertexAdjacency(NGEdgeVertexGraph& graph);

    // ---- Skeleton ----
    // The lens is the one the view shows; without it the bones keep their zero rotation.
    bool BuildSkeleton(const NLens* lens);
    // The placement of the meridian plane of every edge ring whose first vertex is no drill
    // vertex, in ring order: origin at that vertex, the plane y = 0 of the frame holding the
    // lens axis as the lens's edge tilts it there (the bone frame of that point). Taken from the
    // rings of a fresh body, else (after cuts) from the skeleton's bones.
    void RingMeridianFrames(const NLens& lens, std::vector<NGMatrix>& frames) const;

    // ---- Exports ----
    // Writes the mesh as OBJ with its MTL beside it, only while its debugMeshDump option is on.
    // Blanks of the file name become underscores.
    void WriteObj(std::string& path, bool reverseWinding, bool mirrorX) const;
    // The same, without the switch: for the debug dumps' callers and the tests.
    bool WriteObjFile(std::string& path, bool reverseWinding, bool mirrorX) const;

    // ---- Picking, sections and free placement (all in x-y, the mesh taken at z = 0) ----
    // p lies in a fan triangle and at least margin from that triangle's outline edges (edges
    // between vertices whose indices differ by one); the first triangle holding p decides.
    bool IsInsideWithMargin(const NGPoint3D& p, double margin) const;
    // The same for an edited point of the view: a drill hole is tested with the bottom outline
    // of the lens's feature at its id (no test points without that feature), any other point
    // with its position. The first test point found in a triangle decides.
    bool IsPointOnMesh(const NGClipboardPoint& point, double margin, const NLens* lens) const;
    // The circle touches a fan triangle whose three corners are front-surface vertices.
    bool CircleTouchesFront(const NGPoint3D& centre, double radius) const;
    // Searches around position for the free place (a circle of the radius touching no front
    // triangle) nearest to target: first moving position by steps from 5 mm down to 0.0005 mm,
    // then once more around the place found. True, with position and target both set to it,
    // when one was found; false with both unchanged.
    bool FindFreePosition(NGPoint3D& position, NGPoint3D& target, double radius) const;
    bool FindSectionCrossings(std::vector<SectionCrossing>& first,
                              std::vector<SectionCrossing>& second, double angle) const;
    // The section with the plane y = 0 of the frame the matrix turns the mesh into; box gets
    // the extent of the section on the positive-x side (min, max, unused).
    void SectionByPlane(const NGMatrix& matrix, std::array<NGPoint3D, 3>& box,
                        std::vector<std::vector<NGPoint3D>>& segments) const;
    static int EdgeClass(uint32_t flagsA, uint32_t flagsB);

    // ---- Lens builders ----
    // The finished lens: body, shelf cut when asked, drill holes, weld, edges, skeleton. True
    // when the body was built; a failed cut is logged and named in failedCuts (the lens keeps
    // its shape without that feature). Holes whose boxes are apart are cut together in one
    // difference; a batch that fails is cut again hole by hole. With a cache, the stages whose
    // inputs equal those of the cache's last build are taken from it (see NGLensBuildCache),
    // and the shelf is cut in a difference of its own, so the solid with its shelf can take
    // other holes later.
    bool BuildLens(const NLens* lens, int resolution, bool withShelf, double cylinderRadius,
                   std::vector<std::string>* failedCuts = nullptr, NGBuildStages* stages = nullptr,
                   NGLensBuildCache* cache = nullptr);
    bool BuildEdgeRing(const NLens& lens, int ringIndex,
                       const std::vector<NUtils::NPoint3D>& profile,
                       std::vector<NGPoint3D>& ring) const;
    static void MakeRingFlags(const std::vector<NUtils::NPoint3D>& profile,
                              std::vector<uint32_t>& flags);
    bool RefineRings(std::vector<NGPoint3D>& rings, double maxGap) const;
    bool BuildSurfaceGrid(bool front, int resolution, std::vector<NGPoint3D> contour);
    // Appends the band after the grids and stitches each grid to its rim (front, then back);
    // false when a face cannot be closed.
    bool BuildLensBody(int resolution, const std::vector<NGPoint3D>& rings);
    // The grid of one face joined to its rim (ring point 0 for the front, the last ring point
    // for the back) on the flat assembly: the grid's border edges, read from the graph, and the
    // rim bound the gap, which is triangulated on their vertices alone (so are the grid's inner
    // gaps). Each triangle goes through AddStitchTriangle into faces (the mesh's face list and
    // what stitching appended so far); false when the gap cannot be filled without new points.
    bool StitchSurfaceToEdge(bool front, NGEdgeVertexGraph& graph, std::vector<int>& faces) const;
    // Appends the triangle (3, a, b, c) to faces and registers it in the graph; refused (false)
    // with two equal corners, a corner that is no vertex, or when the triangle exists already.
    bool AddStitchTriangle(NGEdgeVertexGraph& graph, std::vector<int>& faces, int a, int b,
                           int c) const;
    bool BuildShelfVolume(const NLens& lens, const NGPoint3D& min, const NGPoint3D& max);
    // The shelf of one closed strip (as BuildShelfStrips makes it) cut straight into this lens
    // body (its heights placed and its band built): shelved becomes the cut body as one block,
    // welded, with its normals. False, shelved empty, when the shelf does not lie inside the
    // body as a step along its whole edge (its floor between the faces, its wall inside the
    // edge, both running once round the centre), or the cut body would not be closed; the
    // shelf is then the solid difference's to cut.
    bool CutShelfIntoBody(const NLens& lens, int resolution, const std::vector<NGPoint3D>& strip,
                          NGMesh& shelved) const;
    bool BuildShelfStrips(const NLens& lens);
    bool RefineShelfStrip(bool closed, std::vector<NGPoint3D>& strip, double step) const;
    // Moves the outer point of a ray from the lens centre to where the ray crosses the strip
    // (starting at vertex first, closed or open), radius beyond it; true when it crosses.
    bool ClipRayToShelf(NGPoint3D& outer, const std::vector<int>& loop, int first, bool closed,
                        double radius) const;
    static void ExtendEndPoint(const NGPoint3D& neighbour, NGPoint3D& end, double distance);
    void BuildDrillHole(const std::vector<NUtils::NPoint3D>& first,
                        const std::vector<NUtils::NPoint3D>& second);

    // ---- Tool-simulation meshes (flat, z = 0, every vertex a front vertex, faces up) ----
    // Kind 0: the lens outline filled; false without lens, hooks or edge.
    bool BuildToolSimulationOutline(const NLens* lens);
    // The runs of valid shelf points as strips in mPolylines (ring size 1); a last strip of
    // fewer than 4 points is dropped, and a single strip after a gap gets an empty strip behind
    // it (the path is open). True when a strip exists.
    bool BuildToolSimulationStrips(const NLens& lens);
    // Kind 1: the shelf path filled; a closed path directly, an open one joined to one outline
    // by arcs at radius 60 between its strips. False when nothing was built.
    bool BuildToolSimulationShelf(const NLens* lens);
    // Kind 2: the 200 x 200 square around the lens with every drill hole's outline cut out.
    // False without lens or hooks.
    bool BuildToolSimulationDrillHoles(const NLens* lens);
    static constexpr double kToolSimulationArcRadius = 60.0;

    // ---- Triangulation of planar loops (x and y of the vertices) ----
    // Input points keep their indices; a point the quality refinement adds is appended as a
    // vertex. refine asks for the quality mesher (no points on the boundary).
    bool TriangulateOutline(bool refine);
    bool TriangulateLoop(const NGMesh& source, const std::vector<int>& loop, bool refine);
    bool TriangulateAnnulus(const NGMesh& source, const std::vector<int>& outer,
                            const std::vector<int>& inner, bool refine);
    // The region inside the loop and outside the closed chains of edges, triangulated on those
    // vertices alone (the regions the edges enclose in turn are filled, those they enclose in a
    // filled region are not); false, no triangle, when constraints cross.
    bool TriangulateGap(const std::vector<int>& loop, const std::vector<std::pair<int, int>>& edges,
                        std::vector<std::array<int, 3>>& triangles) const;

    // ---- Ranges ----
    int FrontVertexBegin() const { return 0; }
    int BackVertexBegin() const { return mFrontVertexCount; }
    int BandVertexBegin() const { return mFrontVertexCount + mBackVertexCount; }

    // ---- Data (reset values in Reset) ----
    bool mWithShelf = false;
    bool mUsesErrorMaterials = false;
    int mTag = -1;
    NGSkeleton mSkeleton;
    int mParamCount = 8;
    double mPointSize = 4.0;
    double mPointSizeExponent = 0.75;
    NGMatrix mMatrix;
    int mBlockStart = 0;
    int mBlockLength = 0;
    int mGridColumns = 0;
    int mGridColumnLength = 0;
    int mFrontFaceLength = 0;
    int mBackFaceLength = 0;
    int mEdgeFaceLength = 0;
    int mProfileLength = 0;
    std::vector<int> mFaces;
    std::vector<NGPoint3D> mVertices;
    std::vector<std::vector<NGPoint3D>> mContours;
    std::vector<uint8_t> mBytes;
    std::vector<NGPoint3D> mRestVertices;
    std::vector<VertexFlag> mFaceKinds;
    std::map<uint64_t, std::vector<int>> mEdges;
    std::vector<NGPoint3D> mFaceNormals;
    std::vector<NGPoint3D> mNormals;
    std::vector<NGToolKeyframe> mToolKeyframes;
    std::array<NGPoint3D, 5> mSlotSize;
    std::array<NGPoint3D, 5> mSlotMin;
    std::array<NGPoint3D, 5> mSlotMax;

    // The lens body's layout: front grid, back grid, then the band of rings.
    int mFrontVertexCount = 0;
    int mBackVertexCount = 0;
    int mRingCount = 0;
    int mRingSize = 0;
    bool mHasShelfCut = false;
    bool mHasBlinkingColors = false;
    // Shelf strips: flat lists of cross-sections of mPolylineRingSize points.
    std::vector<std::vector<NGPoint3D>> mPolylines;
    int mPolylineRingSize = 0;
    // An open path of points the views draw joined, in the front colour; none of the lens
    // builders fills it.
    std::vector<NGPoint3D> mGuidePoints;

private:
    NGMeshOptions mOptions;

    void CopyFrom(const NGMesh& other);
    bool AnyInsideWithMargin(const NGPoint3D* points, size_t count, double margin) const;
    // The steps of BuildLens. The rings of every meridian's edge profile (a cylinder's
    // instead when cylinderRadius is not 0), refined where they lie far apart, one after the
    // other in rings; false (the mesh cleared once it had rings) when a ring cannot be built, has
    // another point count than the first, or fewer than three remain.
    bool BuildRings(const NLens& lens, double cylinderRadius, std::vector<NGPoint3D>& rings);
    // The front and back grids inside the rings' first and last points.
    bool BuildFaceGrids(int resolution, const std::vector<NGPoint3D>& rings);
    // The grids' vertices onto the lens's surfaces; a front above the back blinks.
    void PlaceFaceHeights(const NLens& lens);
    // The faces oriented, the band's faces between the rings, the skeleton's block and grid, the
    // slot and the body's debug dump. The normals are left to BuildLens: a body that is cut gets
    // them as the solid after its cuts.
    void BuildBand();
    // The loops as constraints, the inner points as free vertices; faces are appended.
    bool TriangulateLoops(const std::vector<std::vector<int>>& loops, bool withHole, bool refine,
                          const std::vector<int>* inner);
};

// The circle (centre, radius) touches or overlaps the triangle a, b, c, all taken in x-y: a
// corner inside or on the circle, the centre inside the triangle (weights at least -0.00001 of a
// triangle whose twice area is at least 0.00001), or an edge passing within the radius.
bool CircleTouchesTriangleXY(const NGPoint3D& centre, const NGPoint3D& a, const NGPoint3D& b,
                             const NGPoint3D& c, double radius);

// Where the debug files go ("temp/" of the data folder). Nothing is created here: the writers
// make the folder when their debug switch is on and they write.
std::string NGDebugPath(const std::string& name);
// Creates the folder the file of that path goes into, when missing (errors are left to the write).
void NGCreateFolderOf(const std::string& path);
