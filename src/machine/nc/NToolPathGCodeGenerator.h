#pragma once
// The G-code generator of an edging cycle: a thread that turns the phases the tool-path planning
// finishes into NC programs, in plan order, ahead of the machine. It writes one program for each
// phase that has motion for the machine (probing, cutting, tool change) and keeps the program's
// writer under the phase's index until the generator is deleted. The edging cycle runs the phases
// in the same order and, for each, waits until the generator holds its program (or has failed on
// it, or has passed it) and then has the motion system run the file.
//
// It needs of the machine only what a cycle is handed (NCycleMachine): the coordinate system, the
// tool catalogue and the settings' collision snapshot; tests hand it an offline machine or the
// in-process fake.
//
// Every program starts where the previous one left the machine (the first at the machine's axis
// position when the generator was built), so a program may be written for a position the machine
// has not reached yet.
//
// Threads: the generator's own thread "ToolPathGCodeGenerator" writes; the edging cycle's thread
// (or a screen) asks for programs and status and stops it. Stopping is cooperative: the thread
// polls its stop flag while it waits for a phase and at every point it writes, and Stop joins it.
// A program abandoned by a stop is never handed over.
//
// A phase that the planning holds back at a pause awaiting the operator gets its program while
// it is held; the generator passes the phase only once it is published, and a failure of that
// program counts from then on, as if it had been written then.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "src/machine/BnrGCodeGenerator.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/toolpath/NPhaseToolPath.h"
#include "src/toolpath/NPhaseType.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NSemaphore.h"
#include "src/utils/core/NThread.h"

class NCycleMachine;
class NTool;
class NToolPath;
class NToolPathGCodeGenerator;

// Writes the probing program of the phase (phase types 2 and 8) through the generator's writer
// operations; installed by the owner before Start (NProbingProgram::WriteForGenerator).
using NProbingProgramWriter =
    std::function<void(NToolPathGCodeGenerator& generator, const NPhaseToolPath& phase)>;

class NToolPathGCodeGenerator : public NThread {
public:
    // Errors of a phase, recorded as the generator's failure on that phase.
    // The phase has no points.
    static constexpr int32_t kNoPoints = 6304;
    // No tool at the phase's holder position (or, for probing, no cutter nor Corvan tool).
    static constexpr int32_t kNoTool = 6302;
    // The program file could not be created or written.
    static constexpr int32_t kProgramNotWritten = 40124;
    // "Low Disk Space": the program was not written whole, the NC folder's disk is full.
    static constexpr int32_t kNcFolderFull = 6411;
    // A probing phase but no probing writer installed.
    static constexpr int32_t kNoProbingWriter = 6305;
    // A cutting, polishing or drilling phase whose spindle speed (the material's value for its
    // tool) is 0: its program is refused before a file is made, so the tool never runs still.
    // The operator is told that the program cannot be made; the cycle log names the phase, its
    // tool and the material's value.
    static constexpr int32_t kNoSpindleSpeed = kProgramNotWritten;

    // Polling period while waiting for the plan and for a phase, program milliseconds; a
    // publication of the planning ends a wait early.
    static constexpr uint32_t kPhasePollMs = 50;
    // How long Stop waits between log lines while the thread ends.
    static constexpr uint32_t kStopWaitMs = 5000;

    // The thread is created suspended; the machine and the tool path are not owned and outlive
    // the generator.
    NToolPathGCodeGenerator(NCycleMachine* machine, NToolPath* toolPath, double probeHeightOffset);
    // Stops and joins the thread, then deletes every program writer.
    ~NToolPathGCodeGenerator() override;

    NToolPathGCodeGenerator(const NToolPathGCodeGenerator&) = delete;
    NToolPathGCodeGenerator& operator=(const NToolPathGCodeGenerator&) = delete;

    // Before Start only.
    void SetProbingProgramWriter(NProbingProgramWriter writer);

    // Clears the stop request and starts the thread.
    void Start();
    // Asks the thread to stop and returns once it has ended (at once when it never ran). A
    // program being written is abandoned at its next point.
    void Stop();

    // ---- read from the cycle's thread
    bool IsFinished() const { return mFinished.load(); }
    bool HasProgram(int32_t phaseIndex) const;
    // The program of the phase, borrowed (the generator keeps it); null when there is none.
    BnrGCodeGenerator* GetProgram(int32_t phaseIndex) const;
    // The generator has moved past the phase, with or without a program for it.
    bool IsPhasePassed(int32_t phaseIndex) const { return phaseIndex < mPhaseIndex.load(); }
    bool HasError() const { return mHasError.load(); }
    int32_t GetErrorCode() const { return mErrorCode.load(); }
    // Waits at most the given time (program milliseconds) for the generator to move on: a
    // program handed over, a phase passed, a failure or the end. The cycle polls with it, so
    // that it sees a new program at once rather than at its next poll; one waiter only.
    void WaitForProgress(uint32_t milliseconds);
    int32_t GetErrorPhase() const { return mErrorPhase.load(); }
    double GetProbeHeightOffset() const { return mProbeHeightOffset; }

    // ---- used by the program writers, on the generator's thread
    NCycleMachine* GetParts() const { return mParts; }
    // The phase being written, null between phases.
    const NPhaseToolPath* GetCurrentPhase() const { return mCurrentPhase.get(); }
    int32_t GetPhaseIndex() const { return mPhaseIndex.load(); }
    bool IsStopRequested() const { return mStopRequested.load(); }
    NCS_AxisPosition GetLastPosition() const { return mLastPosition; }
    void SetLastPosition(const NCS_AxisPosition& position) { mLastPosition = position; }
    int32_t GetLastMode() const { return mLastMode; }
    // The collision description of the phase's program: the machine's offsets and clamp height,
    // every state flag off, and the shape of the phase's tool. Throws NException kNoTool when the
    // phase's tool is missing. Without a phase argument: of the current phase.
    CDS::NCollisionConfig BuildCollisionConfig(const NPhaseToolPath* phase) const;
    CDS::NCollisionConfig BuildCollisionConfig() const {
        return BuildCollisionConfig(GetCurrentPhase());
    }
    // The length of the phase's tool (holder position at least 1; 1 without a phase). Throws
    // NException kNoTool when the holder is empty.
    double GetPhaseToolLength(const NPhaseToolPath* phase) const;
    double GetPhaseToolLength() const { return GetPhaseToolLength(GetCurrentPhase()); }
    // A new numbered program for the machine's coordinate system and the phase's collision
    // description, starting its checks at the last position.
    std::unique_ptr<BnrGCodeGenerator> CreateProgram(const NPhaseToolPath* phase) const;
    std::unique_ptr<BnrGCodeGenerator> CreateProgram() const {
        return CreateProgram(GetCurrentPhase());
    }
    // Closes the program, records where it leaves the machine and the mode it leaves, and keeps
    // it under the current phase index. A program whose file could not be written is kept too,
    // and is the generator's failure on that phase.
    void HandOverProgram(std::unique_ptr<BnrGCodeGenerator> program, const NCS_AxisPosition& end,
                         int32_t mode);
    // Drops a half-written program: nothing is handed over and its file is removed.
    static void AbandonProgram(std::unique_ptr<BnrGCodeGenerator> program);

    // The generator's log source, for the writers' lines.
    const NLogSource& GetLog() const { return mLog; }

protected:
    void Run() override;

private:
    // Polls for the plan's phase count until it is known or a stop is requested; -1 on a stop.
    int32_t WaitForPhaseCount();
    // Polls for the phase of mPhaseIndex; null on a stop, or when the planning has failed and
    // will publish no more phases.
    std::shared_ptr<const NPhaseToolPath> WaitForPhase();
    // Writes the phase's program (when it has one) and logs how long that took.
    void WritePhaseAndLog(const NPhaseToolPath& phase);
    // The writer of the phase's type (NProbingProgram through the installed writer,
    // NCuttingProgram, NToolChangeProgram); a writer's NException (31002 axis limit, 32000
    // collision, or one of the phase errors above) is the generator's failure on the phase.
    void WritePhase(const NPhaseToolPath& phase);
    // While a held phase is written its failure is kept back (mHeldError) until it is published.
    void RecordError(int32_t number);
    // The tool of the phase for the collision shape: the holder's tool (holder 1 without a
    // phase), or for probing phases (holder below 1) the installed cutter or Corvan tool; null
    // when missing.
    const NTool* CollisionTool(const NPhaseToolPath* phase) const;

    std::atomic<bool> mStopRequested{false};
    NLogSource mLog{"ToolPathGCodeGenerator"};
    NCycleMachine* mParts;
    NToolPath* mToolPath;
    NProbingProgramWriter mProbingWriter;
    // Written and read on the generator's thread only.
    std::shared_ptr<const NPhaseToolPath> mCurrentPhase;
    NCS_AxisPosition mLastPosition;
    double mProbeHeightOffset;
    int32_t mLastMode = 1;
    // The index of the held phase whose program was written, -1 none; its failure, 0 none; and
    // whether it is being written.
    int32_t mHeldWritten = -1;
    int32_t mHeldError = 0;
    bool mWritingHeld = false;
    // Status, written by the generator's thread, read by the cycle's.
    std::atomic<int32_t> mPhaseIndex{0};
    std::atomic<int32_t> mPhaseCount{0};
    std::atomic<int32_t> mErrorCode{0};
    std::atomic<int32_t> mErrorPhase{-1};
    std::atomic<bool> mHasError{false};
    std::atomic<bool> mFinished{false};
    // released whenever the status or the programs change; counts 0 and 1
    NSemaphore mProgress{"ToolPathGCodeGeneratorProgress", 0, 1};
    // guards mPrograms; a program is inserted only after its file is closed
    mutable std::mutex mProgramsLock;
    std::map<int32_t, std::unique_ptr<BnrGCodeGenerator>> mPrograms;
};
