/*
 * Stands in for the screen, the loaders and the job requests that the host-job code talks to, so a
 * test can run that code without windows or machines. Commands arriving through the interfaces are
 * stored in public members, and queries are answered from public members the test sets beforehand.
 * Each fake keeps its own records and none calls another, so the order of calls between two fakes
 * cannot be read back. Nothing is reset between steps; a test that reuses a fake sees earlier
 * entries too.
 */
#pragma once
// Plain fakes of the job screen's run side: a screen and loaders that record what they are
// asked, beside the conversion's fakes (sources from tables, host records field by field).

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Comm/DCSParse/DcsConversionFakes.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "UI/JobRun/HostJobs.h"
#include "src/utils/core/NUnset.h"

namespace jobrun {

// Commands without arguments mostly go into the ordered call list; those carrying data keep it in
// a member of their own and leave no entry there.
class FakeScreen : public THostJobScreen {
public:
    std::vector<std::string> calls;
    std::string statusText;
    std::string enteredNumber;
    std::vector<int32_t> hostErrors;
    std::vector<std::string> unreadable;

    // Keeps just the latest text; earlier ones are overwritten.
    void ShowHostStatusText(const std::string& text) override { statusText = text; }
    void LoadNextJob() override { calls.push_back("LoadNextJob"); }
    void PrepareCurrentJobForCycle() override { calls.push_back("PrepareCurrentJobForCycle"); }
    void FrameEditorJobConverted() override { calls.push_back("FrameEditorJobConverted"); }
    void CalibrationJobReady() override { calls.push_back("CalibrationJobReady"); }
    std::string EnteredJobNumber() const override { return enteredNumber; }
    void ReportHostError(int32_t code) override { hostErrors.push_back(code); }
    // The second argument is dropped, so tests can check which file was reported but not the
    // accompanying text.
    void ReportUnreadableJobFile(const std::string& path, const std::string&) override {
        unreadable.push_back(path);
    }
    void PostAutomationBarcode() override { calls.push_back("PostAutomationBarcode"); }
    // Counted apart from the call list, so a test comparing that list exactly is not disturbed by
    // number refreshes.
    void ShowCurrentJobNumber() override { ++currentNumberShown; }
    void SetPreviousJobLoaded(bool loaded) override { previousJobLoaded = loaded; }
    bool CycleHoldsJob() const override { return cycleHoldsJob; }
    int currentNumberShown = 0;
    bool cycleHoldsJob = false;
    bool previousJobLoaded = false;
};

// The two next-job slots double as state: storing a job makes the matching "holds next job" query
// true, and storing null makes it false again.
class FakeLoaders : public THostJobLoaders {
public:
    bool automationRunning = false;
    bool automationCycle = false;
    // Set by hand and independent of the next-job slot; handing over a next job does not change
    // it.
    bool automationHoldsJob = false;
    bool blocklessCycle = false;
    int32_t loaderType = 0;
    std::vector<std::string> calls;
    std::shared_ptr<NJob> automationNext;
    std::shared_ptr<NJob> blocklessNext;
    std::shared_ptr<NJob> jobDataJob;
    std::vector<int32_t> commands;

    bool IsAutomationRunning() const override { return automationRunning; }
    bool HasAutomationCycle() const override { return automationCycle; }
    bool AutomationHoldsCurrentJob() const override { return automationHoldsJob; }
    bool AutomationHoldsNextJob() const override { return automationNext != nullptr; }
    bool BlocklessHoldsNextJob() const override { return blocklessNext != nullptr; }
    void SetAutomationNextJob(std::shared_ptr<NJob> job) override {
        automationNext = std::move(job);
        calls.push_back("SetAutomationNextJob");
    }
    // Some entries are shorter than the method names, so tests must compare with the logged text,
    // here "Resume".
    void ResumeAutomation() override { calls.push_back("Resume"); }
    void SetAutomationRetry() override { calls.push_back("Retry"); }
    void SetAutomationNoJobData() override { calls.push_back("NoJobData"); }
    void ClearAutomationJobDataExpected() override { calls.push_back("ClearJobDataExpected"); }
    bool HasBlocklessCycle() const override { return blocklessCycle; }
    void SetBlocklessNextJob(std::shared_ptr<NJob> job) override {
        blocklessNext = std::move(job);
        calls.push_back("SetBlocklessNextJob");
    }
    // Neither the job nor the commands below appear in the call list; check their own members.
    void SetJobDataJob(std::shared_ptr<NJob> job) override { jobDataJob = std::move(job); }
    void SendJobDataCommand(int32_t command) override { commands.push_back(command); }
    int32_t LoaderType() const override { return loaderType; }
};

// Job requests that record the numbers asked and answer as told.
class FakeRequests : public DcsJobRequests {
public:
    std::vector<std::string> numbers;
    bool answer = true;

    bool RequestJobNumber(const std::string& number) override {
        // Recorded before answering, so refused requests are listed as well.
        numbers.push_back(number);
        return answer;
    }
};

}  // namespace jobrun
