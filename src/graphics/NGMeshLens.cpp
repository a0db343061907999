// The finished lens as a closed body: one ring per meridian of the lens's edge profile, clipped
// to the lens surfaces (the band), a grid of points and its squares' triangles inside the front
// and the back rim raised to the surface heights, each grid stitched to the rim it shares with
// the band through the edge-vertex graph; then the shelf and drill holes are cut from it (a
// shelf along the whole edge straight into the body, see NGMeshShelfCut.cpp).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "src/graphics/NGBoolean3D.h"
#include "src/graphics/NGImage.h"
#include "src/graphics/NGLensBuildCache.h"
#include "src/graphics/NGMesh.h"
#include "src/job/NBevel.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NLens.h"
#include "src/utils/core/NLog.h"

namespace {

constexpr double kPiL = std::numbers::pi;

std::vector<NUtils::NPoint3D> CylinderProfile(const NLens& lens, int ringIndex, int meridians,
                                              double radius) {
    const double a = ringIndex * 2.0 * kPiL / meridians;
    const double z0 = lens.GetBevelApexZ(radius, a);
    NUtils::NPoint3D p(radius * std::cos(a), radius * std::sin(a), z0 - 51.0);
    p.SetTag(0x40);
    NUtils::NPoint3D q(radius * std::cos(a), radius * std::sin(a), z0 + 51.0);
    q.SetTag(0x40);
    return {p, q};
}

// The milliseconds since the previous lap.
class StageClock {
public:
    double Lap() {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - mLast).count();
        mLast = now;
        return ms;
    }

private:
    std::chrono::steady_clock::time_point mLast = std::chrono::steady_clock::now();
};

// The prism of one drill feature and its box.
struct DrillPrism {
    int mFeature = -1;
    NGMesh mPrism;
};

bool BoxesApart(const NGMesh& a, const NGMesh& b) {
    // A gap wider than the corefinement's snapping keeps two cutters from meeting.
    constexpr double kGap = 0.01;
    const NGPoint3D& lowerA = a.GetSlotMin(0);
    const NGPoint3D& upperA = a.GetSlotMax(0);
    const NGPoint3D& lowerB = b.GetSlotMin(0);
    const NGPoint3D& upperB = b.GetSlotMax(0);
    return upperA.x + kGap < lowerB.x || upperB.x + kGap < lowerA.x || upperA.y + kGap < lowerB.y ||
           upperB.y + kGap < lowerA.y || upperA.z + kGap < lowerB.z || upperB.z + kGap < lowerA.z;
}

// Whether no face of the mesh has a box within the corefinement's snapping gap of the box of
// other: then the two cannot touch.
bool FacesApartFrom(const NGMesh& mesh, const NGMesh& other) {
    constexpr double kGap = 0.01;
    const NGPoint3D& lower = other.GetSlotMin(0);
    const NGPoint3D& upper = other.GetSlotMax(0);
    size_t pos = 0;
    while (pos < mesh.mFaces.size() && mesh.mFaces[pos] >= 0) {
        const int n = mesh.mFaces[pos];
        NGPoint3D low(3.4e38);
        NGPoint3D high(-3.4e38);
        for (int k = 1; k <= n; ++k) {
            const NGPoint3D& p =
                mesh.mVertices[static_cast<size_t>(mesh.mFaces[pos + static_cast<size_t>(k)])];
            low.MinWith(p);
            high.MaxWith(p);
        }
        if (!(high.x + kGap < lower.x || upper.x + kGap < low.x || high.y + kGap < lower.y ||
              upper.y + kGap < low.y || high.z + kGap < lower.z || upper.z + kGap < low.z)) {
            return false;
        }
        pos += static_cast<size_t>(n) + 1;
    }
    return true;
}

// Holes in the order of their features, each in the first batch whose holes all lie apart
// from it: the prisms of a batch never touch, so one difference cuts them all.
std::vector<std::vector<const DrillPrism*>> BatchDrillPrisms(std::vector<DrillPrism>& holes) {
    for (DrillPrism& hole : holes) {
        hole.mPrism.FitSlot(0, true, 0.0);
    }
    std::vector<std::vector<const DrillPrism*>> batches;
    for (const DrillPrism& hole : holes) {
        auto batch = std::find_if(batches.begin(), batches.end(), [&](const auto& members) {
            return std::all_of(members.begin(), members.end(), [&](const DrillPrism* other) {
                return BoxesApart(hole.mPrism, other->mPrism);
            });
        });
        if (batch == batches.end()) {
            batches.emplace_back();
            batch = batches.end() - 1;
        }
        batch->push_back(&hole);
    }
    return batches;
}

// Appends the faces and vertices of part to whole; vertices keep their flags and references.
void AppendMesh(NGMesh& whole, const NGMesh& part) {
    const int base = static_cast<int>(whole.mVertices.size());
    whole.mVertices.insert(whole.mVertices.end(), part.mVertices.begin(), part.mVertices.end());
    size_t pos = 0;
    while (pos < part.mFaces.size() && part.mFaces[pos] >= 0) {
        const int n = part.mFaces[pos];
        whole.mFaces.push_back(n);
        for (int k = 1; k <= n; ++k) {
            whole.mFaces.push_back(part.mFaces[pos + static_cast<size_t>(k)] + base);
        }
        pos += static_cast<size_t>(n) + 1;
    }
}

// Equal to the last bit: coordinates, flags and references (a coordinate that is no number is
// never equal, so it always rebuilds).
bool SamePoints(const std::vector<NGPoint3D>& a, const std::vector<NGPoint3D>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const NGPoint3D& p, const NGPoint3D& q) {
               return p.x == q.x && p.y == q.y && p.z == q.z && p.flags == q.flags &&
                      p.index == q.index;
           });
}

bool SameSurface(const NGMesh& a, const NGMesh& b) {
    return a.mFaces == b.mFaces && SamePoints(a.mVertices, b.mVertices);
}

// The prism of a drill feature as a cut compares it.
struct HoleKey {
    int mFeature = -1;
    NGMesh mPrism;
};

}  // namespace

struct NGLensBuildCache::State {
    // The face grids stitched to the band, before the surface heights: from the rings, the
    // resolution and the cylinder radius alone.
    bool mHasBody = false;
    std::vector<NGPoint3D> mRings;
    int mResolution = 0;
    double mCylinderRadius = 0.0;
    NGMesh mBody;

    // The lens as a solid with its shelf cut (or without, when none was asked or it failed),
    // from the body with its heights and the shelf's cross-sections: cut straight into the
    // body (mShelved), or by a difference (mSolid), which also holds the shelved body once
    // holes were cut from it.
    bool mHasSolid = false;
    NGMesh mSolidBody;
    bool mWithShelf = false;
    bool mByDifference = false;
    std::vector<std::vector<NGPoint3D>> mShelfStrips;
    NGBoolean3D mSolid;
    bool mInBoolean = false;
    bool mDirect = false;
    NGMesh mShelved;
    bool mSolidMade = false;
    bool mShelfCut = false;
    std::vector<std::vector<NGPoint3D>> mStrips;
    int mStripRingSize = 0;
    std::vector<std::string> mSolidFailed;

    // The lens after the holes, welded and with its edge index (no skeleton), from the solid
    // above and the hole prisms.
    bool mHasFinal = false;
    std::vector<HoleKey> mHoles;
    NGMesh mFinal;
    std::vector<std::string> mFinalFailed;

    // A lens without cuts, welded and with its edge index (no skeleton), from its body with
    // its heights.
    bool mHasPlain = false;
    NGMesh mPlainBody;
    NGMesh mPlainFinal;

    void ForgetSolid() {
        mHasSolid = false;
        mHasFinal = false;
    }
};

NGLensBuildCache::NGLensBuildCache() : mState(std::make_unique<State>()) {}

NGLensBuildCache::~NGLensBuildCache() = default;

void NGLensBuildCache::Clear() {
    mState = std::make_unique<State>();
}

namespace {

void Log(const char* text, const std::string& detail) {
    NLog::Write("NGMesh", NLogCategory::Ui, 3, "%s: %s", text, detail.c_str());
}

// The shelf and drill-hole cuts of a built lens body. A shelf along the whole edge is cut
// straight into the body (NGMesh::CutShelfIntoBody), the holes then by solid differences from
// the shelved body. Any other shelf, or one that cut does not take, goes by a chain of solid
// differences with the body as the first operand: the shelf volume first (with it the first
// batch's holes that no face of the volume comes near), then the other holes (those whose boxes
// are apart together in one difference, a failed batch again hole by hole). The solid after all
// cuts goes back into the mesh. A cut that fails is logged and named in the failed list, the
// lens keeping its shape without it. Each cut's time joins the stages' cuts, the solid's making
// and taking back their solid time.
class LensCuts {
public:
    LensCuts(NGMesh& mesh, int resolution, NGBuildStages& times, StageClock& clock,
             std::vector<std::string>* failedCuts)
        : mMesh(mesh),
          mResolution(resolution),
          mTimes(times),
          mClock(clock),
          mFailedCuts(failedCuts) {}

    // Cut as Cut does, except that a shelf by difference goes in a difference of its own, and
    // that the solid with its shelf and the lens after its holes are taken from the cache where
    // their inputs are those of its last build. The lens after its holes comes back welded and
    // with its edge index when it was taken from the cache (FinalFromCache); what was cut here
    // the caller finishes and keeps in the cache.
    bool CutWithCache(const NLens& lens, bool withShelf, int drillCount,
                      NGLensBuildCache::State& cache) {
        const bool hasBlinking = mMesh.mHasBlinkingColors;
        NGMesh strips;
        const bool hasStrips = withShelf && strips.BuildShelfStrips(lens);
        const bool sameSolid = cache.mHasSolid && cache.mWithShelf == withShelf &&
                               cache.mByDifference == mMesh.GetOptions().shelfByDifference &&
                               SameSurface(cache.mSolidBody, mMesh) &&
                               cache.mShelfStrips.size() == strips.mPolylines.size() &&
                               std::equal(strips.mPolylines.begin(), strips.mPolylines.end(),
                                          cache.mShelfStrips.begin(), SamePoints);
        if (sameSolid) {
            if (cache.mInBoolean) {
                mBoolean.CopyFrom(cache.mSolid);
            }
            mInBoolean = cache.mInBoolean;
            mDirect = cache.mDirect;
            mShelvedAt = &cache.mShelved;
            mSolidMade = cache.mSolidMade;
            mTimes.mSolidReused = true;
            for (const std::string& failed : cache.mSolidFailed) {
                Report(failed);
            }
        } else {
            cache.ForgetSolid();
            mStageFailed.clear();
            // The shelved body is cut where the cache keeps it.
            cache.mShelved.Clear();
            mShelvedAt = &cache.mShelved;
            if (!CutShelfDirectly(lens, withShelf, hasStrips, strips)) {
                mSolidMade = mBoolean.SetOperandA(mMesh);
                mInBoolean = mSolidMade;
                if (!mSolidMade) {
                    Failed("lens body", mBoolean.GetError());
                } else if (withShelf) {
                    NGMesh volume;
                    if (!volume.BuildShelfVolume(lens, mMesh.GetSlotMin(0), mMesh.GetSlotMax(0))) {
                        Failed("shelf", "no shelf volume");
                    } else if (Subtract(volume)) {
                        TookShelf(volume);
                    } else {
                        Failed("shelf", mBoolean.GetError());
                    }
                }
            }
            cache.mSolidBody = mMesh;
            cache.mWithShelf = withShelf;
            cache.mByDifference = mMesh.GetOptions().shelfByDifference;
            cache.mShelfStrips = strips.mPolylines;
            cache.mInBoolean = mInBoolean;
            if (mInBoolean) {
                cache.mSolid.CopyFrom(mBoolean);
            }
            cache.mDirect = mDirect;
            cache.mSolidMade = mSolidMade;
            cache.mShelfCut = mCut;
            cache.mStrips = mStrips;
            cache.mStripRingSize = mStripRingSize;
            cache.mSolidFailed = mStageFailed;
            cache.mHasSolid = true;
        }
        mTimes.mSolid += mClock.Lap();
        mCut = cache.mShelfCut;
        mMesh.mHasShelfCut = cache.mShelfCut;
        mStrips = cache.mStrips;
        mStripRingSize = cache.mStripRingSize;

        // A feature without an outline is named by MakeHoles on every build; the cache keeps
        // the failures of the cuts alone.
        std::vector<DrillPrism> holes = MakeHoles(lens, mSolidMade ? drillCount : 0);
        mStageFailed.clear();
        const bool sameHoles = sameSolid && cache.mHasFinal &&
                               cache.mHoles.size() == holes.size() &&
                               std::equal(holes.begin(), holes.end(), cache.mHoles.begin(),
                                          [](const DrillPrism& hole, const HoleKey& key) {
                                              return hole.mFeature == key.mFeature &&
                                                     SameSurface(hole.mPrism, key.mPrism);
                                          });
        if (sameHoles) {
            mMesh = cache.mFinal;
            mTimes.mHolesReused = true;
            mFinalFromCache = true;
            for (const std::string& failed : cache.mFinalFailed) {
                Report(failed);
            }
            return true;
        }
        cache.mHasFinal = false;
        cache.mHoles.clear();
        for (const DrillPrism& hole : holes) {
            cache.mHoles.push_back(HoleKey{hole.mFeature, hole.mPrism});
        }
        mCache = &cache;
        CutHoles(std::move(holes));
        cache.mFinalFailed = mStageFailed;
        return TakeBackTheSolid(hasBlinking);
    }

    bool FinalFromCache() const { return mFinalFromCache; }

    // True when the mesh became the solid after its cuts, welded as it was taken back.
    bool Cut(const NLens& lens, bool withShelf, int drillCount) {
        const bool hasBlinking = mMesh.mHasBlinkingColors;
        NGMesh strips;
        const bool hasStrips = withShelf && strips.BuildShelfStrips(lens);
        if (CutShelfDirectly(lens, withShelf, hasStrips, strips)) {
            mTimes.mSolid += mClock.Lap();
            CutHoles(MakeHoles(lens, drillCount));
            return TakeBackTheSolid(hasBlinking);
        }
        mSolidMade = mBoolean.SetOperandA(mMesh);
        mInBoolean = mSolidMade;
        if (!mSolidMade) {
            Failed("lens body", mBoolean.GetError());
        }
        mTimes.mSolid += mClock.Lap();
        std::vector<DrillPrism> holes = MakeHoles(lens, mSolidMade ? drillCount : 0);
        if (withShelf && mSolidMade) {
            CutShelf(lens, holes);
        }
        CutHoles(std::move(holes));
        return TakeBackTheSolid(hasBlinking);
    }

private:
    // The solid after all cuts, back in the mesh (its layout becomes one block); without a cut
    // the mesh keeps its own faces and only gets its normals. True when the mesh is the solid.
    bool TakeBackTheSolid(bool hasBlinking) {
        mClock.Lap();
        if (!mCut) {
            mMesh.ComputeNormals(true, 30.0);
            return false;
        }
        const bool hasShelfCut = mMesh.mHasShelfCut;
        if (mDirect && !mDrilled && mShelvedAt == &mShelved) {
            TakeLargeArraysOf(mShelved);
        } else if (mDirect && !mDrilled) {
            mMesh = *mShelvedAt;
        } else {
            mBoolean.TakeOperandA(mMesh, true);
        }
        mMesh.mHasShelfCut = hasShelfCut;
        mMesh.mHasBlinkingColors = hasBlinking;
        mMesh.mPolylines = mStrips;
        mMesh.mPolylineRingSize = mStripRingSize;
        mMesh.mWithShelf = hasShelfCut;
        mTimes.mSolid += mClock.Lap();
        return true;
    }

    // A shelf along the whole edge cut straight into the body (not while the tests ask for the
    // difference); true when the shelved body is the solid.
    bool CutShelfDirectly(const NLens& lens, bool withShelf, bool hasStrips, const NGMesh& strips) {
        if (!withShelf || !hasStrips || mMesh.GetOptions().shelfByDifference ||
            strips.mPolylines.size() != 1) {
            return false;
        }
        mTimes.mSolid += mClock.Lap();
        NGMesh& shelved = *mShelvedAt;
        const bool cut =
            mMesh.CutShelfIntoBody(lens, mResolution, strips.mPolylines.front(), shelved);
        mTimes.mCuts.push_back(mClock.Lap());
        if (!cut) {
            return false;
        }
        NGBoolean3D::PlaceOnPointGrid(shelved);
        if (mMesh.GetOptions().debugMeshDump) {
            // The dump shows the shelf volume, as for a shelf cut by difference.
            NGMesh volume;
            volume.SetOptions(mMesh.GetOptions());
            if (volume.BuildShelfVolume(lens, mMesh.GetSlotMin(0), mMesh.GetSlotMax(0))) {
                std::string shelfDump = NGDebugPath("Shelf.obj");
                volume.WriteObj(shelfDump, false, true);
            }
        }
        mDirect = true;
        mSolidMade = true;
        TookShelf(strips);
        return true;
    }

    // The shelved body as the first operand of the holes' differences, made on the first hole.
    bool ShelvedInBoolean() {
        if (mInBoolean || !mDirect) {
            return mInBoolean;
        }
        mTimes.mSolid += mClock.Lap();
        mInBoolean = mBoolean.SetOperandA(*mShelvedAt);
        if (!mInBoolean) {
            Failed("lens body", mBoolean.GetError());
        } else if (mCache != nullptr) {
            mCache->mSolid.CopyFrom(mBoolean);
            mCache->mInBoolean = true;
        }
        mTimes.mSolid += mClock.Lap();
        return mInBoolean;
    }

    // The mesh becomes the solid, whose large arrays it takes over instead of copying them (a
    // copy of those costs more than the rest of a shelved lens's finish).
    void TakeLargeArraysOf(NGMesh& solid) {
        std::vector<int> faces;
        std::vector<NGPoint3D> vertices;
        std::vector<NGPoint3D> normals;
        std::vector<NGPoint3D> faceNormals;
        faces.swap(solid.mFaces);
        vertices.swap(solid.mVertices);
        normals.swap(solid.mNormals);
        faceNormals.swap(solid.mFaceNormals);
        mMesh = solid;
        mMesh.mFaces.swap(faces);
        mMesh.mVertices.swap(vertices);
        mMesh.mNormals.swap(normals);
        mMesh.mFaceNormals.swap(faceNormals);
    }

    void Failed(const std::string& what, const std::string& why) {
        Log(what.c_str(), why);
        mStageFailed.push_back(what + ": " + why);
        if (mFailedCuts != nullptr) {
            mFailedCuts->push_back(what + ": " + why);
        }
    }

    // A failed cut of a build the cache stands for, named again.
    void Report(const std::string& failed) {
        if (mFailedCuts != nullptr) {
            mFailedCuts->push_back(failed);
        }
    }

    // One difference of the solid so far with a cutter; true when the solid took the result.
    bool Subtract(const NGMesh& cutter) {
        const bool ok = mBoolean.SetOperandB(cutter) &&
                        mBoolean.Compute(NGBoolean3D::kDifference, true) &&
                        mBoolean.KeepResultAsOperandA();
        ++mTimes.mDifferences;
        mTimes.mCuts.push_back(mClock.Lap());
        return ok;
    }

    // The shelf volume's cut. The holes of the first batch that lie apart from every face of
    // the volume go in the same difference and leave the list; should that difference fail,
    // the shelf is cut alone and the holes stay for their own cuts.
    void CutShelf(const NLens& lens, std::vector<DrillPrism>& holes) {
        NGMesh volume;
        volume.SetOptions(mMesh.GetOptions());
        if (!volume.BuildShelfVolume(lens, mMesh.GetSlotMin(0), mMesh.GetSlotMax(0))) {
            Failed("shelf", "no shelf volume");
            return;
        }
        std::string shelfDump = NGDebugPath("Shelf.obj");
        volume.WriteObj(shelfDump, false, true);
        std::vector<DrillPrism> together;
        std::vector<DrillPrism> apart;
        const std::vector<std::vector<const DrillPrism*>> batches = BatchDrillPrisms(holes);
        for (DrillPrism& hole : holes) {
            const bool inFirstBatch =
                !batches.empty() && std::find(batches.front().begin(), batches.front().end(),
                                              &hole) != batches.front().end();
            (inFirstBatch && FacesApartFrom(volume, hole.mPrism) ? together : apart)
                .push_back(std::move(hole));
        }
        holes.clear();
        if (!together.empty()) {
            NGMesh cutter = volume;
            for (const DrillPrism& hole : together) {
                AppendMesh(cutter, hole.mPrism);
            }
            if (mMesh.GetOptions().jointCutterHook != nullptr) {
                mMesh.GetOptions().jointCutterHook(cutter);
            }
            if (Subtract(cutter)) {
                TookShelf(volume);
                holes = std::move(apart);
                return;
            }
            Log("shelf and drill holes together", mBoolean.GetError() + "; cut apart");
            for (DrillPrism& hole : together) {
                apart.push_back(std::move(hole));
            }
            std::sort(apart.begin(), apart.end(), [](const DrillPrism& a, const DrillPrism& b) {
                return a.mFeature < b.mFeature;
            });
        }
        holes = std::move(apart);
        if (Subtract(volume)) {
            TookShelf(volume);
        } else {
            Failed("shelf", mBoolean.GetError());
        }
    }

    void TookShelf(const NGMesh& volume) {
        mCut = true;
        mMesh.mHasShelfCut = true;
        mStrips = volume.mPolylines;
        mStripRingSize = volume.mPolylineRingSize;
    }

    // The prisms of the first `count` drill features; a feature without an outline is a failed
    // cut.
    std::vector<DrillPrism> MakeHoles(const NLens& lens, int count) {
        std::vector<DrillPrism> holes;
        for (int i = 0; i < count; ++i) {
            const NDrillFeature* feature = lens.GetDrillFeature(i);
            if (feature == nullptr) {
                continue;
            }
            std::vector<NUtils::NPoint3D> first;
            std::vector<NUtils::NPoint3D> second;
            feature->ComputeHoleGeometry(lens, first, second);
            DrillPrism hole;
            hole.mFeature = i;
            hole.mPrism.SetOptions(mMesh.GetOptions());
            hole.mPrism.BuildDrillHole(first, second);
            std::string holeDump = NGDebugPath("DrillHole_" + std::to_string(i) + ".obj");
            hole.mPrism.WriteObj(holeDump, false, true);
            if (hole.mPrism.mFaces.empty()) {
                Failed("drill hole " + std::to_string(i), "no hole outline");
                continue;
            }
            holes.push_back(std::move(hole));
        }
        return holes;
    }

    void CutHoles(std::vector<DrillPrism> holes) {
        if (holes.empty() || !ShelvedInBoolean()) {
            return;
        }
        for (const std::vector<const DrillPrism*>& batch : BatchDrillPrisms(holes)) {
            if (batch.size() > 1) {
                NGMesh together;
                for (const DrillPrism* hole : batch) {
                    AppendMesh(together, hole->mPrism);
                }
                if (Subtract(together)) {
                    mCut = true;
                    mDrilled = true;
                    continue;
                }
                Log("drill holes together", mBoolean.GetError() + "; cut one by one");
            }
            for (const DrillPrism* hole : batch) {
                if (Subtract(hole->mPrism)) {
                    mCut = true;
                    mDrilled = true;
                } else {
                    Failed("drill hole " + std::to_string(hole->mFeature), mBoolean.GetError());
                }
            }
        }
    }

    NGMesh& mMesh;
    int mResolution;
    NGBuildStages& mTimes;
    StageClock& mClock;
    std::vector<std::string>* mFailedCuts;
    NGBoolean3D mBoolean;
    // mBoolean's first operand is the solid so far.
    bool mInBoolean = false;
    // A solid to cut holes from was made: the shelved body or the boolean's operand.
    bool mSolidMade = false;
    // The shelf was cut straight into the body, which mShelvedAt holds: mShelved, or the cache's.
    bool mDirect = false;
    NGMesh mShelved;
    NGMesh* mShelvedAt = &mShelved;
    // A hole was cut (from the boolean's operand).
    bool mDrilled = false;
    NGLensBuildCache::State* mCache = nullptr;
    bool mCut = false;
    std::vector<std::vector<NGPoint3D>> mStrips;
    int mStripRingSize = 0;
    // The failed cuts of the stage in progress, for the cache.
    std::vector<std::string> mStageFailed;
    bool mFinalFromCache = false;
};

}  // namespace

bool NGMesh::BuildLensBody(int, const std::vector<NGPoint3D>& rings) {
    const int band = static_cast<int>(mVertices.size());
    mVertices.insert(mVertices.end(), rings.begin(), rings.end());
    // Coincident rim points (collapsed rings) are spread towards the next distinct rim point
    // over at most a quarter of the way, once along each rim.
    for (const int offset : {0, mRingSize - 1}) {
        const auto rimPoint = [&](int r) -> NGPoint3D& {
            return mVertices[static_cast<size_t>(band + (r % mRingCount) * mRingSize + offset)];
        };
        for (int r = 1; r < mRingCount;) {
            if (!(rimPoint(r) == rimPoint(r - 1))) {
                ++r;
                continue;
            }
            int j = 0;
            while (j < mRingCount && rimPoint(r + j) == rimPoint(r - 1)) {
                ++j;
            }
            if (j >= mRingCount - 1) {
                return false;  // the whole rim is one point
            }
            const NGPoint3D a = rimPoint(r - 1);
            const NGPoint3D b = rimPoint(r + j);
            for (int l = 1; l <= j; ++l) {
                const double t = static_cast<double>(l) / (4.0 * j);
                rimPoint(r + l - 1).Set(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y),
                                        a.z + t * (b.z - a.z));
            }
            r += j;
        }
    }
    // The stitching works on the flat assembly; the band keeps its heights aside.
    std::vector<double> heights(rings.size());
    for (size_t i = 0; i < rings.size(); ++i) {
        NGPoint3D& p = mVertices[static_cast<size_t>(band) + i];
        heights[i] = p.z;
        p.z = 0.0;
    }
    NGEdgeVertexGraph graph;
    BuildVertexAdjacency(graph);
    std::vector<int> faces = mFaces;
    const size_t grids = faces.size();
    const bool stitched = StitchSurfaceToEdge(true, graph, faces);
    const size_t frontStitch = faces.size();
    const bool closed = stitched && StitchSurfaceToEdge(false, graph, faces);
    for (size_t i = 0; i < rings.size(); ++i) {
        mVertices[static_cast<size_t>(band) + i].z = heights[i];
    }
    if (!closed) {
        return false;
    }
    // Front grid, front stitching, back grid, back stitching.
    const auto front = static_cast<long>(mFrontFaceLength);
    std::vector<int> ordered(faces.begin(), faces.begin() + front);
    ordered.insert(ordered.end(), faces.begin() + static_cast<long>(grids),
                   faces.begin() + static_cast<long>(frontStitch));
    ordered.insert(ordered.end(), faces.begin() + front, faces.begin() + static_cast<long>(grids));
    ordered.insert(ordered.end(), faces.begin() + static_cast<long>(frontStitch), faces.end());
    mFrontFaceLength += static_cast<int>(frontStitch - grids);
    mBackFaceLength += static_cast<int>(faces.size() - frontStitch);
    mFaces = std::move(ordered);
    return true;
}

void NGMesh::BuildDrillHole(const std::vector<NUtils::NPoint3D>& first,
                            const std::vector<NUtils::NPoint3D>& second) {
    Clear();
    const int n = static_cast<int>(std::min(first.size(), second.size()));
    if (n < 3) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        mVertices.push_back(
            NGPoint3D(NGPoint3D::FromPoint(first[static_cast<size_t>(i)]), 0x210, i));
    }
    for (int i = 0; i < n; ++i) {
        mVertices.push_back(
            NGPoint3D(NGPoint3D::FromPoint(second[static_cast<size_t>(i)]), 0x210, n + i));
    }
    const int m = n - 1;
    int top = 1;
    int bottom = n + 1;
    for (int k = 0; k < m; ++k) {
        const int topNext = (top % m) + 1;
        const int bottomNext = ((bottom - n) % m) + n + 1;
        mFaces.insert(mFaces.end(), {3, 0, top, topNext});
        mFaces.insert(mFaces.end(), {4, bottom, bottomNext, topNext, top});
        mFaces.insert(mFaces.end(), {3, n, bottomNext, bottom});
        top = topNext;
        bottom = bottomNext;
    }
}

bool NGMesh::BuildLens(const NLens* lens, int resolution, bool withShelf, double cylinderRadius,
                       std::vector<std::string>* failedCuts, NGBuildStages* stages,
                       NGLensBuildCache* cache) {
    NGBuildStages unused;
    NGBuildStages& times = stages != nullptr ? *stages : unused;
    times = NGBuildStages();
    StageClock clock;
    Clear();
    if (lens == nullptr || mOptions.tessellateContour == nullptr) {
        return false;
    }
    NGLensBuildCache::State* kept = cache != nullptr ? &cache->Stages() : nullptr;
    std::vector<NGPoint3D> rings;
    if (!BuildRings(*lens, cylinderRadius, rings)) {
        return false;
    }
    times.mRings = clock.Lap();
    if (kept != nullptr && kept->mHasBody && kept->mResolution == resolution &&
        kept->mCylinderRadius == cylinderRadius && SamePoints(kept->mRings, rings)) {
        *this = kept->mBody;
        times.mBodyReused = true;
        times.mStitching = clock.Lap();
    } else {
        if (kept != nullptr) {
            kept->mHasBody = false;
        }
        if (!BuildFaceGrids(resolution, rings)) {
            Clear();
            return false;
        }
        times.mGrids = clock.Lap();
        if (!BuildLensBody(resolution, rings)) {
            Clear();
            return false;
        }
        if (kept != nullptr) {
            kept->mRings = std::move(rings);
            kept->mResolution = resolution;
            kept->mCylinderRadius = cylinderRadius;
            kept->mBody = *this;
            kept->mHasBody = true;
        }
        times.mStitching = clock.Lap();
    }
    PlaceFaceHeights(*lens);
    BuildBand();
    const int drillCount = cylinderRadius != 0.0 ? 0 : lens->GetDrillFeatureCount();
    const bool cutting = withShelf || drillCount > 0;
    // A lens without cuts is finished from its body alone: the one the cache holds, for an
    // equal body.
    bool finished = false;
    if (!cutting && kept != nullptr) {
        if (kept->mHasPlain && SameSurface(kept->mPlainBody, *this)) {
            *this = kept->mPlainFinal;
            times.mHolesReused = true;
            finished = true;
        } else {
            kept->mHasPlain = false;
            kept->mPlainBody = *this;
        }
    }
    if (!cutting && !finished) {
        ComputeNormals(true, 30.0);
    }
    times.mBand = clock.Lap();

    // The solid after its cuts comes back welded and with its normals; a body without cuts
    // (none asked or none succeeded) has its normals from before the weld, which follows here.
    bool welded = false;
    if (cutting) {
        LensCuts cuts(*this, resolution, times, clock, failedCuts);
        welded = kept != nullptr ? cuts.CutWithCache(*lens, withShelf, drillCount, *kept)
                                 : cuts.Cut(*lens, withShelf, drillCount);
        finished = cuts.FinalFromCache();
    }
    if (!finished) {
        if (!welded) {
            WeldVertices();
        }
        times.mWeld = clock.Lap();
        BuildEdgeIndex();
        times.mEdges = clock.Lap();
        if (kept != nullptr && cutting && kept->mHasSolid) {
            kept->mFinal = *this;
            kept->mHasFinal = true;
        } else if (kept != nullptr && !cutting) {
            kept->mPlainFinal = *this;
            kept->mHasPlain = true;
        }
    }
    BuildSkeleton(lens);
    times.mSkeleton = clock.Lap();
    return !mVertices.empty() && !mFaces.empty();
}

bool NGMesh::BuildRings(const NLens& lens, double cylinderRadius, std::vector<NGPoint3D>& rings) {
    const NLensEdgeProfile& profiles = lens.GetEdgeProfile();
    const int meridians = static_cast<int>(profiles.GetEdgeSectionCount());
    if (meridians == 0) {
        return false;
    }
    const auto profileOf = [&](int i) {
        return cylinderRadius != 0.0
                   ? CylinderProfile(lens, i, meridians, cylinderRadius)
                   : profiles.GetEdgeSection(static_cast<uint32_t>(i)).GetPoints();
    };
    std::vector<NGPoint3D> ring;
    if (!BuildEdgeRing(lens, 0, profileOf(0), ring)) {
        return false;
    }
    mRingSize = static_cast<int>(ring.size());
    mRingCount = meridians;
    rings.clear();
    rings.reserve(static_cast<size_t>(mRingSize) * static_cast<size_t>(mRingCount));
    for (int i = 0; i < meridians; ++i) {
        // Every ring must have the first ring's point count, or the band would index past it.
        if (!BuildEdgeRing(lens, i, profileOf(i), ring) ||
            static_cast<int>(ring.size()) != mRingSize) {
            Clear();
            return false;
        }
        rings.insert(rings.end(), ring.begin(), ring.end());
    }
    RefineRings(rings, 2.0);
    mRingCount = static_cast<int>(rings.size()) / mRingSize;
    if (rings.empty() || mRingCount < 3) {
        Clear();
        return false;
    }
    return true;
}

bool NGMesh::BuildFaceGrids(int resolution, const std::vector<NGPoint3D>& rings) {
    std::vector<NGPoint3D> frontRim;
    std::vector<NGPoint3D> backRim;
    for (int r = 0; r < mRingCount; ++r) {
        frontRim.push_back(rings[static_cast<size_t>(r * mRingSize)]);
        backRim.push_back(rings[static_cast<size_t>(r * mRingSize + mRingSize - 1)]);
    }
    return BuildSurfaceGrid(true, resolution, frontRim) &&
           BuildSurfaceGrid(false, resolution, backRim);
}

void NGMesh::PlaceFaceHeights(const NLens& lens) {
    for (int v = 0; v < mFrontVertexCount + mBackVertexCount; ++v) {
        NGPoint3D& p = mVertices[static_cast<size_t>(v)];
        const double hf = lens.GetFrontSurfaceZAtXY(p.x, p.y);
        const double hb = lens.GetBackSurfaceZAtXY(p.x, p.y);
        if (v < mFrontVertexCount) {
            p.z = hf;
            p.flags = 0x180;
            if (p.z > hb) {
                p.flags |= 0x400;
                mHasBlinkingColors = true;
            }
        } else {
            p.z = hb;
            p.flags = 0x140;
            if (hf > p.z) {
                p.flags |= 0x400;
                p.z = hf - 0.1;
                mHasBlinkingColors = true;
            }
        }
    }
}

void NGMesh::BuildBand() {
    OrientFaces(0, mFrontFaceLength, 1.0);
    OrientFaces(mFrontFaceLength, mFrontFaceLength + mBackFaceLength, -1.0);
    const int b = BandVertexBegin();
    for (int m = 0; m <= mRingSize - 2; ++m) {
        for (int n = 1; n <= mRingCount; ++n) {
            const int a0 = b + m + (n - 1) * mRingSize;
            const int b0 = b + m + (n % mRingCount) * mRingSize;
            mFaces.insert(mFaces.end(), {3, b0, a0, a0 + 1});
            mFaces.insert(mFaces.end(), {3, b0 + 1, b0, a0 + 1});
        }
    }
    mEdgeFaceLength = static_cast<int>(mFaces.size()) - (mFrontFaceLength + mBackFaceLength);
    // The band is the vertex grid of the skeleton: one column per ring.
    mBlockStart = 0;
    mBlockLength = b;
    mGridColumns = mRingCount;
    mGridColumnLength = mRingSize;
    FitSlot(0, false, 0.0);
    std::string dump = NGDebugPath("Lens.obj");
    WriteObj(dump, false, true);
}
