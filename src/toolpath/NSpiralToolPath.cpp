/*
 * Connects the spiral geometries to the processor chain. Each constructor picks a geometry and
 * hands it to the shared base, which gives it the published points of two earlier processors in
 * Begin, has it append to the working points item by item, and publishes them in Finish. The steps
 * must run in that order, and both source processors must have published before Begin. The
 * geometry keeps a reference to the phase parameters, so these must outlive the processor. The
 * wide-groove processors also read the groove's sizes from the lens, tool and material just before
 * the geometry starts.
 */
#include "src/toolpath/NSpiralToolPath.h"

#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/materials/NMaterialParams.h"
#include "src/materials/NTool.h"
#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"

namespace {

// Runs while the constructor arguments are being built, so null parameters throw here before the
// geometry can bind a reference to them.
const NSpiralParameters& Required(const NSpiralParameters* params) {
    if (params == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "The spiral has no phase parameters");
    }
    return *params;
}

}  // namespace

NSpiralToolPath::NSpiralToolPath(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                                 const NSpiralParameters* params)
    : NSpiralToolPath(startPath, finalPath, params,
                      std::make_unique<NSpiralPath>(Required(params))) {}

NSpiralToolPath::NSpiralToolPath(NPoint5DTaskProcessor* startPath, NPoint5DTaskProcessor* finalPath,
                                 const NSpiralParameters* params,
                                 std::unique_ptr<NSpiralPath> geometry)
    : NPoint5DTaskProcessor(params),
      mStartPath(startPath),
      mFinalPath(finalPath),
      mGeometry(std::move(geometry)) {
    SetEnabled(true);
}

void NSpiralToolPath::Begin() {
    mGeometry->Begin(mStartPath->GetOutput().GetPoints(), mFinalPath->GetOutput().GetPoints());
    // The item count is only a first guess at the size: an item may append no point or many, and
    // the wide-groove geometries count whole groove steps as items.
    GetOutput().GetWorkingPoints().reserve(static_cast<size_t>(mGeometry->GetItemCount()));
}

void NSpiralToolPath::ProcessItem(uint32_t item) {
    mGeometry->MakeItem(static_cast<int32_t>(item), GetOutput().GetWorkingPoints());
}

void NSpiralToolPath::Finish() {
    // Publishing comes first, because once mFinished is set GetItemCount takes its number from the
    // output.
    GetOutput().Publish();
    mFinished = true;
}

uint32_t NSpiralToolPath::GetItemCount() const {
    // Before the run 1, from Begin the geometry's items, after Finish the published points.
    if (mFinished) {
        return GetOutput().GetCount();
    }
    return static_cast<uint32_t>(mGeometry->GetItemCount());
}

std::string NSpiralToolPath::GetCsvHeader() const {
    return "X,Y,Z,Angle,Radius";
}

// Reads the working points, so rows can be had during the run too; a row past the end gives an
// empty string. The five values must keep the order of GetCsvHeader.
std::string NSpiralToolPath::GetCsvValues(uint32_t row) const {
    if (row >= GetOutput().GetWorkingCount()) {
        return std::string();
    }
    const NPoint5D& p = GetOutput().GetWorkingPoint(row);
    return FormatCsvNumber(p.GetX()) + "," + FormatCsvNumber(p.GetY()) + "," +
           FormatCsvNumber(p.GetZ()) + "," + FormatCsvNumber(p.GetAngle().GetRadians()) + "," +
           FormatCsvNumber(p.GetRadius());
}

NSpiralZToolPath::NSpiralZToolPath(NPoint5DTaskProcessor* startPath,
                                   NPoint5DTaskProcessor* finalPath, double depth,
                                   const NSpiralParameters* params)
    : NSpiralToolPath(startPath, finalPath, params,
                      std::make_unique<NSpiralZPath>(Required(params), depth)) {}

NStepSpiralToolPath::NStepSpiralToolPath(NPoint5DTaskProcessor* startPath,
                                         NPoint5DTaskProcessor* finalPath,
                                         const NSpiralParameters* params)
    : NSpiralToolPath(startPath, finalPath, params,
                      std::make_unique<NStepSpiralPath>(Required(params))) {}

NTwoPhaseSpiralToolPath::NTwoPhaseSpiralToolPath(NPoint5DTaskProcessor* startPath,
                                                 NPoint5DTaskProcessor* finalPath,
                                                 const NSpiralParameters* params)
    : NSpiralToolPath(startPath, finalPath, params,
                      std::make_unique<NTwoPhaseSpiralPath>(Required(params))) {}

NWideGroove WideGrooveOf(const NSpiralParameters& params) {
    const NEye* eye = params.GetEye();
    // A missing eye or lens is passed on as a null edge, so the single test below covers the whole
    // chain.
    const NLens* lens = eye != nullptr ? eye->GetFinishedLens() : nullptr;
    const NEdge* edge = lens != nullptr ? lens->GetEdge() : nullptr;
    if (edge == nullptr || params.GetTool() == nullptr || params.GetMaterialParams() == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "A wide groove needs the finished lens's edge, the groover and "
                                 "its material parameters");
    }
    NWideGroove groove;
    groove.grooveWidth = edge->GetGrooveWidth();
    groove.grooveDepth = edge->GetGrooveDepth();
    groove.grooverWidth = params.GetTool()->GetGrooverWidth();
    groove.wideningFeed = params.GetMaterialParams()->GetGrooveWideningFeed();
    return groove;
}

// The geometry is built with a default NWideGroove; Begin fills in the real sizes before anything
// is counted.
NWideGrooveSpiral::NWideGrooveSpiral(NPoint5DTaskProcessor* startPath,
                                     NPoint5DTaskProcessor* finalPath,
                                     const NSpiralParameters* params)
    : NWideGrooveSpiral(startPath, finalPath, params,
                        std::make_unique<NWideGrooveSpiralPath>(Required(params), NWideGroove{})) {}

NWideGrooveSpiral::NWideGrooveSpiral(NPoint5DTaskProcessor* startPath,
                                     NPoint5DTaskProcessor* finalPath,
                                     const NSpiralParameters* params,
                                     std::unique_ptr<NWideGrooveSpiralPath> geometry)
    : NSpiralToolPath(startPath, finalPath, params, std::move(geometry)) {}

// SetGroove has to come before the base Begin, which checks the groover width and derives the step
// and widening counts from the groove.
void NWideGrooveSpiral::Begin() {
    // The constructors give this processor a wide-groove geometry only.
    static_cast<NWideGrooveSpiralPath&>(Geometry()).SetGroove(WideGrooveOf(*GetSpiralParameters()));
    NSpiralToolPath::Begin();
}

NTwoPhaseWideGrooveSpiral::NTwoPhaseWideGrooveSpiral(NPoint5DTaskProcessor* startPath,
                                                     NPoint5DTaskProcessor* finalPath,
                                                     const NSpiralParameters* params)
    : NWideGrooveSpiral(
          startPath, finalPath, params,
          std::make_unique<NTwoPhaseWideGrooveSpiralPath>(Required(params), NWideGroove{})) {}
