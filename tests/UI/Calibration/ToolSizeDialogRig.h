/*
 * Lets a test drive the tool-size dialog by hand, with no cycle or simulator behind it. Dialog
 * places the requested tools in a Catalogue, points a screen context at its own members and builds
 * the form last. The fakes count calls and keep callbacks instead of acting on them, so a test
 * moves the dialog forward by calling the stored job callback or by reporting simulator events.
 * Tools must be placed before the form is built if it is to find them during construction.
 */
#pragma once
// The tool-size calibration dialog over the built-in tool catalogue in a fresh folder, a fake
// machine, fake calibration jobs and the hardware monitor's target as the program keeps it.

#include <QCoreApplication>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UI/Calibration/CalibrateToolSizeForm.h"
#include "UI/Calibration/CalibrationMachine.h"
#include "UI/Items/Languageunit.h"
#include "UI/Screens/CalibrationJobs.h"
#include "UI/Screens/JobSession.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Settings/Setup.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NTool.h"
#include "src/utils/setup/NSetupSystem.h"
#include "support/FakeCycleMachine.h"
#include "support/TempDir.h"

namespace toolsizetest {

constexpr int32_t kCutterBevel = 14;   // cutter, profile 1 (its front radius is fixed)
constexpr int32_t kCutterSteep = 15;   // cutter, profile 2
constexpr int32_t kCutterSteep2 = 18;  // cutter, profile 3
constexpr int32_t kDrill = 4;          // drill-mill
constexpr int32_t kPolishFixed = 8;    // polish wheel, profile 1
constexpr int32_t kMill = 9;
constexpr int32_t kCorvan = 27;
constexpr int32_t kGroover = 30;
constexpr int32_t kPolish103 = 34;  // polish wheel, profile 103
constexpr int32_t kSafetyBevelTool = 40;

// The built-in catalogue in a fresh folder, no tool in a holder, and settings over it.
struct Catalogue {
    // Declared first so that it is destroyed last, after the tool list and the settings that were
    // pointed at the folder.
    testsupport::TempDir dir;
    NSetupSystem setupSystem;
    std::unique_ptr<NListOfTools> tools;
    NSetup settings;

    Catalogue() {
        setupSystem.SetBaseFolder(dir.Path() + "/");
        tools = std::make_unique<NListOfTools>(7, &setupSystem);
        // Ids start at 1 and the highest one is included; ids without a tool are skipped.
        for (int32_t id = 1; id <= tools->GetHighestToolId(); ++id) {
            if (NTool* tool = tools->GetTool(id)) {
                tool->mPosition.SetValue(0);
            }
        }
        settings.SetToolCatalogue(tools.get());
        settings.SetDataFolder(dir.Path());
        std::filesystem::create_directories(dir.Path() + "/setup");
    }
    // Positions count from 1 and the settings tables from 0, so position 3 fills index 2; position
    // 0 would index before the table. The tool id must exist in the catalogue. Type and profile
    // are copied here, so a later change to the tool does not reach the settings.
    NTool* Place(int32_t toolId, int32_t position) {
        NTool* tool = tools->GetTool(toolId);
        tool->mPosition.SetValue(position);
        settings.ToolTypes[position - 1] = tool->GetType();
        settings.ToolProfiles[position - 1] = tool->GetProfile();
        return tool;
    }
};

class FakeToolSizeMachine : public TCalibrationMachine {
public:
    // Never yields a cycle, whatever tools are asked for.
    std::unique_ptr<NCalibrationCycle> MakeCycle(const std::vector<int32_t>&) override {
        return nullptr;
    }
    bool IsFlatDiskCalibrationAllowed() const override { return false; }
    bool IsOffline() const override { return offline; }
    void RequestStart() override { ++starts; }
    void ResetProbeSettings() override {}
    void RestoreProbeSettings() override {}
    void KeepProbeSettings() override {}
    NObservable* Subject() override { return &subject; }

    bool offline = false;
    int starts = 0;
    NObservable subject;
};

class FakeCalibrationJobs : public TCalibrationJobs {
public:
    bool RequestTestJob(std::function<void()> ready) override {
        ++requests;
        // The request is accepted at once, but the job arrives only when the test calls pending. A
        // second request replaces the first callback.
        pending = std::move(ready);
        return true;
    }
    void PositionBlankEdges() override {}
    void FillCycleInput(NCycleParams&) override {}
    std::string PreviousJobsFolder() const override { return folder; }
    bool AskCycleQuestion(const TQuestion& question) override {
        asked.push_back(question.code);
        // Every question is recorded, but only codes put in stopAnswers return true; with the set
        // left empty, each answer is false.
        return stopAnswers.count(question.code) != 0;
    }
    bool IsSimulatorShowing() const override { return simulator; }
    bool StartSimulatorRun(NCycleParams&, const std::string& file, TSimulatorEvents run) override {
        ++runs;
        dataFile = file;
        // Nothing runs here: the handler is kept for Report to call.
        events = std::move(run);
        return true;
    }
    void ResumeSimulatorRun() override { ++resumes; }
    void StopSimulatorRun() override {
        ++stops;
        // After a stop there is no handler, so Report may be called only between a start and the
        // next stop.
        events = nullptr;
    }
    // The simulator's event, as it reports it.
    void Report(TSimulatorEvent event, int32_t code = 0) {
        TQuestion question;
        question.code = code;
        events(event, question);
    }

    int requests = 0;
    std::function<void()> pending;
    std::string folder;
    std::vector<int32_t> asked;
    std::set<int32_t> stopAnswers;
    bool simulator = false;
    int runs = 0;
    int resumes = 0;
    int stops = 0;
    std::string dataFile;
    TSimulatorEvents events;
};

// The hardware monitor's target as the program keeps it.
struct MonitorTarget {
    // Becomes null when the receiver is destroyed, so Set never hands back a dangling pointer.
    QPointer<QObject> target;
    // Returns the earlier target so that the caller can put it back later.
    QObject* Set(QObject* receiver) {
        QObject* before = target.data();
        target = receiver;
        return before;
    }
};

struct Dialog {
    // Each pair is tool id, then position: {14, 2} puts tool 14 in position 2.
    explicit Dialog(int32_t position, std::initializer_list<std::pair<int32_t, int32_t>> tools) {
        for (const auto& [id, at] : tools) {
            catalogue.Place(id, at);
        }
        jobs.folder = catalogue.dir.Path() + "/previous";
        context.settings = &catalogue.settings;
        context.language = [] { return CLanguage::Current(); };
        context.machine = &parts;
        context.session = &session;
        context.calibrationJobs = &jobs;
        // Captures this, and the context holds addresses of members, so the rig must stay where it
        // was built.
        context.monitorNotify = [this](QObject* receiver) { return monitor.Set(receiver); };
        // Set before the form exists, so a test can check that the target returns to screen.
        monitor.Set(&screen);
        form = std::make_unique<TCalibrateToolSizeForm>(context, &machine, position);
    }
    void Show() {
        form->show();
        // Delivers the events queued by showing without entering an event loop.
        QCoreApplication::sendPostedEvents();
    }
    QString Text(const char* name) const { return form->GetLabel(name)->text(); }

    Catalogue catalogue;
    testsupport::FakeCycleMachine parts;
    FakeToolSizeMachine machine;
    FakeCalibrationJobs jobs;
    TJobSession session;
    MonitorTarget monitor;
    QObject screen;
    TScreenContext context;
    // Declared last so that it is destroyed first, while the context, fakes and catalogue it was
    // given still exist.
    std::unique_ptr<TCalibrateToolSizeForm> form;
};

}  // namespace toolsizetest
