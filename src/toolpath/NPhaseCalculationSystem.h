#pragma once
// The named container in which a phase chains its tool-path processors: it owns them, runs them
// one after another on the calling thread (the planning thread), reports progress, turns a failed
// run into an error number for the planning, and dumps every processor's output to a CSV file in
// the data folder's temp folder ("temp/<name>/<position>_<processor>.csv").
//
// A run never hangs on a failed processor: an exception from any of its operations, a processor
// left aborted or without progress, and a stop request all end the run, and Run answers why.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/toolpath/NDebugDump.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/toolpath/NToolPathPlanner.h"
#include "src/utils/tasks/NTaskProcessor.h"

class NPhaseCalculationSystem : public NMultiThreadSystem {
public:
    // How a run ended: code 0 after a complete run; otherwise an error number of
    // NToolPathError, or 0 with stopped set when the stop flag ended it.
    struct NResult {
        int32_t code = 0;
        bool stopped = false;
        std::string text;
        bool IsComplete() const { return code == 0 && !stopped; }
    };

    // With a callback, reports (user data, 0, 1000) at once.
    NPhaseCalculationSystem(std::string name, void* userData, NProgressCallback callback);
    ~NPhaseCalculationSystem() override;

    // Appends a processor to the chain and takes it over; answers it for the wiring of the next.
    template <typename T>
    T* AddProcessor(std::unique_ptr<T> processor) {
        T* raw = processor.get();
        raw->SetDebugDump(mDebugDump);
        NMultiThreadSystem::AddProcessor(raw);
        mOwned.push_back(std::move(processor));
        return raw;
    }

    // Runs the chain (RunAll) and answers how it ended.
    NResult Run();

    // Where and whether the CSV files go; also handed to every processor added afterwards.
    void SetDebugDump(const NDebugDump& dump) { mDebugDump = dump; }
    const NDebugDump& GetDebugDump() const { return mDebugDump; }
    // Writes one CSV file per finished processor selected for the dump (NTaskProcessor::IsEnabled).
    void WriteDebugFiles() const;

    const std::string& GetName() const { return mName; }

protected:
    // After each processor: (user data, finished, total); after the last also (null, 0, 0).
    void NotifyProgress() override { ReportProgress(); }
    virtual void ReportProgress();

private:
    std::string mName;
    void* mUserData;
    NProgressCallback mCallback;
    NDebugDump mDebugDump;
    std::vector<std::unique_ptr<NPoint5DTaskProcessor>> mOwned;
};
