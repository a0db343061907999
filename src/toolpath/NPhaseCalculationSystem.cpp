/*
 * Runs a phase's chain of processors and condenses the outcome into one result. Run starts the
 * chain and maps a normal end, a stop, a failure or an exception to a code and a text, while
 * ReportProgress passes the finished and total counts to the callback. WriteDebugFiles is a
 * separate step that reads the processors' output once they are done.
 */
#include "src/toolpath/NPhaseCalculationSystem.h"

#include "src/toolpath/NToolPathErrors.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource kLog("PhaseCalculationSystem");

}  // namespace

NPhaseCalculationSystem::NPhaseCalculationSystem(std::string name, void* userData,
                                                 NProgressCallback callback)
    : mName(std::move(name)), mUserData(userData), mCallback(callback) {
    // No processor has been added yet, so this total of 1000 does not come from the chain; later
    // reports carry the real counts.
    if (mCallback != nullptr) {
        mCallback(mUserData, 0, 1000);
    }
}

NPhaseCalculationSystem::~NPhaseCalculationSystem() = default;

void NPhaseCalculationSystem::ReportProgress() {
    if (mCallback == nullptr) {
        return;
    }
    const auto done = static_cast<int32_t>(GetDone());
    const auto total = static_cast<int32_t>(GetTotal());
    mCallback(mUserData, done, total);
    // The extra call with null user data marks the end, so a callback must cope with a null first
    // argument.
    if (done == total) {
        mCallback(nullptr, 0, 0);
    }
}

NPhaseCalculationSystem::NResult NPhaseCalculationSystem::Run() {
    NResult result;
    NRunResult run = NRunResult::kCompleted;
    try {
        run = RunAll();
    } catch (const std::exception& e) {
        // Begin and Finish are not guarded by the task driver: their exceptions end up here.
        // The processor that threw is the first one not done.
        NPoint5DTaskProcessor* failed = nullptr;
        // The processors run in the order they were added, so the first unfinished one is taken as
        // the culprit.
        for (const auto& p : mOwned) {
            if (!p->IsDone()) {
                failed = p.get();
                break;
            }
        }
        // A pointer cast answers null for exceptions without a number of their own; those get the
        // general kCalculationFailed.
        const auto* numbered = dynamic_cast<const NException*>(&e);
        const std::string name = failed != nullptr ? failed->GetName() : std::string();
        // The error is stored in the processor as well, so that it can be read there and not just
        // in the result.
        if (failed != nullptr) {
            failed->RecordError(
                numbered ? numbered->GetNumber() : NToolPathError::kCalculationFailed,
                name + ": " + e.what());
        }
        result.code =
            numbered != nullptr ? numbered->GetNumber() : NToolPathError::kCalculationFailed;
        result.text = name + ": " + e.what();
        NLog::Write(kLog, NLogCategory::Tpl, 1, "%s: calculation failed: %s", mName.c_str(),
                    result.text.c_str());
        return result;
    }
    switch (run) {
        case NRunResult::kCompleted:
            break;
        case NRunResult::kStopped:
            // The code stays 0 here, so callers must test stopped as well, or use IsComplete.
            result.stopped = true;
            result.text = "stopped";
            break;
        case NRunResult::kAborted:
        case NRunResult::kStalled: {
            const auto* failed = dynamic_cast<const NPoint5DTaskProcessor*>(GetFailedProcessor());
            // The processor's own error is the more specific one; the run's general text is used
            // only when the processor is missing or has recorded no number.
            if (failed != nullptr && failed->GetErrorNumber() != 0) {
                result.code = failed->GetErrorNumber();
                result.text = failed->GetErrorText();
            } else {
                result.code = NToolPathError::kCalculationFailed;
                result.text = GetRunError();
            }
            NLog::Write(kLog, NLogCategory::Tpl, 1, "%s: calculation failed: %s", mName.c_str(),
                        result.text.c_str());
            break;
        }
    }
    return result;
}

void NPhaseCalculationSystem::WriteDebugFiles() const {
    if (!mDebugDump.IsEnabled()) {
        return;
    }
    for (size_t position = 0; position < mOwned.size(); ++position) {
        const NPoint5DTaskProcessor& p = *mOwned[position];
        // An unfinished processor's count need not match its output.
        if (!p.IsEnabled() || !p.IsDone()) {
            continue;
        }
        std::string text;
        const uint32_t rows = p.GetItemCount();
        for (uint32_t row = 0; row < rows; ++row) {
            text += p.WriteCsvRow(row);
            text += "\n";
        }
        // The position counts skipped processors too, so the number in a file name matches the
        // place in the chain and keeps processors of equal name apart.
        mDebugDump.Write(mName, std::to_string(position) + "_" + p.GetName() + ".csv", text);
    }
}
