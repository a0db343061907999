#pragma once
// The job limits check of the job screen: before a cycle starts the current job must be complete
// and fit the machine and the installed tools.

#include <cstdint>

#include "UI/JobScreen/JobScreen.h"
#include "src/utils/core/NLog.h"

class CTextItem;
class NEye;
class NJob;

class TJobLimits {
public:
    // The form whose job, items and environment the check reads (kept, not owned).
    explicit TJobLimits(TJobForm& form);

    // The whole check: stops at the first failure, tells the operator, puts the keypad focus on
    // the field to fix and flags the lens views for a redraw. True while the form is hidden.
    bool CheckLimitations();
    // The first mandatory field the active eye lacks, and the side frame that holds it.
    bool FindMissingJobField(TJobForm::TSideFrame& frame, CTextItem*& item);

private:
    static constexpr int32_t kLensSimulationMode = 4;
    static constexpr int32_t kGrooverType = 5;
    static constexpr int32_t kMillType = 8;
    static constexpr double kDefaultCarvingDiameter = 90.0;

    bool FailLimits(const char* text);
    // The steps of CheckLimitations in their order; each answers whether the check may go on
    // (a failing one has told the operator already).
    bool CheckSimulationData(NEye& eye);
    bool CheckDrillInstalled(bool hasDrillFeatures, int32_t drillPosition);
    bool CheckJobFields();
    bool CheckBlankRanges(NEye& eye);
    bool CheckGrooveDepth(NEye& eye);
    bool CheckLensHeight(NEye& eye);
    bool CheckEdgeTilt(NEye& eye);
    bool CheckDrillSize(NEye& eye, bool hasDrillFeatures, int32_t drillPosition);
    bool CheckCarvingDepth(NEye& eye);
    bool CheckNumberFields();

    TJobForm& mForm;
    // The session's current job (always the same object).
    NJob* mJob;
    TJobEnvironment& mEnvironment;
    NLogSource mLog{"JobScreen"};
};
