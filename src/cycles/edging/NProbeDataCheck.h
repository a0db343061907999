#pragma once
// The checks the edging cycle makes on the two probe records of a probing phase before it hands
// them to the planning: no lens in the chuck (the probes never drew further apart than when
// closed on nothing) and probe fallen off the lens (the probes met, or a probing loop did not
// close). The planning decides what follows; the loop tests act on the findings themselves.

#include <string>

class NLogSource;
class NMachineProbeData;
class NPhaseToolPath;
class NToolPath;

namespace NProbeDataCheck {

// Added to the probes' closed difference to tell a lens from none, mm.
inline constexpr double kNoLensMargin = 0.2;
// The error of a probing phase whose records have fewer points than a loop needs
// ("The measured probe data is not sufficient for lens calculations.").
inline constexpr int kTooFewPoints = 6007;
// The diagnostic copies of the last probing phase's records, in the temp folder.
inline constexpr const char* kFrontFile = "frontData.csv";
inline constexpr const char* kBackFile = "backData.csv";

struct NFindings {
    bool noLens = false;
    bool probeFellOff = false;
    double largestDifference = 0.0;
    double threshold = 0.0;
};

// Decides both findings for the phase. closedDifference is the probing system's difference of
// the two probes' closed positions, mm. Throws NCycleException kTooFewPoints when a record has
// fewer than two points.
NFindings Check(const NMachineProbeData& front, const NMachineProbeData& back,
                const NPhaseToolPath& phase, double closedDifference);

// The whole check of a probing phase: writes both records to the temp folder, decides the
// findings (logging them through the cycle's log source), and hands both point lists to the
// planning with them; tipOffset is the probing system's tip correction (0.5 or 0). Records
// shorter than a loop are written, then refused as in Check, and nothing is handed on.
NFindings CheckAndSend(const NMachineProbeData& front, const NMachineProbeData& back,
                       const NPhaseToolPath& phase, double closedDifference, double tipOffset,
                       NToolPath& toolPath, const NLogSource& log);

}  // namespace NProbeDataCheck
