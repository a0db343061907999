/*
 * Takes an outline through five linked processors, from shape points to an evenly spaced path of
 * the tool's centre. After the first processor, Begin loads the predecessor's output into the
 * working list, ProcessItem derives points from it, and Finish sets the item count to the number
 * that resulted. Two later steps read the start shape again, so its output must still be there
 * when they begin. Predecessors, parameters and the result outline are plain pointers and must
 * outlive the run.
 */
#include "src/toolpath/NOutlineChain.h"

#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"

namespace {

// Fetched at each call, so a processor built without parameters fails when it first needs the
// radius, not at construction.
double ToolRadiusOf(const NPoint5DTaskProcessor& processor) {
    const NSpiralParameters* params = processor.GetSpiralParameters();
    if (params == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 processor.GetName() + " has no phase parameters");
    }
    return params->GetToolRadius();
}

}  // namespace

NStartShape::NStartShape(std::vector<NPoint> outline)
    : NPoint5DTaskProcessor(nullptr), mOutline(std::move(outline)) {
    SetCsvColumns(NCsvColumn::kX | NCsvColumn::kY);
    SetEnabled(true);
}

void NStartShape::Begin() {
    if (mOutline.empty()) {
        throw NToolPathException(NToolPathError::kEmptyOutline, "The outline has no points");
    }
    SetItemCount(static_cast<uint32_t>(mOutline.size()));
}

void NStartShape::ProcessItem(uint32_t item) {
    GetOutput().Append(NOutlineGeometry::StartShapePoint(mOutline[item]));
}

void NStartShape::Finish() {
    GetOutput().Publish();
    SetItemCount(GetOutput().GetCount());
}

NFindToolPath::NFindToolPath(NPoint5DTaskProcessor* predecessor, const NSpiralParameters* params)
    : NPoint5DTaskProcessor(params), mPredecessor(predecessor) {
    SetCsvColumns(NCsvColumn::kX | NCsvColumn::kY);
    SetEnabled(true);
}

void NFindToolPath::Begin() {
    GetOutput().CopyFrom(mPredecessor->GetOutput());
    SetItemCount(GetOutput().GetWorkingCount());
}

void NFindToolPath::ProcessItem(uint32_t item) {
    std::vector<NPoint5D>& published = GetOutput().GetPoints();
    const std::vector<NPoint5D>& working = GetOutput().GetWorkingPoints();
    // The first item sizes the published list and later ones write only their own slot. The
    // neighbours are read from the working points, which stay unmodified.
    if (published.size() != working.size()) {
        published.resize(working.size());
    }
    published[item] = NOutlineGeometry::ToolCentrePoint(working, item, ToolRadiusOf(*this));
}

void NFindToolPath::Finish() {
    std::vector<NPoint5D>& published = GetOutput().GetPoints();
    // The end points of an open piece lack a true neighbour on one side, so their bisector was
    // taken across the gap. Five points leave three; one or two leave none.
    if (mOpenPath && !published.empty()) {
        published.erase(published.begin());
        if (!published.empty()) {
            published.pop_back();
        }
    }
    SetItemCount(GetOutput().GetCount());
}

NAddCorners::NAddCorners(NPoint5DTaskProcessor* predecessor, NPoint5DTaskProcessor* startShape,
                         const NSpiralParameters* params)
    : NPoint5DTaskProcessor(params), mPredecessor(predecessor), mStartShape(startShape) {
    SetCsvColumns(NCsvColumn::kAll);
    SetEnabled(true);
}

void NAddCorners::Begin() {
    GetOutput().CopyFrom(mPredecessor->GetOutput());
    mOutline = mStartShape->GetOutput().GetPoints();
    // Items index the outline and the centres with the same number, so differing counts are
    // refused before the first item.
    if (mOutline.size() != GetOutput().GetWorkingCount()) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "AddCorners needs one tool-centre point per outline point");
    }
    GetOutput().GetPoints().reserve(mOutline.size());
    SetItemCount(GetOutput().GetWorkingCount());
}

// An item appends one point or a whole arc, so items must run in ascending order to keep the path
// in sequence.
void NAddCorners::ProcessItem(uint32_t item) {
    NOutlineGeometry::AddCornerItem(mOutline, GetOutput().GetWorkingPoints(), item,
                                    ToolRadiusOf(*this), GetOutput().GetPoints());
}

void NAddCorners::Finish() {
    SetItemCount(GetOutput().GetCount());
}

NRemoveDamage::NRemoveDamage(NPoint5DTaskProcessor* predecessor, NPoint5DTaskProcessor* startShape,
                             const NSpiralParameters* params, std::vector<NPoint>* resultOutline)
    : NPoint5DTaskProcessor(params),
      mPredecessor(predecessor),
      mStartShape(startShape),
      mResultOutline(resultOutline) {
    SetCsvColumns(NCsvColumn::kAll);
    SetEnabled(true);
}

void NRemoveDamage::Begin() {
    GetOutput().CopyFrom(mPredecessor->GetOutput());
    // Fixes the outline and radius for the whole run; ProcessItem uses the test unchecked, so
    // Begin has to come first.
    mTest = std::make_unique<NOutlineGeometry::NDamageTest>(mStartShape->GetOutput().GetPoints(),
                                                            ToolRadiusOf(*this));
    SetItemCount(GetOutput().GetWorkingCount());
}

void NRemoveDamage::ProcessItem(uint32_t item) {
    const NPoint5D& p = GetOutput().GetWorkingPoint(item);
    if (!mTest->IsDamaging(p.GetX(), p.GetY())) {
        GetOutput().GetPoints().push_back(p);
    }
}

void NRemoveDamage::Finish() {
    SetItemCount(GetOutput().GetCount());
    for (NPoint5D& p : GetOutput().GetPoints()) {
        p.SetFinal(p.GetBaseRadius(), p.GetBaseAngle());
    }
    // Appends without clearing, so points already in the list stay in front. Only X and Y are
    // carried over.
    if (mResultOutline != nullptr) {
        for (const NPoint5D& p : GetOutput().GetPoints()) {
            NPoint shape;
            shape.SetXY(p.GetX(), p.GetY());
            mResultOutline->push_back(shape);
        }
    }
}

NSpaceToolPath::NSpaceToolPath(NPoint5DTaskProcessor* predecessor)
    : NPoint5DTaskProcessor(nullptr), mPredecessor(predecessor) {
    SetCsvColumns(NCsvColumn::kAll);
    SetEnabled(true);
}

void NSpaceToolPath::Begin() {
    GetOutput().CopyFrom(mPredecessor->GetOutput());
}

void NSpaceToolPath::ProcessItem(uint32_t /*item*/) {
    std::vector<NPoint5D>& working = GetOutput().GetWorkingPoints();
    // Replaces the whole working list, so a second item would re-space the result of the first.
    working = NOutlineGeometry::RespacePath(working);
}

void NSpaceToolPath::Finish() {
    // The corner test looks two places to either side, so it needs the complete list, and it must
    // precede Publish for the flags to reach the published points.
    NOutlineGeometry::FlagRespacedCorners(GetOutput().GetWorkingPoints());
    GetOutput().Publish();
    SetItemCount(GetOutput().GetCount());
}
