#pragma once
// The job screen's cycle input: the one record every cycle start, the tool-size calibration and
// the preview begin from, filled from the current job, the settings and the catalogues, and the
// preview's Refresh that rebuilds it. Filling it also writes the settings' bevel limits and
// adjustments into the job's lenses, so that whatever runs next sees one consistent job.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/materials/NCycleParams.h"
#include "src/utils/core/NLog.h"

class NJob;
class TJobEnvironment;
class TJobForm;

class TJobCycleInput {
public:
    // The form whose job, items and environment the input is filled from (kept, not owned).
    explicit TJobCycleInput(TJobForm& form);
    TJobCycleInput(const TJobCycleInput&) = delete;
    TJobCycleInput& operator=(const TJobCycleInput&) = delete;

    // Replaces the record by a fresh, empty one; a cycle that may still read the one before
    // keeps it among the retired ones until no cycle runs.
    void Renew();
    // The cycle input of the next start or preview (null before the first preparation).
    NCycleParams* GetCycleParams() const { return mCycleParams.get(); }
    // Fills the cycle input from the job, the settings and the catalogues, and writes the
    // settings' bevel limits and adjustments into the job's lenses.
    void FillCycleInput(NCycleParams& params);
    // Puts each non-recut eye's blank outline, a circle, under the shape by the decentration.
    void PositionBlankEdges();
    bool MayRebuildLensRules() const;
    // The preview frame's Refresh button: enabled when the preview is out of date; pressed.
    void EnablePreviewRefresh();
    void RefreshFromPreviewFrame();
    // Job loading notes that the job came from its previous-job file.
    void SetPreviousJobLoaded(bool loaded) { mPreviousJobLoaded = loaded; }
    bool IsPreviousJobLoaded() const { return mPreviousJobLoaded; }
    // The Large Block box's value (0 or 1), bound to its item.
    int32_t& LargeBlockValue() { return mLargeBlock; }
    bool GetLargeBlock() const { return mLargeBlock != 0; }

private:
    TJobForm& mForm;
    // The session's current job (always the same object).
    NJob* mJob;
    TJobEnvironment& mEnvironment;
    std::unique_ptr<NCycleParams> mCycleParams;
    std::vector<std::unique_ptr<NCycleParams>> mRetiredCycleParams;
    bool mPreviousJobLoaded = false;
    int32_t mLargeBlock = 0;
    NLogSource mLog{"JobScreen"};
};
