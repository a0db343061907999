/*
 * Builds points from a lens's edge, shelf and drill features, compares and copies them, and writes
 * an edited drill hole back to its feature. A point's kind lives in the flag bits of its position,
 * and those bits drive the comparisons and the grouping in the sort. Copies of lists and handles
 * go through the virtual Clone, so a drill hole stays a drill hole when copied through a base
 * pointer. A cloned hole has no outline and needs RebuildOutline before it can show one.
 */
#include "src/graphics/NGClipboardPoint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "src/job/NCustomFrame.h"
#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NUnset.h"

std::vector<NGColor> NGClipboardPoint::sPointColors;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Maps an angle in radians into [0, 2π). For example, -π/2 becomes 3π/2. The last test is for
// rounding: a tiny negative remainder such as -1e-20 plus 2π rounds to 2π itself, which must come
// back as 0.
double Normalized(double a) {
    a = std::fmod(a, kTwoPi);
    if (a < 0.0) {
        a += kTwoPi;
    }
    return a >= kTwoPi ? 0.0 : a;
}

// An entry past the end of the table gives a default colour, so a table that is filled but short
// is still usable.
const NGColor& PointColor(size_t entry) {
    static const NGColor kNone;
    const auto& table = NGClipboardPoint::sPointColors;
    return entry < table.size() ? table[entry] : kNone;
}

}  // namespace

// ---- NGClipboardPoint ----

void NGClipboardPoint::ResetDefaults() {
    mId = -1;
    mPosition = NGPoint3D();
    mColor = NGColor();
}

// Compares groups, not single bits: a rimless and a grooved edge point count as the same kind. Two
// points without any kind bit do not match.
bool NGClipboardPoint::IsSameKind(const NGClipboardPoint& a, const NGClipboardPoint& b) {
    return (a.IsEdgePoint() && b.IsEdgePoint()) || (a.IsShelfPoint() && b.IsShelfPoint()) ||
           (a.IsHolePoint() && b.IsHolePoint());
}

void NGClipboardPoint::SetFromEdgePoint(const NJob* job, const NLens* lens, int32_t index) {
    if (job == nullptr || lens == nullptr || lens->GetEdge() == nullptr ||
        lens->GetEdge()->GetShape() == nullptr || sPointColors.empty() || index < 0 ||
        static_cast<uint32_t>(index) >= lens->GetEdge()->GetPointCount()) {
        return;
    }
    const NPoint2D* shapePoint =
        lens->GetEdge()->GetShape()->GetPoint(static_cast<uint32_t>(index));
    const double a = Normalized(shapePoint->GetAngle());
    const double r = shapePoint->GetRadius();
    mId = index;
    // This assignment replaces the whole position, so the kind bits are set only at the end.
    mPosition = NGPoint3D(r * std::cos(a), r * std::sin(a), 0.0);

    const NCustomFrame* custom = lens->GetCustomFrame();
    uint32_t kinds = 0;
    if (job->GetFrameType() == NJob::kCustom && custom != nullptr && custom->HasElements()) {
        kinds = kRimlessEdge;
        mColor = PointColor(0);
        // The sectors are seen from the other side of the lens: the test angle is mirrored
        // about the vertical axis.
        const double test = Normalized(std::atan2(r * std::sin(a), -r * std::cos(a)));
        // The loop does not stop at the first hit, because several sectors may hold the angle and
        // their bits add up. With a type 1 and then a type 3 element, kinds goes from 1 to 3
        // (entry 1) and then to 7 (entry 6, mixed). Two hits of the same sort leave the plain
        // bevel or groove colour.
        for (int32_t e = 0; e < custom->GetElementCount(); ++e) {
            const FrameElementStruct& element = custom->GetElement(e);
            if (!NCustomFrame::IsAngleInSector(test, element)) {
                continue;
            }
            if (element.Type == 0 || element.Type == 1) {
                kinds |= kBevelEdge;
                mColor = PointColor(kinds == (kRimlessEdge | kBevelEdge) ? 1 : 6);
            } else if (element.Type == 3) {
                kinds |= kGrooveEdge;
                mColor = PointColor(kinds == (kRimlessEdge | kGrooveEdge) ? 2 : 6);
            }
        }
    } else {
        switch (job->GetFrameType()) {
            case NJob::kRimless:
                kinds = kRimlessEdge;
                mColor = PointColor(0);
                break;
            case NJob::kPlastic:
            case NJob::kMetal:
                kinds = kBevelEdge;
                mColor = PointColor(1);
                break;
            case NJob::kGroove:
                kinds = kGrooveEdge;
                mColor = PointColor(2);
                break;
            // Any other frame type leaves kinds at 0 and the colour as it was; SortByKind drops a
            // point without kind bits from its list.
            default:
                break;
        }
    }
    mPosition.SetKind(kinds);
}

void NGClipboardPoint::SetFromShelfPoint(const NLens* lens, int32_t index, bool atOrigin) {
    if (lens == nullptr || lens->GetShelf() == nullptr || lens->GetShelf()->GetShape() == nullptr ||
        sPointColors.empty()) {
        return;
    }
    // The id is taken over even when the index is out of range and the point lands on the origin.
    mId = index;
    const NShelf& shelf = *lens->GetShelf();
    if (atOrigin || index < 0 || static_cast<uint32_t>(index) >= shelf.GetPointCount()) {
        mPosition = NGPoint3D(0.0, 0.0, 0.0);
    } else {
        const NPoint2D* p = shelf.GetShape()->GetPoint(static_cast<uint32_t>(index));
        mPosition = NGPoint3D(p->GetX(), p->GetY(), 0.0);
    }
    mPosition.SetKind(kShelfPoint);
    mColor = PointColor(3);
}

bool NGClipboardPoint::IsSame(const NGClipboardPoint& other) const {
    return mId == other.mId && mPosition.flags == other.mPosition.flags;
}

std::unique_ptr<NGClipboardPoint> NGClipboardPoint::Clone() const {
    return std::unique_ptr<NGClipboardPoint>(new NGClipboardPoint(*this));
}

// ---- NGClipboardDrillHole ----

NGClipboardDrillHole::NGClipboardDrillHole(const NDrillFeature* feature) {
    if (feature == nullptr) {
        return;
    }
    // The constructor does not know the feature's index. The caller has to set mId before
    // RebuildOutline, which looks the feature up by it; FindFeature works at once because it uses
    // the UUID.
    mId = -1;
    mPosition = NGPoint3D(feature->GetStartX(), feature->GetStartY(), 0.0);
    mPosition.SetKind(kDrillHole);
    mColor = PointColor(4);
    mUuid = feature->GetUuid();
    mFeatureType = feature->GetFeatureType();
    mCoordinateSystem = feature->GetCoordinateSystem();
    mCoordinateSide = feature->GetCoordinateSide();
    mDiameter = feature->GetDiameter();
    mDepth = feature->GetDepth();
    mDepthValue = feature->GetDepthValue();
    mEndX = feature->GetEndX();
    mEndY = feature->GetEndY();
    mAngleMode = feature->GetAngleMode();
    mLateralAngle = feature->GetLateralAngle();
    mVerticalAngle = feature->GetVerticalAngle();
    // An unset angle enters the hole as a small set one; the feature keeps it unset.
    if (NUtils::IsUnset(mLateralAngle)) {
        mLateralAngle = kUnsetAngleEntry;
        mLateralAngleUnset = true;
    }
    if (NUtils::IsUnset(mVerticalAngle)) {
        mVerticalAngle = kUnsetAngleEntry;
        mVerticalAngleUnset = true;
    }
}

// The start position, the UUID, the unset marks and the outline are not compared, so two holes
// that differ only in where they start are the same here. The numbers must match exactly, without
// tolerance.
bool NGClipboardDrillHole::IsSame(const NGClipboardPoint& other) const {
    const NGClipboardDrillHole* o = other.AsDrillHole();
    return o != nullptr && NGClipboardPoint::IsSame(other) && mFeatureType == o->mFeatureType &&
           mCoordinateSystem == o->mCoordinateSystem && mCoordinateSide == o->mCoordinateSide &&
           mDepth == o->mDepth && mAngleMode == o->mAngleMode && mDiameter == o->mDiameter &&
           mDepthValue == o->mDepthValue && mEndX == o->mEndX && mEndY == o->mEndY &&
           mLateralAngle == o->mLateralAngle && mVerticalAngle == o->mVerticalAngle;
}

NDrillFeature* NGClipboardDrillHole::FindFeature(const NLens& lens) const {
    return lens.FindDrillFeatureByUuid(mUuid);
}

bool NGClipboardDrillHole::RebuildOutline(const NLens& lens) {
    const NDrillFeature* feature = lens.GetDrillFeature(mId);
    if (feature == nullptr) {
        return false;
    }
    std::vector<NUtils::NPoint3D> bottom;
    std::vector<NUtils::NPoint3D> top;
    feature->ComputeHoleGeometry(lens, bottom, top);
    mOutline.clear();
    mOutline.reserve(bottom.size());
    for (const NUtils::NPoint3D& p : bottom) {
        mOutline.push_back(NGPoint3D::FromPoint(p));
    }
    return true;
}

std::unique_ptr<NGClipboardPoint> NGClipboardDrillHole::Clone() const {
    // The copy constructor is private, so std::make_unique cannot reach it and new is used here.
    auto copy = std::unique_ptr<NGClipboardDrillHole>(new NGClipboardDrillHole(*this));
    copy->mOutline.clear();
    return copy;
}

void NGClipboardDrillHole::WriteToFeature(NDrillFeature& feature) const {
    feature.SetStartX(mPosition.x);
    feature.SetStartY(mPosition.y);
    feature.SetEndX(mEndX);
    feature.SetEndY(mEndY);
    feature.SetUuid(mUuid);
    feature.SetFeatureType(mFeatureType);
    feature.SetCoordinateSystem(mCoordinateSystem, true);
    feature.SetCoordinateSide(mCoordinateSide);
    feature.SetDiameter(mDiameter);
    feature.SetDepth(mDepth);
    feature.SetDepthValue(mDepthValue);
    feature.SetAngleMode(mAngleMode, true);
    // The exact comparison works because the entry value is stored and copied unchanged. An angle
    // set to anything else, even 0, is written as a real angle although the mark is still on.
    const bool lateralUnset = mLateralAngleUnset && mLateralAngle == kUnsetAngleEntry;
    const bool verticalUnset = mVerticalAngleUnset && mVerticalAngle == kUnsetAngleEntry;
    feature.SetLateralAngle(lateralUnset ? NUtils::kUnsetReal : mLateralAngle);
    feature.SetVerticalAngle(verticalUnset ? NUtils::kUnsetReal : mVerticalAngle);
}

// ---- NGClipboardPoints ----

NGClipboardPoints& NGClipboardPoints::operator=(const NGClipboardPoints& other) {
    if (this != &other) {
        Assign(other);
    }
    return *this;
}

void NGClipboardPoints::Assign(const NGClipboardPoints& source) {
    if (this == &source) {
        return;
    }
    // Clearing would empty the source too if it were this list, hence the check above.
    Clear(false);
    mPoints.reserve(source.mPoints.size());
    for (const auto& p : source.mPoints) {
        mPoints.push_back(p->Clone());
    }
    mId = source.mId;
    mSorted = source.mSorted;
}

void NGClipboardPoints::Clear(bool keepId) {
    mPoints.clear();
    if (!keepId) {
        mId = 0;
    }
    mSorted = 0;
}

// The list takes ownership. The point must not be null, since Assign and SortByKind dereference
// each entry.
void NGClipboardPoints::Append(std::unique_ptr<NGClipboardPoint> point) {
    mPoints.push_back(std::move(point));
    mSorted = 0;
}

// An index out of range is ignored. The sorted mark stays, because removing a point does not
// disturb the order of the rest.
void NGClipboardPoints::RemoveAt(int index) {
    if (index >= 0 && index < Count()) {
        mPoints.erase(mPoints.begin() + index);
    }
}

void NGClipboardPoints::SortByKind() {
    // The mark is reset by Append and Clear, not by changing a point through At. After editing an
    // id or kind bits in place, the caller must set mSorted to 0 or the sort is skipped.
    if (mSorted == 1) {
        return;
    }
    std::stable_sort(mPoints.begin(), mPoints.end(),
                     [](const auto& a, const auto& b) { return a->mId < b->mId; });
    std::vector<std::unique_ptr<NGClipboardPoint>> copy = std::move(mPoints);
    mPoints.clear();
    // Each pass keeps the id order within its group: edge 2, hole 0, edge 1 becomes edge 1, edge
    // 2, hole 0.
    for (const uint32_t group : {NGClipboardPoint::kEdgeKinds, NGClipboardPoint::kShelfPoint,
                                 NGClipboardPoint::kDrillHole}) {
        for (const auto& p : copy) {
            if ((p->mPosition.flags & group) != 0) {
                // Clones let one point enter several groups. The old objects are destroyed when
                // the method returns, so pointers taken earlier from At or Back dangle, and hole
                // outlines are empty until rebuilt.
                mPoints.push_back(p->Clone());
            }
        }
    }
    mSorted = 1;
}

// Compares addresses, not contents, so a list and its deep copy differ unless both are empty.
bool NGClipboardPoints::SameObjects(const NGClipboardPoints& a, const NGClipboardPoints& b) {
    if (a.mPoints.size() != b.mPoints.size()) {
        return false;
    }
    for (size_t i = 0; i < a.mPoints.size(); ++i) {
        if (a.mPoints[i].get() != b.mPoints[i].get()) {
            return false;
        }
    }
    return true;
}

// ---- NGClipboardPointPtr ----

NGClipboardPointPtr& NGClipboardPointPtr::operator=(const NGClipboardPointPtr& other) {
    if (this != &other) {
        Assign(other);
    }
    return *this;
}

void NGClipboardPointPtr::MakeWithId(int32_t id) {
    mPoint = std::make_unique<NGClipboardPoint>(id);
}

void NGClipboardPointPtr::MakeAtPosition(const NGPoint3D& position) {
    mPoint = std::make_unique<NGClipboardPoint>(position);
}

void NGClipboardPointPtr::MakeDrillHole(const NDrillFeature* feature) {
    mPoint.reset();
    if (feature != nullptr) {
        mPoint = std::make_unique<NGClipboardDrillHole>(feature);
    }
}

void NGClipboardPointPtr::SetClone(const NGClipboardPoint* point) {
    // The clone is made before the old point is released, so passing the handle's own point works.
    mPoint = point != nullptr ? point->Clone() : nullptr;
}

void NGClipboardPointPtr::Assign(const NGClipboardPointPtr& other) {
    SetClone(other.mPoint.get());
}

bool NGClipboardPointPtr::IsSame(const NGClipboardPointPtr& other) const {
    // An empty handle is the same as nothing, not even another empty one, so Differs returns true
    // for two empty handles.
    return mPoint != nullptr && other.mPoint != nullptr && mPoint->IsSame(*other.mPoint);
}
