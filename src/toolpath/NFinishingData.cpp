/*
 * Hands a finished 5D path to a finishing-data phase that writes it to a data file. Begin must run
 * first: it copies the input's working points into this processor's output and converts them to
 * plain points. ProcessItem then has the factory make the phase, gives it the file and passes it
 * the points.
 */
#include "src/toolpath/NFinishingData.h"

#include "src/toolpath/NSpiralParameters.h"
#include "src/toolpath/NToolPathErrors.h"

namespace NFinishingDataGeometry {

std::vector<NPoint> DataPointsOf(const std::vector<NPoint5D>& points) {
    std::vector<NPoint> data;
    data.reserve(points.size());
    for (const NPoint5D& p : points) {
        NPoint point;
        point.SetPolar(p.GetRadius(), p.GetAngle().GetRadians());
        point.SetBasePolar(p.GetBaseRadius(), p.GetBaseAngle().GetRadians());
        point.SetFinalPolar(p.GetFinalRadius(), p.GetFinalAngle().GetRadians());
        point.SetZ(p.GetZ());
        point.SetTilt(p.GetTilt().GetRadians());
        point.SetWrap(p.GetWrap().GetRadians());
        data.push_back(point);
    }
    return data;
}

}  // namespace NFinishingDataGeometry

NCreateFinishingData::NCreateFinishingData(NPoint5DTaskProcessor* input,
                                           const NSpiralParameters* params, std::string fileName,
                                           int32_t fileMode, NDataPhaseFactory factory)
    : NPoint5DTaskProcessor(params),
      mInput(input),
      mFileName(std::move(fileName)),
      mFileMode(fileMode),
      mFactory(std::move(factory)) {
    // Starts disabled, so whoever wants the file has to enable the processor.
    SetEnabled(false);
}

void NCreateFinishingData::Begin() {
    GetOutput().CopyWorkingFrom(mInput->GetOutput());
    mPoints = NFinishingDataGeometry::DataPointsOf(GetOutput().GetWorkingPoints());
}

// The item number is ignored; each call writes the whole point list.
void NCreateFinishingData::ProcessItem(uint32_t) {
    const NSpiralParameters* params = GetSpiralParameters();
    std::unique_ptr<NToolPathPhase> phase =
        mFactory && params != nullptr ? mFactory(NPhaseType::kFinishingData) : nullptr;
    // A missing factory, missing parameters and a factory that returns nothing all end here, so
    // params is not null below.
    if (phase == nullptr) {
        throw NToolPathException(NToolPathError::kCalculationFailed,
                                 "CreateFinishingData has no finishing-data phase to write with");
    }
    phase->SetDataFile(mFileName, mFileMode);
    phase->WriteDataPoints(mPoints, params->GetEdgeTypeFlag(), params->GetTool());
}
