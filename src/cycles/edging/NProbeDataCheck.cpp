/*
 * Judges a probing phase's front and back records, then passes their points and the verdict to the
 * planning. CheckAndSend saves both records first and only then calls Check, so the files exist
 * even when Check throws. Check itself only computes: it touches no file, log or planning.
 */
#include "src/cycles/edging/NProbeDataCheck.h"

#include <filesystem>
#include <system_error>

#include "src/cycles/NCycleException.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NMachineProbeData.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NPhaseType.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NLog.h"

namespace NProbeDataCheck {

namespace {}  // namespace

NFindings Check(const NMachineProbeData& front, const NMachineProbeData& back,
                const NPhaseToolPath& phase, double closedDifference) {
    if (!front.HasLoop() || !back.HasLoop()) {
        throw NCycleException(kTooFewPoints);
    }
    NFindings findings;
    findings.largestDifference = front.MaxDifference(back);
    findings.threshold = closedDifference + kNoLensMargin;
    // With a closed difference of 0.5 mm the threshold is 0.7 mm: a largest difference of 0.6
    // means no lens, 0.8 means a lens.
    findings.noLens = findings.largestDifference <= findings.threshold;
    // A phase carrying this flag never reports a finding, though the measured difference and
    // threshold stay filled in.
    if (phase.IsInitialProbeFlag()) {
        findings.noLens = false;
        findings.probeFellOff = false;
    } else if (phase.GetPhaseType() == NPhaseType::kInitialProbing) {
        findings.probeFellOff = front.InitialProbeFellOff(findings.threshold, back);
    } else {
        findings.probeFellOff = front.ProbeFellOff(findings.threshold, back);
    }
    return findings;
}

NFindings CheckAndSend(const NMachineProbeData& front, const NMachineProbeData& back,
                       const NPhaseToolPath& phase, double closedDifference, double tipOffset,
                       NToolPath& toolPath, const NLogSource& log) {
    const std::string folder = NMachineFolders::GetTempFolder();
    std::error_code ignored;
    // The error_code overload reports a failure through its argument instead of throwing, so a
    // folder that cannot be created does not end the check here.
    std::filesystem::create_directories(folder, ignored);
    front.WriteCsv(folder + kFrontFile);
    back.WriteCsv(folder + kBackFile);

    const NFindings findings = Check(front, back, phase, closedDifference);
    if (findings.noLens) {
        NLog::Write(log, NLogCategory::Cycle, 1, "No Lens Detected!");
        // The last field shows the closed difference the threshold was made from.
        NLog::Write(log, NLogCategory::Cycle, 6, "No lens = %d (%0.3fmm<%0.3fmm) %0.3fmm",
                    findings.noLens ? 1 : 0, findings.largestDifference, findings.threshold,
                    closedDifference);
    }
    NLog::Write(log, NLogCategory::Sys, 4, "Sending Probe data");
    // The planning receives pointers to the point lists, so both records must stay alive through
    // this call.
    toolPath.SendProbeData(&front.GetPoints(), &back.GetPoints(), findings.noLens, false,
                           findings.probeFellOff, tipOffset);
    return findings;
}

}  // namespace NProbeDataCheck
