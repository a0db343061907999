/*
 * Walks the plan's phases by index on its own thread and lets the writer for each phase's type
 * build the program. A writer takes its program from CreateProgram and gives it back through
 * HandOverProgram, or drops it through AbandonProgram. mLastPosition passes from one handed-over
 * program to the next, so phases have to be written in plan order. A writer's exception ends in
 * RecordError, and Run writes no further phase after a recorded failure. Other threads read the
 * atomics and the locked program map, and mProgress wakes the one that waits.
 */
#include "src/machine/nc/NToolPathGCodeGenerator.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "src/machine/NCoordinateSystem.h"
#include "src/machine/NToolShape.h"
#include "src/machine/nc/NCuttingProgramWriter.h"
#include "src/machine/nc/NToolChangeProgramWriter.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/materials/NListOfTools.h"
#include "src/toolpath/NToolPath.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

// The machine is asked for its axis position here, not in Start: if it moves between the two
// calls, the first program still begins its checks at the old position.
NToolPathGCodeGenerator::NToolPathGCodeGenerator(NCycleMachine* machine, NToolPath* toolPath,
                                                 double probeHeightOffset)
    : NThread(0, "ToolPathGCodeGenerator"),
      mParts(machine),
      mToolPath(toolPath),
      mLastPosition(machine->GetCoordinateSystem()->GetAxisPosition()),
      mProbeHeightOffset(probeHeightOffset) {}

NToolPathGCodeGenerator::~NToolPathGCodeGenerator() {
    // Joined while the members still exist; the base class is destroyed after them, too late for a
    // thread that still uses the programs and the log.
    Stop();
}

void NToolPathGCodeGenerator::SetProbingProgramWriter(NProbingProgramWriter writer) {
    // Stored without a lock although the generator's thread calls it, hence the rule to install it
    // before Start.
    mProbingWriter = std::move(writer);
}

void NToolPathGCodeGenerator::Start() {
    // Cleared before Resume, because Run returns at once when it finds the flag set.
    mStopRequested.store(false);
    Resume();
}

void NToolPathGCodeGenerator::Stop() {
    mStopRequested.store(true);
    // There is no give-up: each wait that runs out only adds a log line, so the caller blocks for
    // as long as a writer takes to notice the flag.
    while (!WaitForEnd(kStopWaitMs)) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Waiting for the G-code generator to end.");
    }
}

bool NToolPathGCodeGenerator::HasProgram(int32_t phaseIndex) const {
    const std::lock_guard<std::mutex> lock(mProgramsLock);
    // Also true for a program whose file failed, since HandOverProgram keeps those too; HasError
    // tells the difference.
    return mPrograms.count(phaseIndex) != 0;
}

void NToolPathGCodeGenerator::WaitForProgress(uint32_t milliseconds) {
    mProgress.WaitFor(milliseconds);
}

BnrGCodeGenerator* NToolPathGCodeGenerator::GetProgram(int32_t phaseIndex) const {
    const std::lock_guard<std::mutex> lock(mProgramsLock);
    const auto found = mPrograms.find(phaseIndex);
    // The pointer stays good after the lock is released: entries are not erased or replaced while
    // the generator lives.
    return found != mPrograms.end() ? found->second.get() : nullptr;
}

// ---------------------------------------------------------------------------- the thread

void NToolPathGCodeGenerator::Run() {
    if (mStopRequested.load()) {
        return;
    }
    mPhaseCount.store(WaitForPhaseCount());
    while (mPhaseIndex.load() < mPhaseCount.load() && !mStopRequested.load()) {
        mCurrentPhase = WaitForPhase();
        if (mCurrentPhase == nullptr) {
            break;
        }
        // WaitForPhase already wrote this phase while it was held; writing it again would make a
        // second program starting from the first one's end position.
        if (mHeldWritten == mPhaseIndex.load()) {
            // Written while the phase was held: only its failure is left to report.
            if (mHeldError != 0) {
                RecordError(mHeldError);
            }
        } else if (!mStopRequested.load() && mCurrentPhase->NeedsExecution()) {
            WritePhaseAndLog(*mCurrentPhase);
        }
        mCurrentPhase.reset();
        // Advanced only after the program is stored or the failure recorded. Done earlier,
        // IsPhasePassed could tell the cycle that no program is coming while one is still being
        // written.
        mPhaseIndex.fetch_add(1);
        mProgress.Release();
        if (mHasError.load()) {
            break;
        }
    }
    mFinished.store(true);
    mProgress.Release();
}

int32_t NToolPathGCodeGenerator::WaitForPhaseCount() {
    // Polled rather than blocked on, so that a stop is seen while the plan is being made.
    while (!mStopRequested.load()) {
        const int32_t count = mToolPath->WaitForPhaseCount(false);
        // Zero is a known count as well: an empty plan ends Run's loop before its first phase, and
        // so does the -1 of a stop.
        if (count >= 0) {
            return count;
        }
        // The first publication follows the count, and a failed planning releases it too.
        mToolPath->WaitForPublication(kPhasePollMs);
    }
    return -1;
}

std::shared_ptr<const NPhaseToolPath> NToolPathGCodeGenerator::WaitForPhase() {
    const int32_t index = mPhaseIndex.load();
    while (!mStopRequested.load()) {
        std::shared_ptr<const NPhaseToolPath> phase = mToolPath->FindPhaseToolPath(index);
        if (phase != nullptr) {
            return phase;
        }
        // A failed planning publishes nothing more; waiting on would never end.
        if (mToolPath->HasError()) {
            // Looked up a second time because the phase may have been published between the first
            // lookup and the error test.
            phase = mToolPath->FindPhaseToolPath(index);
            if (phase == nullptr) {
                NLog::Write(mLog, NLogCategory::Sys, 4,
                            "Tool path failed before phase %d; no further programs",
                            static_cast<int>(index));
            }
            return phase;
        }
        if (mHeldWritten != index) {
            if (std::shared_ptr<const NPhaseToolPath> held =
                    mToolPath->FindHeldPhaseToolPath(index)) {
                // Marked before writing and also for a phase without execution, so that the next
                // passes of this loop do not take up the same held phase again, even after a
                // failure.
                mHeldWritten = index;
                if (held->NeedsExecution()) {
                    // Set here because Run assigns mCurrentPhase only when this method returns,
                    // and the overloads without an argument read it during the write.
                    mCurrentPhase = held;
                    mWritingHeld = true;
                    WritePhaseAndLog(*held);
                    // Reached after a failed write too, as WritePhase turns NException and
                    // std::exception into RecordError calls.
                    mWritingHeld = false;
                    mCurrentPhase.reset();
                }
                continue;
            }
        }
        mToolPath->WaitForPublication(kPhasePollMs);
    }
    return nullptr;
}

void NToolPathGCodeGenerator::WritePhaseAndLog(const NPhaseToolPath& phase) {
    const uint32_t start = GetMilliseconds();
    WritePhase(phase);
    // A phase that failed in its writer, was stopped or has a type without a writer has no program
    // here, and then nothing is logged.
    if (const BnrGCodeGenerator* program = GetProgram(mPhaseIndex.load())) {
        NLog::Write(mLog, NLogCategory::Sys, 6, "Program %s of phase %d written in %u ms",
                    program->GetProgramName().c_str(), static_cast<int>(mPhaseIndex.load()),
                    static_cast<unsigned>(GetElapsedMilliseconds(start)));
    }
}

// A type that matches none of the branches gives neither program nor error; Run simply passes the
// phase.
void NToolPathGCodeGenerator::WritePhase(const NPhaseToolPath& phase) {
    const int32_t type = phase.GetPhaseType();
    try {
        if (type == NPhaseType::kInitialProbing || type == NPhaseType::kProbing) {
            if (!mProbingWriter) {
                NLog::Write(mLog, NLogCategory::Sys, 1, "No probing-program writer for phase %d",
                            static_cast<int>(mPhaseIndex.load()));
                throw NException(kNoProbingWriter, std::string());
            }
            mProbingWriter(*this, phase);
        } else if (type == NPhaseType::kRoughing || NPhaseType::IsCutting(type)) {
            NCuttingProgram::WriteForGenerator(*this, phase);
        } else if (type == NPhaseType::kToolChange) {
            NToolChangeProgram::WriteForGenerator(*this, phase);
        }
    } catch (const NException& e) {
        NLog::Write(mLog, NLogCategory::Sys, 7, "Error Detected: %d %s",
                    static_cast<int>(e.GetNumber()), e.what());
        RecordError(e.GetNumber());
    } catch (const std::exception& e) {
        // Anything else (no memory, a file-system failure) is this phase's failure too; the
        // thread must not die with it.
        NLog::Write(mLog, NLogCategory::Sys, 7, "Error Detected: %d %s", 1, e.what());
        RecordError(1);
    }
}

void NToolPathGCodeGenerator::RecordError(int32_t number) {
    // Publishing the failure now would stop the cycle for a phase still waiting for the operator;
    // Run reports the kept number once the phase is published.
    if (mWritingHeld) {
        mHeldError = number;
        return;
    }
    // The number and phase are set before the flag, so a reader that sees the flag sees both.
    mErrorCode.store(number);
    mErrorPhase.store(mPhaseIndex.load());
    mHasError.store(true);
    mProgress.Release();
}

// ---------------------------------------------------------------------------- writer frame

const NTool* NToolPathGCodeGenerator::CollisionTool(const NPhaseToolPath* phase) const {
    const NListOfTools* tools = mParts->GetToolStore()->GetTools();
    const int32_t holder = phase != nullptr ? phase->GetTool() : 1;
    if (holder >= 1) {
        return tools->GetToolAtPosition(holder);
    }
    // For a holder below 1 the cutter wins when both tools are installed.
    const NTool* cutter = tools->GetInstalledCutter();
    return cutter != nullptr ? cutter : tools->GetInstalledCorvanTool();
}

CDS::NCollisionConfig NToolPathGCodeGenerator::BuildCollisionConfig(
    const NPhaseToolPath* phase) const {
    const NTool* tool = CollisionTool(phase);
    if (tool == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "No tool for phase %d",
                    static_cast<int>(mPhaseIndex.load()));
        throw NException(kNoTool, std::string());
    }
    const NCoordinateSystem& cs = *mParts->GetCoordinateSystem();
    // The machine's offsets, clamp height and machine types, every state flag off; the writer
    // sets the probe states as it writes their M-codes.
    CDS::NCollisionConfig config = mParts->GetSettingsCollisionConfig();
    // Set after the snapshot is copied, which would otherwise overwrite it. With a probing height
    // of 100, a first tool Z of 30 and a chuck offset of 5 it becomes 65.
    config.mFirstToolZ = cs.GetProbingHeight() - cs.GetFirstToolZPosition() - cs.GetChuckZOffset();
    config.mToolShape = BuildToolShape(*tool);
    return config;
}

double NToolPathGCodeGenerator::GetPhaseToolLength(const NPhaseToolPath* phase) const {
    // A holder below 1 counts as holder 1 here, whereas CollisionTool turns to the installed
    // tools: 0 reads holder 1, 3 stays 3.
    const int32_t holder = phase != nullptr ? std::max(phase->GetTool(), 1) : 1;
    const NTool* tool = mParts->GetToolStore()->GetTools()->GetToolAtPosition(holder);
    if (tool == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "No tool at holder %d for phase %d",
                    static_cast<int>(holder), static_cast<int>(mPhaseIndex.load()));
        throw NException(kNoTool, std::string());
    }
    return tool->GetLength();
}

std::unique_ptr<BnrGCodeGenerator> NToolPathGCodeGenerator::CreateProgram(
    const NPhaseToolPath* phase) const {
    // The collision description is built before the writer is constructed, so a missing tool
    // throws before there is a program to abandon.
    auto program = std::make_unique<BnrGCodeGenerator>(mParts->GetCoordinateSystem(),
                                                       BuildCollisionConfig(phase));
    program->SetCurrentPosition(mLastPosition);
    return program;
}

void NToolPathGCodeGenerator::HandOverProgram(std::unique_ptr<BnrGCodeGenerator> program,
                                              const NCS_AxisPosition& end, int32_t mode) {
    // Closed first, so that HasError below covers the finished file and no open program gets into
    // the map.
    program->Close();
    mLastPosition = end;
    mLastMode = mode;
    if (program->HasError()) {
        // The cycle would otherwise wait for a program that can never run.
        NLog::Write(mLog, NLogCategory::Sys, 1, "Program %s of phase %d was not written",
                    program->GetProgramName().c_str(), static_cast<int>(mPhaseIndex.load()));
        // Recorded before the program is inserted: for a published phase, whoever finds the
        // program can already see its failure.
        RecordError(program->IsDiskFull() ? kNcFolderFull : kProgramNotWritten);
    }
    {
        const std::lock_guard<std::mutex> lock(mProgramsLock);
        mPrograms.emplace(mPhaseIndex.load(), std::move(program));
    }
    mProgress.Release();
}

void NToolPathGCodeGenerator::AbandonProgram(std::unique_ptr<BnrGCodeGenerator> program) {
    const std::string path = program->GetFilePath();
    // The path is copied before the writer goes, and the writer goes before the removal, because
    // some platforms refuse to delete a file that is still open.
    program.reset();
    // The error code keeps the removal from throwing: writers call this inside a catch block,
    // where a new exception would replace the failure they are about to rethrow.
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
