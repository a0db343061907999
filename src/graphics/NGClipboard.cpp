/*
 * Keeps a bounded history of editing steps in two parallel lists, one holding the state before a
 * step and the other the state after it, newest at index 0. A caller adds the Before record first
 * and the After record second; Record inserts each, and the After record also triggers Compact,
 * which drops steps that changed nothing or repeat the previous one. mCurrent indexes both lists:
 * the value getters and setters work on the record it selects, and adding a record first discards
 * the newer ones. The remaining code gathers lens points for shape records and prints lens records
 * for debugging.
 */
#include "src/graphics/NGClipboard.h"

#include <algorithm>

#include "src/job/NDrillFeature.h"
#include "src/job/NEdge.h"
#include "src/job/NLens.h"
#include "src/job/NShelf.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"

namespace {

// Compares exactly, without tolerance: the smallest change in a coordinate makes a record differ,
// and a NaN coordinate is unequal even to itself.
bool SameXYZ(const NGPoint3D& a, const NGPoint3D& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameCamera(const NGViewCamera& a, const NGViewCamera& b) {
    return a.mZoom == b.mZoom && a.mZoomMin == b.mZoomMin && a.mZoomReset == b.mZoomReset &&
           SameXYZ(a.mRotation, b.mRotation) && SameXYZ(a.mPan, b.mPan) &&
           SameXYZ(a.mCenter, b.mCenter);
}

// Order counts: the same outline begun at another point is a different list. Two empty lists are
// equal, which lets lens records without shape points be decided by their numbers alone.
bool SameList(const std::vector<NGPoint2D>& a, const std::vector<NGPoint2D>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

// The default debug sink. The line goes in as an argument of "%s", so a percent sign inside it is
// printed and not read as a format.
void WriteToLog(const std::string& line) {
    NLog::Write("NGClipboard", NLogCategory::Ui, 7, "%s", line.c_str());
}

// Adds to the end of the list and does not clear it; CollectLensShape empties its lists
// beforehand. An edge without a shape adds nothing.
void AppendShape(const NEdge& edge, std::vector<NGPoint2D>& out) {
    const NListOfPoint2D* shape = edge.GetShape();
    if (shape == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < shape->GetCount(); ++i) {
        out.emplace_back(*shape->GetPoint(i));
    }
}

}  // namespace

bool NGClipboard::sDebugMode = false;
// Set to null, this silences the dump, since DumpLensRecord tests it before the call.
NGClipboard::DebugOutputFn NGClipboard::sDebugOutput = WriteToLog;

// ---- Records ----

bool NGClipboardDataView::IsEqual(const NGClipboardData& other) const {
    const NGClipboardDataView* o = other.AsView();
    return o != nullptr && SameCamera(mCamera, o->mCamera);
}

NGClipboardDataLens::NGClipboardDataLens(int32_t id, const NGViewCamera& camera, double angle,
                                         double shiftX, double shiftY,
                                         const std::vector<NGPoint2D>& edgePoints,
                                         const std::vector<NGPoint2D>& shelfPoints,
                                         const std::vector<NGPoint2D>& holePoints, bool editEdge,
                                         bool editShelf, bool editHoles)
    : NGClipboardDataView(camera),
      mId(id),
      mAngle(angle),
      mShiftX(shiftX),
      mShiftY(shiftY),
      mEdgePoints(edgePoints),
      mShelfPoints(shelfPoints),
      mHolePoints(holePoints),
      mEditEdge(editEdge),
      mEditShelf(editShelf),
      mEditHoles(editHoles) {}

// Id, camera and edit flags take no part. A step whose two lens records agree in angle, shifts,
// point lists and reserved values therefore counts as no change in Compact, even if the camera
// moved in between.
bool NGClipboardDataLens::IsEqual(const NGClipboardData& other) const {
    const NGClipboardDataLens* o = other.AsLens();
    return o != nullptr && mAngle == o->mAngle && mShiftX == o->mShiftX && mShiftY == o->mShiftY &&
           SameList(mEdgePoints, o->mEdgePoints) && SameList(mShelfPoints, o->mShelfPoints) &&
           SameList(mHolePoints, o->mHolePoints) && mReserved == o->mReserved;
}

NGClipboardDataPoints::NGClipboardDataPoints(int32_t id, const NGViewCamera& camera,
                                             const NGClipboardPoints& points)
    : NGClipboardDataView(camera), mPoints(points) {
    mExtraPoints.Clear(false);
    // Must follow the copy of the points, because the id given here replaces the one that came
    // with them.
    mPoints.mId = id;
}

bool NGClipboardDataPoints::IsEqual(const NGClipboardData& other) const {
    const NGClipboardDataPoints* o = other.AsPoints();
    if (o == nullptr || !NGClipboardPoints::SameObjects(mPoints, o->mPoints)) {
        return false;
    }
    // The extra points matter only for records with id 5; for other ids, equal main points are
    // enough.
    return GetId() != 5 || NGClipboardPoints::SameObjects(mExtraPoints, o->mExtraPoints);
}

// Makes a bare element with neither id nor camera given. It serves as the value handed to
// AddBeforeCustomEdge, AddAfterCustomEdge or SetAfterCustomEdge, which copy its fields into a
// history record.
NGClipboardDataCustomEdge::NGClipboardDataCustomEdge(int32_t elementType, int32_t elementIndex,
                                                     char eye, bool nearStart, double startAngle,
                                                     double endAngle)
    : mElementType(elementType),
      mElementIndex(elementIndex),
      mEye(eye),
      mNearStart(nearStart),
      mStartAngle(startAngle),
      mEndAngle(endAngle) {}

NGClipboardDataCustomEdge::NGClipboardDataCustomEdge(int32_t id, const NGViewCamera& camera,
                                                     const NGClipboardDataCustomEdge& element)
    : NGClipboardDataView(camera), mId(id) {
    CopyElementFrom(element);
}

// Copies the element's own values only. The record's id and camera stay, so SetAfterCustomEdge can
// replace the element without changing what the record belongs to.
void NGClipboardDataCustomEdge::CopyElementFrom(const NGClipboardDataCustomEdge& other) {
    mElementType = other.mElementType;
    mElementIndex = other.mElementIndex;
    mEye = other.mEye;
    mNearStart = other.mNearStart;
    mStartAngle = other.mStartAngle;
    mEndAngle = other.mEndAngle;
}

bool NGClipboardDataCustomEdge::IsEqual(const NGClipboardData& other) const {
    const NGClipboardDataCustomEdge* o = other.AsCustomEdge();
    return o != nullptr && mElementType == o->mElementType && mElementIndex == o->mElementIndex &&
           mEye == o->mEye && mStartAngle == o->mStartAngle && mEndAngle == o->mEndAngle;
}

// ---- History ----

void NGClipboard::Clear() {
    mCurrent = 0;
    mBefore.clear();
    mAfter.clear();
}

// Drops the records newer than the current one from both lists, so that a new step continues from
// the state the user went back to. With mCurrent at 2, the list e, d, c, b, a becomes c, b, a, and
// c is then current at index 0.
void NGClipboard::TrimToCurrent() {
    if (mCurrent <= 0) {
        return;
    }
    for (List* list : {&mBefore, &mAfter}) {
        // The lists can differ in length, for example between a Before record and its After, so
        // the count is limited for each list separately to keep the erase inside its range.
        const size_t n = std::min(list->size(), static_cast<size_t>(mCurrent));
        list->erase(list->begin(), list->begin() + static_cast<long>(n));
    }
    mCurrent = 0;
}

// Takes ownership of the record and puts it at the front. The list must be mBefore or mAfter
// itself, as its address decides whether the step is complete.
void NGClipboard::Record(List& list, std::unique_ptr<NGClipboardData> record) {
    TrimToCurrent();
    // Makes room at the old end before the insert: with a capacity of 3, a list of 3 loses its
    // oldest record and ends at 3 again. The test for empty ends the loop when the capacity is
    // zero or less; the new record is still inserted then.
    while (!list.empty() && static_cast<int>(list.size()) >= mCapacity) {
        list.pop_back();
    }
    list.insert(list.begin(), std::move(record));
    // Only the After record completes a pair. Compacting on the Before record would compare it
    // with the After of the previous step.
    if (&list == &mAfter) {
        Compact();
    }
}

// Leaves the three point lists empty; the shape variants do the reverse and set angle and shifts
// to 0. Either way the unused half is equal on both sides of a step and cannot affect the
// comparison.
bool NGClipboard::AddBeforeLens(const NGViewCamera& camera, int32_t id, double angle, double shiftX,
                                double shiftY, bool editEdge, bool editShelf, bool editHoles) {
    Record(mBefore,
           std::make_unique<NGClipboardDataLens>(
               id, camera, angle, shiftX, shiftY, std::vector<NGPoint2D>{},
               std::vector<NGPoint2D>{}, std::vector<NGPoint2D>{}, editEdge, editShelf, editHoles));
    return true;
}

// Record compacts at once, so a step that changed nothing is already gone from both lists when
// this returns true.
bool NGClipboard::AddAfterLens(const NGViewCamera& camera, int32_t id, double angle, double shiftX,
                               double shiftY, bool editEdge, bool editShelf, bool editHoles) {
    Record(mAfter,
           std::make_unique<NGClipboardDataLens>(
               id, camera, angle, shiftX, shiftY, std::vector<NGPoint2D>{},
               std::vector<NGPoint2D>{}, std::vector<NGPoint2D>{}, editEdge, editShelf, editHoles));
    return true;
}

bool NGClipboard::AddBeforeLensShape(const NGViewCamera& camera, int32_t id,
                                     const std::vector<NGPoint2D>& edgePoints,
                                     const std::vector<NGPoint2D>& shelfPoints,
                                     const std::vector<NGPoint2D>& holePoints, bool editEdge,
                                     bool editShelf, bool editHoles) {
    Record(mBefore,
           std::make_unique<NGClipboardDataLens>(id, camera, 0.0, 0.0, 0.0, edgePoints, shelfPoints,
                                                 holePoints, editEdge, editShelf, editHoles));
    return true;
}

bool NGClipboard::AddAfterLensShape(const NGViewCamera& camera, int32_t id,
                                    const std::vector<NGPoint2D>& edgePoints,
                                    const std::vector<NGPoint2D>& shelfPoints,
                                    const std::vector<NGPoint2D>& holePoints, bool editEdge,
                                    bool editShelf, bool editHoles) {
    Record(mAfter,
           std::make_unique<NGClipboardDataLens>(id, camera, 0.0, 0.0, 0.0, edgePoints, shelfPoints,
                                                 holePoints, editEdge, editShelf, editHoles));
    return true;
}

// A view record holds nothing but the camera, so the id is not stored and any camera difference
// makes the step count.
bool NGClipboard::AddBeforeView(const NGViewCamera& camera, int32_t /*id*/) {
    Record(mBefore, std::make_unique<NGClipboardDataView>(camera));
    return true;
}

bool NGClipboard::AddAfterView(const NGViewCamera& camera, int32_t /*id*/) {
    Record(mAfter, std::make_unique<NGClipboardDataView>(camera));
    return true;
}

bool NGClipboard::AddBeforePoints(const NGViewCamera& camera, int32_t id,
                                  const NGClipboardPoints& points) {
    Record(mBefore, std::make_unique<NGClipboardDataPoints>(id, camera, points));
    return true;
}

bool NGClipboard::AddAfterPoints(const NGViewCamera& camera, int32_t id,
                                 const NGClipboardPoints& points) {
    Record(mAfter, std::make_unique<NGClipboardDataPoints>(id, camera, points));
    return true;
}

bool NGClipboard::AddBeforeCustomEdge(const NGViewCamera& camera, int32_t id,
                                      const NGClipboardDataCustomEdge& element) {
    Record(mBefore, std::make_unique<NGClipboardDataCustomEdge>(id, camera, element));
    return true;
}

bool NGClipboard::AddAfterCustomEdge(const NGViewCamera& camera, int32_t id,
                                     const NGClipboardDataCustomEdge& element) {
    Record(mAfter, std::make_unique<NGClipboardDataCustomEdge>(id, camera, element));
    return true;
}

// Gives null when mCurrent lies outside the list or the record there is not a lens record, so
// callers need just one test. The list keeps ownership, and the pointer is good only until that
// record is erased.
NGClipboardDataLens* NGClipboard::CurrentLens(const List& list) const {
    if (mCurrent < 0 || mCurrent >= static_cast<int>(list.size())) {
        return nullptr;
    }
    return list[static_cast<size_t>(mCurrent)]->AsLens();
}

// Overwrites the numbers of the current record in place and leaves its points, flags and camera
// alone. Nothing is trimmed or compacted here, so a step stays in the history even if its two
// sides now match.
bool NGClipboard::SetBeforeLensValues(double angle, double shiftX, double shiftY) {
    NGClipboardDataLens* record = CurrentLens(mBefore);
    if (record == nullptr) {
        return false;
    }
    record->mAngle = angle;
    record->mShiftX = shiftX;
    record->mShiftY = shiftY;
    if (sDebugMode) {
        DumpLensRecord("clipboardDataLens", *record);
    }
    return true;
}

// On false the three outputs are left untouched, so the caller's earlier values remain.
bool NGClipboard::GetBeforeLensValues(double& angle, double& shiftX, double& shiftY) const {
    const NGClipboardDataLens* record = CurrentLens(mBefore);
    if (record == nullptr) {
        return false;
    }
    angle = record->mAngle;
    shiftX = record->mShiftX;
    shiftY = record->mShiftY;
    return true;
}

bool NGClipboard::SetAfterLensValues(double angle, double shiftX, double shiftY) {
    NGClipboardDataLens* record = CurrentLens(mAfter);
    if (record == nullptr) {
        return false;
    }
    record->mAngle = angle;
    record->mShiftX = shiftX;
    record->mShiftY = shiftY;
    return true;
}

bool NGClipboard::GetAfterLensValues(double& angle, double& shiftX, double& shiftY) const {
    const NGClipboardDataLens* record = CurrentLens(mAfter);
    if (record == nullptr) {
        return false;
    }
    angle = record->mAngle;
    shiftX = record->mShiftX;
    shiftY = record->mShiftY;
    return true;
}

bool NGClipboard::SetAfterPoints(const NGClipboardPoints& points) {
    if (mCurrent < 0 || mCurrent >= AfterCount()) {
        return false;
    }
    NGClipboardDataPoints* record = mAfter[static_cast<size_t>(mCurrent)]->AsPoints();
    if (record == nullptr) {
        return false;
    }
    // The id is kept aside and put back after Assign, so the record retains its own id whatever
    // the given points carry.
    const int32_t id = record->mPoints.mId;
    record->mPoints.Assign(points);
    record->mPoints.mId = id;
    return true;
}

bool NGClipboard::SetAfterCustomEdge(const NGClipboardDataCustomEdge& element) {
    if (mCurrent < 0 || mCurrent >= AfterCount()) {
        return false;
    }
    NGClipboardDataCustomEdge* record = mAfter[static_cast<size_t>(mCurrent)]->AsCustomEdge();
    if (record == nullptr) {
        return false;
    }
    record->CopyElementFrom(element);
    return true;
}

// Looks only at the newest records and removes at most one from each list. True means a whole step
// was dropped; false is also the answer when just the longer list was shortened.
bool NGClipboard::Compact() {
    if (!mBefore.empty() && !mAfter.empty() && mBefore[0]->IsEqual(*mAfter[0])) {
        mBefore.erase(mBefore.begin());
        mAfter.erase(mAfter.begin());
        return true;
    }
    // Brings unequal lists closer by removing the newest record of the longer one. After two
    // Before records and one After, the second Before goes and the first is paired with the After.
    // Equal lists with fewer than two steps have no previous step to compare with.
    if (mBefore.size() != mAfter.size() || mBefore.size() < 2) {
        if (mBefore.size() > mAfter.size()) {
            mBefore.erase(mBefore.begin());
        } else if (mAfter.size() > mBefore.size()) {
            mAfter.erase(mAfter.begin());
        }
        return false;
    }
    // Both sides must repeat: two successive steps from angle 10 to 20 become one, while 10 to 20
    // followed by 20 to 30 stays as two.
    if (mBefore[0]->IsEqual(*mBefore[1]) && mAfter[0]->IsEqual(*mAfter[1])) {
        mBefore.erase(mBefore.begin());
        mAfter.erase(mAfter.begin());
        return true;
    }
    return false;
}

// Clears all three lists first, so a part that is switched off or absent from the lens comes back
// empty and not with old points. The answer is true in every case.
bool NGClipboard::CollectLensShape(const NLens& lens, bool withEdge, bool withShelf, bool withHoles,
                                   std::vector<NGPoint2D>& edgePoints,
                                   std::vector<NGPoint2D>& shelfPoints,
                                   std::vector<NGPoint2D>& holePoints) {
    edgePoints.clear();
    shelfPoints.clear();
    holePoints.clear();
    if (withEdge && lens.GetEdge() != nullptr) {
        AppendShape(*lens.GetEdge(), edgePoints);
    }
    if (withShelf && lens.GetShelf() != nullptr) {
        AppendShape(*lens.GetShelf(), shelfPoints);
    }
    if (withHoles) {
        for (int32_t i = 0; i < lens.GetDrillFeatureCount(); ++i) {
            const NDrillFeature* f = lens.GetDrillFeatureAt(i);
            if (f == nullptr) {
                continue;
            }
            // Each feature gives two points, start then end, and a null feature gives none: three
            // features with the middle one null yield four points. Positions in the list therefore
            // need not match feature indices.
            holePoints.emplace_back(f->GetStartX(), f->GetStartY());
            holePoints.emplace_back(f->GetEndX(), f->GetEndY());
        }
    }
    return true;
}

std::string NGClipboard::FormatLensRecord(const std::string& name,
                                          const NGClipboardDataLens& record) {
    // The address is printed through a pointer conversion: it is 64 bits wide.
    const void* address = &record;
    const auto& r = record.mReserved;
    // Records with id 9 print their ten reserved values in place of angle, shifts and flags. The
    // number of values must match the format: ten in this branch, three numbers and three words in
    // the other. An angle of 1.5 prints as 1.50000000.
    if (record.mId == 9) {
        return NUtils::FormatC(
            "%s = %p, %0.8f, %0.8f, %0.8f, %0.8f, %0.8f, %0.8f, %0.8f, %0.8f, "
            "%0.8f, %0.8f",
            name.c_str(), address, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]);
    }
    return NUtils::FormatC(
        "%s = %p, %0.8f, %0.8f, %0.8f, %s, %s, %s", name.c_str(), address, record.mAngle,
        record.mShiftX, record.mShiftY, record.mEditEdge ? "true" : "false",
        record.mEditShelf ? "true" : "false", record.mEditHoles ? "true" : "false");
}

void NGClipboard::DumpLensRecord(const std::string& name, const NGClipboardDataLens& record) {
    std::string line = FormatLensRecord(name, record);
    // The line was formatted into a buffer of 4096 characters.
    if (line.size() > 4095) {
        // One place of the buffer belongs to the terminating zero, so a line of 5000 characters is
        // cut to 4095.
        line.resize(4095);
    }
    if (sDebugOutput != nullptr) {
        sDebugOutput(line);
    }
}
