#pragma once
// The blockless-loading state machine: on a machine whose loader is an automation cell (loader
// type 2) the cell's robot puts bare lenses on the chuck, and the edger behaves as one station of
// the cell. The machine waits for the numbered commands the cell's controller writes into the
// edger's command variables over the automation I/O link (NCellLink, NRacIo on the machine),
// turns the chuck to the loading
// and unloading angles, holds and releases the lens, runs one edging cycle per lens (started
// without machine, in the blockless start mode) and publishes its state name back to the cell.
//
// Commands of the cell: 1001 ready (START_RAC to READY), 1002 unload at an angle, 1003 the robot
// holds the finished lens, 1004 unloading done, 1005 load at an angle, 1006 the lens lies on the
// chuck, 1007 start edging (eye; a non-empty text: load the next job), 1008 the cell's error.
//
// A command stays pending until the state that awaits it takes it. READY and START_RAC take and
// discard (logged) any other pending command; the slot is cleared only when a command is pending,
// so a command that arrives between a look and the clear is never lost. The controller's values
// are checked before anything moves: an angle outside -90 to 90 degrees leads to the error state.
//
// The machine runs on the utility state-machine cycle (group "cycle/Edger", log source "Edger")
// from construction until RequestStop; its error state is left only by a stop.
//
// Threads: the states run on the cycle's thread; the observer updates of CYCLE_RUNNING on the
// edging cycle's thread; RequestStop, SetCycleParams, GetEdgingCycle and the job accessors come
// from the job screen. What the states share lives in one context object: the job is fixed at
// construction, the cycle parameters are an atomic, the edging cycle is guarded by the
// context's lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "src/utils/core/NObserver.h"
#include "src/utils/cycle/NCycle.h"
#include "src/utils/cycle/NCycleMessage.h"
#include "src/utils/setup/NParam.h"

class NCycleParams;
class NEdgingCycle;
class NEye;
class NJob;
class NCellLink;
class NCycleMachine;

class NBlocklessCycleStatus : public NUtils::NCycleStatus {
public:
    NBlocklessCycleStatus();

    // Angle in degrees to which the chuck turns for loading and unloading (commands 1002, 1005).
    NDoubleParam mChuckAngle;
    // The eye of the lens just loaded (command 1007).
    NIntParam mEyeToCut;
    // Set when command 1007 carries a text: the job screen is to load the next job (it resets it).
    NBoolParam mLoadNextJob;
    // The running edging cycle's error number, or its tool-path error.
    NIntParam mCycleOrMachineErrorCode;
    // The kind of the phase whose question the edging cycle asks.
    NIntParam mQuestionCode;
};

// Makes the edging cycle of one lens on the machine the blockless cycle drives (tests give
// theirs over a plan of their own).
using NBlocklessEdgingFactory =
    std::function<std::unique_ptr<NEdgingCycle>(NCycleMachine*, NEye*, NCycleParams*)>;

// What every state of one machine works with; owned by the cycle and by its states together.
struct NBlocklessContext {
    NBlocklessCycleStatus* status = nullptr;
    NCycleMachine* machine = nullptr;
    NJob* job = nullptr;
    NBlocklessEdgingFactory makeEdgingCycle;
    std::atomic<NCycleParams*> params{nullptr};
    // Whether START_CYCLE locked the machine and CYCLE_RUNNING has not yet unlocked it.
    std::atomic<bool> machineLocked{false};
    // START_CYCLE made the edging cycle; CYCLE_RUNNING starts it once it watches it, so that no
    // early question, pause or failure of the cycle goes unheard.
    std::atomic<bool> edgingToStart{false};
    // The parameters of the command last taken, read before it was acknowledged (the cell may
    // write the next command's as soon as the flag is lowered); on the cycle's thread only.
    int takenInt = 0;
    double takenDouble = 0.0;
    std::string takenText;

    // The edging cycle of the current lens, or null; replaced only by START_CYCLE, and only once
    // the previous one has ended.
    NEdgingCycle* GetEdgingCycle() const;
    void SetEdgingCycle(std::unique_ptr<NEdgingCycle> cycle);
    // Hands the edging cycle over (null when none).
    std::unique_ptr<NEdgingCycle> TakeEdgingCycle();

private:
    // guards edging
    mutable std::mutex edgingLock;
    std::unique_ptr<NEdgingCycle> edging;
};

// The base of every state: the shared context, the link, the machine's actions unless offline,
// and the command slot.
class NBlocklessCycleState : public NUtils::NCycleState {
public:
    // Every state but the error state is built with an error state of its own.
    explicit NBlocklessCycleState(std::shared_ptr<NBlocklessContext> context,
                                  bool withErrorState = true);

    void ExecuteState() override { Enter(); }
    std::unique_ptr<NUtils::NCycleState> GetNextState(NUtils::NCycleCommand& command) override;
    // Sends the state's name to "<group>/status/CycleState" on the link.
    void PublishState(const std::string& groupPath) override;

    const std::shared_ptr<NBlocklessContext>& GetContext() const { return mContext; }

protected:
    virtual void Enter() = 0;
    // The successor, or none to be asked again.
    virtual std::unique_ptr<NUtils::NCycleState> Next() = 0;

    template <typename State>
    std::unique_ptr<NUtils::NCycleState> Make() const {
        return std::make_unique<State>(mContext);
    }

    NBlocklessCycleStatus& Status() const { return *mContext->status; }
    NCycleMachine* Machine() const { return mContext->machine; }
    NCellLink* Rac() const;
    bool Offline() const;
    const NLogSource& Source() const;
    // A step of the machine, in category cycle at level 4.
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Takes the pending command when its number is one of `awaited` and answers the number, its
    // parameters kept in the context. With
    // `discardOthers` any other pending command is taken and dropped (logged); without it, it
    // stays pending for the state that awaits it. Answers 0 and writes nothing when no command
    // is pending.
    int Take(std::initializer_list<int> awaited, bool discardOthers);
    // Stores the angle of a loading or unloading command in "ChuckAngle". An angle outside -90
    // to 90 degrees (or not a number) is refused: logged, "ErrorCode" set, so the loop goes to
    // the error state before anything moves.
    void TakeAngle();

    // The chuck moves of loading and unloading: X then Y to the automation loading preset, then
    // B to "ChuckAngle" and C to the loading position.
    void MoveToPreset();
    void TurnChuck();
    void OpenAutomationDoorAndWait();
    void OpenLensClamp();

private:
    std::shared_ptr<NBlocklessContext> mContext;
};

// The machine stays here, its failure published, until it is stopped. Entering waits for the
// stop: with "ErrorCode" set the loop would otherwise end the machine at once.
class NBlocklessErrorState : public NBlocklessCycleState {
public:
    explicit NBlocklessErrorState(std::shared_ptr<NBlocklessContext> context)
        : NBlocklessCycleState(std::move(context), false) {}

protected:
    void Enter() override;
    std::unique_ptr<NUtils::NCycleState> Next() override { return nullptr; }
};

namespace NBlocklessState {

#define TARVO_BLOCKLESS_STATE(Name)                           \
    class Name : public NBlocklessCycleState {                \
    public:                                                   \
        using NBlocklessCycleState::NBlocklessCycleState;     \
                                                              \
    protected:                                                \
        void Enter() override;                                \
        std::unique_ptr<NUtils::NCycleState> Next() override; \
    }

TARVO_BLOCKLESS_STATE(PREPARE_AUTOMATION);
TARVO_BLOCKLESS_STATE(START_RAC);
TARVO_BLOCKLESS_STATE(READY);
TARVO_BLOCKLESS_STATE(START_LENS_LOADING);
TARVO_BLOCKLESS_STATE(MOVE_TO_LOAD_POS);
TARVO_BLOCKLESS_STATE(TAKE_LENS);
TARVO_BLOCKLESS_STATE(LENS_TAKEN);
TARVO_BLOCKLESS_STATE(START_CYCLE);
TARVO_BLOCKLESS_STATE(START_LENS_UNLOADING);
TARVO_BLOCKLESS_STATE(MOVE_TO_UNLOAD_POS);
TARVO_BLOCKLESS_STATE(RELEASE_LENS);
TARVO_BLOCKLESS_STATE(LENS_RELEASED);
TARVO_BLOCKLESS_STATE(RAC_ERROR);
TARVO_BLOCKLESS_STATE(RAC_ERROR_PROCESSED);

#undef TARVO_BLOCKLESS_STATE

// Watches the edging cycle of the lens until it ends or fails, publishing its errors and
// questions and resuming its planned pauses.
class CYCLE_RUNNING : public NBlocklessCycleState, public NObserver {
public:
    using NBlocklessCycleState::NBlocklessCycleState;
    void Update(NObservable* source, NHint hint) override;

protected:
    void Enter() override;
    std::unique_ptr<NUtils::NCycleState> Next() override;
};

}  // namespace NBlocklessState

class NBlocklessCycle : public NUtils::NCycle {
public:
    // The cell's commands.
    static constexpr int kCellReady = 1001;
    static constexpr int kUnload = 1002;
    static constexpr int kFinishedLensHeld = 1003;
    static constexpr int kUnloadDone = 1004;
    static constexpr int kLoad = 1005;
    static constexpr int kLensOnChuck = 1006;
    static constexpr int kStartEdging = 1007;
    static constexpr int kCellError = 1008;
    // Written to the cell's main cycle once the edger takes part.
    static constexpr int kBlocklessStart = 5000;

    // "ErrorCode" of a value from the cell that cannot be used (an angle outside -90 to 90).
    static constexpr int32_t kValueRefused = 11002;
    // "ErrorCode" when the chuck reports no vacuum in time while unloading.
    static constexpr int32_t kChuckVacuumTimedOut = 10201;
    // "ErrorCode" when a stopped edging cycle does not end in time (the machine stays locked).
    static constexpr int32_t kEdgingCycleNotEnded = 11003;
    // "ErrorCode" when a lens is to be edged without a job or cycle parameters.
    static constexpr int32_t kNoJobData = 20033;

    static constexpr double kMaxChuckAngle = 90.0;
    // Program milliseconds.
    static constexpr uint32_t kChuckVacuumTimeOutMs = 5000;
    static constexpr uint32_t kEdgingEndTimeOutMs = 120000;
    static constexpr uint32_t kOfflineCycleMs = 5000;
    static constexpr double kMoveSpeed = 250.0;
    static constexpr double kChuckTurnX = 250.0;
    static constexpr double kChuckTurnToolLength = 93.0;

    // Starts the machine in PREPARE_AUTOMATION at once. The status may be null (a fresh one);
    // without a factory the edging cycles plan the job's eye themselves, on the same machine
    // (the cell's link among its parts).
    NBlocklessCycle(std::unique_ptr<NBlocklessCycleStatus> status, NCycleMachine* machine,
                    NJob* job, NBlocklessEdgingFactory makeEdgingCycle = {});
    // Stops and joins the machine, then stops the edging cycle and deletes it once it has ended.
    ~NBlocklessCycle() override;

    NBlocklessCycle(const NBlocklessCycle&) = delete;
    NBlocklessCycle& operator=(const NBlocklessCycle&) = delete;

    // The base's stop, then true to "/cycle/Edger/status/StopRequested".
    void RequestStop() override;
    void SetCycleParams(NCycleParams* params) { mContext->params.store(params); }
    NEdgingCycle* GetEdgingCycle() const { return mContext->GetEdgingCycle(); }
    void SetCurrentJob(NJob* job) { mCurrentJob.store(job); }
    NJob* GetCurrentJob() const { return mCurrentJob.load(); }
    void SetNextJob(NJob* job) { mNextJob.store(job); }
    NJob* GetNextJob() const { return mNextJob.load(); }
    NBlocklessCycleStatus& GetBlocklessStatus() { return *mContext->status; }

private:
    explicit NBlocklessCycle(
        std::pair<std::shared_ptr<NBlocklessContext>, std::unique_ptr<NBlocklessCycleStatus>>
            parts);

    std::shared_ptr<NBlocklessContext> mContext;
    std::atomic<NJob*> mCurrentJob{nullptr};
    std::atomic<NJob*> mNextJob{nullptr};
};
