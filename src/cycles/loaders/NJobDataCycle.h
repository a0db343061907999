#pragma once
// The job-data machine of the automation cell (loader type 2): the cell's controller reads the
// barcode of each tray and needs the job behind it (eyes to make, lens types, powers) before its
// robot picks the lens. This machine is the edger's side of that exchange. It waits for the
// controller's command 2001 with the barcode, asks the job screen to fetch the job (status
// "GetJobData"), takes the screen's answer (its own command 2003: fetched and valid, 2004: not),
// reports the job data to the controller under "/cycle/JobData/status/", and waits for the
// controller's 2002 before it takes the next barcode:
//
//   READY --2001--> DOWNLOAD_JOB --2003/2004--> PROCESS_JOB --> JOB_READY --2002--> READY
//
// A barcode that is not usable as a job number (the program's file-name sanitizer would change
// it, it would not fit a job number, or nothing of it is left) never reaches the job screen: it
// is answered like a failed fetch, with "Do" = 78 alone. A failed fetch is no error of the
// machine. Controller commands of another state stay pending until their state is reached;
// commands that no state awaits are taken off the slot and logged, so they cannot block it.
//
// The machine runs on the utility state machine's thread from construction until RequestStop;
// it never times out. The controller is reached through the machine's link to the cell
// (NCycleMachine::GetCellLink); a machine without one (no cell) leaves the machine waiting in
// READY.
//
// Threads: the states run on the cycle's thread; the link's thread stores the controller's
// command values (atomics and a locked text inside the link); the job screen observes
// "GetJobData" (notified on the cycle's thread) and answers from its own thread through
// SetJob and NUtils::NCycle::SendCommand. Hand-over: from SetJob until the machine has reached
// JOB_READY the machine reads the job; the screen changes nothing in it meanwhile.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "src/utils/core/NLog.h"
#include "src/utils/cycle/NCycle.h"
#include "src/utils/cycle/NCycleMessage.h"
#include "src/utils/setup/NParam.h"

class NCellLink;
class NCycleMachine;
class NJob;

class NJobDataCycleStatus : public NUtils::NCycleStatus {
public:
    NJobDataCycleStatus();

    // The job the screen fetched for the last barcode, or none; not owned.
    void SetJob(NJob* job);
    NJob* GetJob() const;

    // The barcode of the tray, as the controller sent it with 2001 (only usable job numbers).
    NStringParam mBarcodeJobNumber;
    // Raised when the job screen is to fetch the job named by "BarcodeJobNumber"; the screen
    // lowers it when it takes the request.
    NBoolParam mGetJobData;
    // The outcome of the fetch: true after 2003, false after 2004 or a refused barcode.
    NBoolParam mJobDownloaded;

private:
    mutable std::mutex mJobLock;  // guards mJob
    NJob* mJob = nullptr;
};

class NJobDataCycle : public NUtils::NCycle {
public:
    // The controller's commands and the job screen's answers.
    static constexpr int32_t kBarcodeRead = 2001;
    static constexpr int32_t kJobDataTaken = 2002;
    static constexpr int32_t kJobFetched = 2003;
    static constexpr int32_t kJobNotFetched = 2004;
    // "Do" when there is no job to report ('N').
    static constexpr int32_t kNoJob = 78;
    // The largest power the controller accepts; larger ones (and unset ones) are sent as 0.
    static constexpr double kMaxPower = 30.0;

    // Takes the status over (a new one when null); the thread starts in READY at once. The
    // machine is the one a cycle is handed (the cell's link among its parts).
    NJobDataCycle(std::unique_ptr<NJobDataCycleStatus> status, NCycleMachine* machine);
    // Stops the thread and waits for it before the group leaves the registry.
    ~NJobDataCycle() override;

    NJobDataCycleStatus& GetJobDataStatus() { return *mJobDataStatus; }

    // Whether the barcode may name a job: the sanitizer leaves it as it is and it fits a job
    // number. Answers false with the reason otherwise.
    static bool IsUsableJobNumber(const std::string& barcode, std::string& why);

private:
    struct Parts;
    explicit NJobDataCycle(Parts parts);

    NJobDataCycleStatus* mJobDataStatus;
};

// The base of the machine's states: the machine and the status travel from state to state.
class NJobDataCycleState : public NUtils::NCycleState {
public:
    NJobDataCycleState(NJobDataCycleStatus* status, std::unique_ptr<NUtils::NCycleState> error,
                       NCycleMachine* machine, bool final);
    ~NJobDataCycleState() override;

    // Sends the state's name to "<group path>status/CycleState" at the controller.
    void PublishState(const std::string& groupPath) override;

protected:
    // The link to the cell's controller, or null when the machine has none.
    NCellLink* CellLink() const;
    // Takes the controller's command when it is the awaited one (its text parameter into text
    // when given) and answers true. A pending command that no state of the machine awaits is
    // taken off the slot and logged; any other stays pending. Nothing is cleared while nothing
    // is pending.
    bool TakeControllerCommand(int32_t awaited, std::string* text = nullptr);
    // The cycle's log source ("JobData").
    const NLogSource& LogSource() const;

    NCycleMachine* mParts;
    NJobDataCycleStatus* mStatus;
};

// The state a failure leads to: the machine stays there until it is stopped.
class NJobDataErrorState : public NJobDataCycleState {
public:
    NJobDataErrorState(NJobDataCycleStatus* status, NCycleMachine* machine);
    void ExecuteState() override {}
    std::unique_ptr<NUtils::NCycleState> GetNextState(NUtils::NCycleCommand&) override {
        return nullptr;
    }
};

namespace NJobDataState {

// Waits for the controller's barcode (2001).
class READY : public NJobDataCycleState {
public:
    READY(NJobDataCycleStatus* status, NCycleMachine* machine);
    void ExecuteState() override {}
    std::unique_ptr<NUtils::NCycleState> GetNextState(NUtils::NCycleCommand& command) override;
};

// Asks the job screen for the job and waits for its answer (2003 or 2004).
class DOWNLOAD_JOB : public NJobDataCycleState {
public:
    DOWNLOAD_JOB(NJobDataCycleStatus* status, NCycleMachine* machine);
    void ExecuteState() override;
    std::unique_ptr<NUtils::NCycleState> GetNextState(NUtils::NCycleCommand& command) override;
};

// Sends the job data to the controller, or "Do" = 78 alone when there is no job.
class PROCESS_JOB : public NJobDataCycleState {
public:
    PROCESS_JOB(NJobDataCycleStatus* status, NCycleMachine* machine);
    void ExecuteState() override;
    std::unique_ptr<NUtils::NCycleState> GetNextState(NUtils::NCycleCommand& command) override;
};

// Waits for the controller to take the job data (2002).
class JOB_READY : public NJobDataCycleState {
public:
    JOB_READY(NJobDataCycleStatus* status, NCycleMachine* machine);
    void ExecuteState() override {}
    std::unique_ptr<NUtils::NCycleState> GetNextState(NUtils::NCycleCommand& command) override;
};

}  // namespace NJobDataState
