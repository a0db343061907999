#include "src/cycles/wizards/NCalibrationCycle.h"

#include <string>
#include <utility>

#include "src/cycles/wizards/NCalibrationWizardFactory.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"

namespace {

// The members of the ids that stand for several others, in order.
constexpr int32_t kTipChangeMembers[] = {37, 9, 12};
constexpr int32_t kBasicMembers[] = {3, 4, 5, 6};
// How long the cycle waits for a stop in progress before it parks a wizard: polls of 100 ms.
constexpr int32_t kStopPolls = 300;

}  // namespace

NCalibrationCycle::NCalibrationCycle(NCycleMachine* machine, int32_t id)
    : NCycle(machine, this), mQueuesPreparations(true) {
    mToolOneReady = machine->GetSpindle()->GetInstalledToolIndex() == 1;
    if (id != 0) {
        AddCalibration(id);
    }
}

NCalibrationCycle::NCalibrationCycle(NCycleMachine* machine)
    : NCycle(machine, this), mQueuesPreparations(false) {
    mToolOneReady = machine->GetSpindle()->GetInstalledToolIndex() == 1;
}

NCalibrationCycle::~NCalibrationCycle() {
    // The frame may still use the wizards.
    WaitForEnd();
}

void NCalibrationCycle::AddCalibration(int32_t id) {
    if (id == kTipChangeAndRecalibration) {
        for (const int32_t member : kTipChangeMembers) {
            AddCalibration(member);
        }
        return;
    }
    if (id == kBasicCalibrations) {
        for (const int32_t member : kBasicMembers) {
            AddCalibration(member);
        }
        return;
    }
    AddWizard(NCalibrationWizardFactory::Build(GetParts(), id));
}

void NCalibrationCycle::AddWizard(std::unique_ptr<NCalibrationWizard> wizard) {
    if (wizard == nullptr) {
        return;
    }
    if (mQueuesPreparations && wizard->NeedsTool() && !mToolOneReady) {
        Append(NCalibrationWizardFactory::Build(GetParts(), 1));
        mToolOneReady = true;
    }
    if (mQueuesPreparations && wizard->NeedsDisk() && !mDiskQueued) {
        std::unique_ptr<NCalibrationWizard> insertion =
            NCalibrationWizardFactory::BuildDiskInsertion(GetParts());
        if (insertion != nullptr) {
            Append(std::move(insertion));
            mDiskQueued = true;
        }
    }
    Append(std::move(wizard));
}

void NCalibrationCycle::Append(std::unique_ptr<NCalibrationWizard> wizard) {
    mWizards.push_back(std::move(wizard));
}

void NCalibrationCycle::Continue() {
    if (mCurrentWizard.load() != nullptr && mWaitingForOperator.load()) {
        mWizardWait.Release();
    }
}

int32_t NCalibrationCycle::GetCurrentWizardId() const {
    const NCalibrationWizard* wizard = mCurrentWizard.load();
    return wizard == nullptr ? 0 : wizard->GetWizardId();
}

int32_t NCalibrationCycle::GetCurrentWizardStep() const {
    const NCalibrationWizard* wizard = mCurrentWizard.load();
    return wizard == nullptr ? -1 : wizard->GetStep();
}

int32_t NCalibrationCycle::GetDuration() const {
    int32_t seconds = 0;
    for (const std::unique_ptr<NCalibrationWizard>& wizard : mWizards) {
        seconds += wizard->GetDuration();
    }
    return seconds;
}

std::vector<int32_t> NCalibrationCycle::GetQueuedWizardIds() const {
    std::vector<int32_t> ids;
    ids.reserve(mWizards.size());
    for (const std::unique_ptr<NCalibrationWizard>& wizard : mWizards) {
        ids.push_back(wizard->GetWizardId());
    }
    return ids;
}

void NCalibrationCycle::Stop() {
    mStopRunning.store(true);
    NCalibrationWizard* wizard = mCurrentWizard.load();
    const bool busy = wizard != nullptr && wizard->IsBusy();
    // The wizard's flag first: a step whose motion the stop aborts must already see it stopped.
    if (wizard != nullptr) {
        wizard->Stop();
    }
    if (busy) {
        // The PLC measures tool lengths or a nested tool change runs: halting the motion system
        // under it would leave the tool store in between.
        SetKeepMotionOnStop(true);
        NCycle::Stop();
    } else {
        NCycle::Stop();
        EnableCollisionDetection();
    }
    ReleaseWait();
    mStopRunning.store(false);
}

void NCalibrationCycle::AbruptStop() {
    mStopRunning.store(true);
    NCalibrationWizard* wizard = mCurrentWizard.load();
    if (wizard != nullptr) {
        wizard->Stop();
    }
    NCycle::AbruptStop();
    ReleaseWait();
    mStopRunning.store(false);
}

void NCalibrationCycle::ReleaseWait() {
    // A stopped cycle does not wait for a Continue: the wizard ends at once.
    if (IsStopping() && mWaitingForOperator.load()) {
        mWizardWait.Release();
    }
}

void NCalibrationCycle::GetCycleReadyToStart() {
    NLog::Write(mCalibrationLog, NLogCategory::Cycle, 4, "Getting cycle ready to start");
    NCycleMachine* machine = GetParts();
    machine->SetIndustrialClampHeight(0.0);
    if (!machine->GetSpindle()->IsToolInstalled()) {
        NLog::Write(mCalibrationLog, NLogCategory::Cycle, 7, "No Tool In Spindle!");
        throw NException(kNoToolInSpindle, std::string());
    }
}

void NCalibrationCycle::EndCycle() {
    NCycleMachine* machine = GetParts();
    NRemotePart* hand = machine->GetHandController();
    if (hand->IsRemoteEnabled()) {
        // Some wizards hand the axes to the operator's hand controller.
        hand->DisableRemote(true);
    }
    NCycle::EndCycle();
    machine->SetIndustrialClampHeight(0.0);
}

void NCalibrationCycle::RunCycle() {
    for (const std::unique_ptr<NCalibrationWizard>& wizard : mWizards) {
        if (IsInError() || IsStopping()) {
            break;
        }
        RunWizard(*wizard);
        if (wizard->HasFailed()) {
            NLog::Write(mCalibrationLog, NLogCategory::Cycle, 4, "ErrorNum: %d",
                        wizard->GetErrorCode());
            UnrecoverableError(wizard->GetErrorCode());
            break;
        }
    }
}

void NCalibrationCycle::RunWizard(NCalibrationWizard& wizard) {
    mCurrentWizard.store(&wizard);
    // A wizard that switched the collision checks off before must not leave them off for the next.
    EnableCollisionDetection();
    wizard.Start();
    try {
        while (!Stopped(wizard) && !IsInError() && !wizard.IsFinished() && !wizard.HasFailed()) {
            wizard.RunNextStep();
            mWaitingForOperator.store(wizard.IsWaitingForOperator());
            SetChanged(true, 0);
            NotifyObservers(this, 0);
            if (mWaitingForOperator.load() && !Stopped(wizard)) {
                mWizardWait.Wait();
            }
        }
    } catch (const NException& e) {
        // A step that throws leaves the machine's calibration as it was before the wizard, except
        // after a probe close-difference error, whose calibration is kept for the operator to
        // judge the tips by.
        if (e.GetNumber() != kCloseDifferenceTooBig) {
            wizard.Cancel();
        }
        throw;
    } catch (...) {
        wizard.Cancel();
        throw;
    }
    if (Stopped(wizard)) {
        // The stop that ended the wizard has halted the motion by now; the park moves from here.
        for (int32_t i = 0; i < kStopPolls && mStopRunning.load(); ++i) {
            NUtils::NClock::Sleep(100);
        }
        try {
            wizard.ParkAfterStop();
        } catch (...) {
            wizard.Cancel();
            throw;
        }
    }
    if (Stopped(wizard) || wizard.HasFailed()) {
        wizard.Cancel();
    }
}
