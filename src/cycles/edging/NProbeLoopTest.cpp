/*
 * Repeats the program of a probing phase and keeps a record of each completed pass.
 * ExecuteProbingPhase gets the loop count from BeginLoops, then calls RunLoop until the count is
 * reached or a stop or error ends the run. RunLoop starts the program, has the probe records
 * checked and sent to the planning, waits for the program to end, and then calls RecordProbeLoop
 * and EndLoop in that order. The repeatability test changes only the count and what follows each
 * record, through BeginLoops and EndLoop.
 */
#include "src/cycles/edging/NProbeLoopTest.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "src/cycles/edging/NProbeDataCheck.h"
#include "src/machine/BnrEventListener.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NMachineFolders.h"
#include "src/machine/NMachineProbeData.h"
#include "src/machine/NProbe.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NFile.h"
#include "src/utils/core/NFormat.h"

namespace {

constexpr uint32_t kReplaceText = 0;

std::string TempFolder() {
    const std::string folder = NMachineFolders::GetTempFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// Writes the text to the file, replacing it or appending to it; a file that cannot be opened is
// left as it is (the loop goes on without that diagnostic).
void WriteText(const std::string& path, const std::string& text, bool append) {
    NFileWriter writer(path, append ? kFileAppend : kReplaceText);
    writer.Open();
    writer.WriteString(text);
    writer.Close();
}

}  // namespace

NProbeLoopTest::~NProbeLoopTest() {
    // The cycle's thread calls overrides of this class, so it has to finish before this body ends;
    // afterwards virtual calls would reach the base versions.
    WaitForEnd();
}

NProbeLoopRepeatabilityTest::~NProbeLoopRepeatabilityTest() {
    // The wait in the base destructor would come too late here: by then BeginLoops and EndLoop
    // would resolve to NProbeLoopTest's own versions.
    WaitForEnd();
}

void NProbeLoopTest::ExecuteCuttingPhase(const NPhaseToolPath&, int32_t) {}

void NProbeLoopTest::ContinuePhaseAfterWait() {}

bool NProbeLoopTest::IsLastLoop(int32_t loop) const {
    // For 5 loops, loop 4 is the last. An unbounded run (0) has no last loop.
    return mTotalLoops > 0 && loop >= mTotalLoops - 1;
}

void NProbeLoopTest::ExecuteProbingPhase(const NPhaseToolPath& phase, int32_t phaseIndex) {
    NProbesPart* probing = GetParts()->GetProbingSystem();
    // Without a program the phase ends before BeginLoops, so counters and statistics are left as
    // they were.
    if (WaitForProgram(phaseIndex) == nullptr) {
        return;
    }
    mTotalLoops = BeginLoops();
    probing->SetProbeSettings(0, probing->GetProbeReadDelay());
    // A phase of 9 points runs once; one of 10 points is repeated.
    const bool looping = phase.GetPointCount() > kLoopPoints;
    if (IsStopping()) {
        return;
    }
    SetCoolant(&phase);
    for (int32_t loop = 0;; ++loop) {
        // False without a stop means an error: the loop is left by the break, so the coolant call
        // below still runs.
        if (!RunLoop(phase, phaseIndex, loop)) {
            if (IsStopping()) {
                // Stopped while the program ran: the ending takes over from here.
                return;
            }
            break;
        }
        // With a total of 3, the run ends after loop 2, since 2 + 1 reaches the total. A short
        // phase always leaves after loop 0.
        if (!looping || IsInError() || IsStopping() ||
            (mTotalLoops > 0 && loop + 1 >= mTotalLoops)) {
            break;
        }
    }
    SetCoolant(nullptr);
    // A short phase does not stop the cycle, so later phases of the plan can still run.
    if (looping) {
        // The test ends itself, so that the frame ends on the stopped path.
        Stop();
    }
}

bool NProbeLoopTest::RunLoop(const NPhaseToolPath& phase, int32_t phaseIndex, int32_t loop) {
    NCycleMachine* machine = GetParts();
    NProbesPart* probing = machine->GetProbingSystem();
    BnrEventListener listener(BnrCommand::kRunNCProgram);
    try {
        RunGCodeFile(phaseIndex, listener);
        if (IsStopping() || IsInError()) {
            machine->RemoveEventListener(&listener);
            return false;
        }
        const BnrRawProbeData raw(false, true);
        std::unique_ptr<NMachineProbeData> front;
        std::unique_ptr<NMachineProbeData> back;
        MakeProbeRecords(raw, front, back);
        // The data is checked and sent before the wait for the program's end. Records too short
        // for a loop throw here, and the handler below removes the listener before passing the
        // exception on.
        const NProbeDataCheck::NFindings findings =
            NProbeDataCheck::CheckAndSend(*front, *back, phase, probing->GetClosedDifference(),
                                          probing->GetTipOffset(), *GetToolPath(), mEdgingLog);
        WaitForGCodeFile(phaseIndex, listener);
        // A stop during the wait drops this loop: it gets no numbered files, raw lines or EndLoop
        // call. An error alone does not; the loop is recorded and ExecuteProbingPhase then ends
        // the run.
        if (IsStopping()) {
            return false;
        }
        RecordProbeLoop(raw, *front, *back, findings.noLens, findings.probeFellOff, loop);
        EndLoop(raw, *front, *back, loop);
    } catch (...) {
        // The listener lives on this stack; the server must not report into it afterwards.
        machine->RemoveEventListener(&listener);
        throw;
    }
    return true;
}

void NProbeLoopTest::RecordProbeLoop(const BnrRawProbeData& raw, const NMachineProbeData& front,
                                     const NMachineProbeData& back, bool noLens, bool probeFellOff,
                                     int32_t loop) {
    const int number = static_cast<int>(loop);
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 6, "Loop #%d", number);
    const std::string folder = TempFolder();
    if (probeFellOff || noLens) {
        // The files are written before the error is raised, so the data of the failing loop is
        // kept. This branch also covers the last loop.
        front.WriteCsv(folder + NUtils::FormatC("FELL-ProbeFrontData%06d.csv", number));
        back.WriteCsv(folder + NUtils::FormatC("FELL-ProbeBackData%06d.csv", number));
        if (mStopOnProbeFall.load()) {
            UnrecoverableError(kProbeFell);
        }
    } else if (!IsLastLoop(loop)) {
        // The last loop needs no numbered copy: no later loop of the run replaces the files
        // CheckAndSend wrote for it.
        front.WriteCsv(folder + NUtils::FormatC("ProbeFrontData%06d.csv", number));
        back.WriteCsv(folder + NUtils::FormatC("ProbeBackData%06d.csv", number));
    }

    // The raw readings of both probes, one line per loop: the lower probe's (the front), then
    // the upper probe's (the back).
    std::string lowerLine;
    std::string upperLine;
    // A loop without raw points still adds an empty line, so line n + 1 belongs to loop n.
    for (size_t row = 0; row < raw.GetCount(); ++row) {
        const BnrRawProbePoint point = raw.GetPoint(row);
        const char* separator = row == 0 ? "" : ",";
        lowerLine += separator + std::to_string(point.lower);
        upperLine += separator + std::to_string(point.upper);
    }
    lowerLine += '\n';
    upperLine += '\n';
    // Loop numbers restart with each probing phase, so even a short phase that runs once empties
    // the raw files of the phase before it.
    if (loop == 0) {
        WriteText(folder + kRawFrontFile, std::string(), false);
        WriteText(folder + kRawBackFile, std::string(), false);
    }
    WriteText(folder + kRawFrontFile, lowerLine, true);
    WriteText(folder + kRawBackFile, upperLine, true);

    NUtils::NClock::Sleep(kSettleMs);
    NProbesPart* probing = GetParts()->GetProbingSystem();
    const double upper = probing->GetUpperProbe().GetPosition();
    const double lower = probing->GetLowerProbe().GetPosition();
    NLog::Write(mEdgingLog, NLogCategory::Cycle, 6, "Probe closed position (%0.3fmm,%0.3fmm)",
                upper, lower);
    // The upper probe comes first in this file.
    WriteText(folder + kClosedPositionFile, NUtils::FormatC("%0.3f,%0.3f\n", upper, lower), true);
}

// ---------------------------------------------------------------------------- repeatability

int32_t NProbeLoopRepeatabilityTest::BeginLoops() {
    // The default is stored back, so it also holds for later runs. A count of 0 with 5 warm-up
    // loops gives 100 + 5 = 105. The lower limit of 1 below matters because ExecuteProbingPhase
    // takes a total of 0 or less as unbounded.
    if (mLoopCount.load() < 1) {
        mLoopCount.store(kDefaultLoops);
    }
    GetStatistics().ResetCount();
    mStatisticsCount.store(0);
    // At least one loop, whatever the warm-up says.
    return std::max(1, mLoopCount.load() + mWarmUpLoops.load());
}

void NProbeLoopRepeatabilityTest::EndLoop(const BnrRawProbeData& raw, NMachineProbeData& front,
                                          NMachineProbeData& back, int32_t loop) {
    // With 2 warm-up loops, loops 0 and 1 are skipped (1 and 2 are not above 2) and loop 2 is the
    // first to count.
    if (loop + 1 > mWarmUpLoops.load()) {
        AddLoopToStatistics(raw, front, back);
    }
    // The count is stored before the event goes out, so a receiver reading it finds this loop
    // included.
    mLoopsDone.store(loop + 1);
    NotifyEvent(kLoopDoneEvent);
}
