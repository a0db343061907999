#pragma once
// The finishing data: the finishing path with its Z, tilt and wrap recorded in the phase's data
// document. When the job's phase list has no finishing-data phase of its own, the finishing phase
// adds NCreateFinishingData after its second tilt processor: it copies the tilted points into
// shape points and has a short-lived finishing-data phase write them to the document's file.

#include <cstdint>
#include <string>
#include <vector>

#include "src/toolpath/NPoint.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/toolpath/NToolPathPhase.h"

namespace NFinishingDataGeometry {

// The shape points of tool-path points: point, base and final point, Z, tilt and wrap.
std::vector<NPoint> DataPointsOf(const std::vector<NPoint5D>& points);

}  // namespace NFinishingDataGeometry

class NCreateFinishingData : public NPoint5DTaskProcessor {
public:
    // The factory makes the finishing-data phase (type 12) that writes the document; a run
    // without one is refused (NToolPathError::kCalculationFailed).
    NCreateFinishingData(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                         std::string fileName, int32_t fileMode, NDataPhaseFactory factory);

    void Begin() override;
    // Writes the document.
    void ProcessItem(uint32_t item) override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "CreateFinishingData"; }
    uint32_t GetItemCount() const override { return 1; }
    std::string GetCsvHeader() const override { return std::string(); }
    std::string GetCsvValues(uint32_t) const override { return std::string(); }

    const std::vector<NPoint>& GetPoints() const { return mPoints; }

private:
    NPoint5DTaskProcessor* mInput;
    std::string mFileName;
    int32_t mFileMode;
    NDataPhaseFactory mFactory;
    std::vector<NPoint> mPoints;
};
