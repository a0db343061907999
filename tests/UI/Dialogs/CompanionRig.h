#pragma once
// The companions plugged into a job screen over the shipped fixture, with recording stand-ins for
// the host link and the frame library, and the editor the test names.

#include <QPushButton>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "JobScreen/JobScreenFixture.h"
#include "UI/Dialogs/JobCompanions.h"
#include "UI/Settings/Setup.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"

namespace companiontest {

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CompanionRig {
    jobtest::ScreenFixture screen;
    std::vector<std::pair<int, std::string>> written;
    // The jobs whose frame was stored in the library.
    std::vector<std::string> savedFrames;
    int drops = 0;
    std::vector<std::optional<std::string>> requests;
    std::unique_ptr<TJobCompanions> companions;
    TJobScreenSlots slots_;

    explicit CompanionRig(std::string editor = {}) {
        NSetup::Program().Automation = 0;
        NSetup::Program().KeepExistingJobData = 0;
        TJobCompanionServices services;
        services.library.buildTree = [](CFrameTree& tree) {
            tree = {{"Acme", {{"Round", {50, 52}}}}};
        };
        services.writeHostJob = [this](int kind, const std::string& path) {
            written.emplace_back(kind, path);
            std::ofstream(path) << "JOB=" << gJob->GetNumber() << "\nKIND=" << kind << "\n";
            return true;
        };
        services.saveFrame = [this] {
            savedFrames.emplace_back(gJob->GetNumber());
            return true;
        };
        services.dropHostRecords = [this] { ++drops; };
        services.requestJob = [this](const std::optional<std::string>& number) {
            requests.push_back(number);
        };
        services.frameEditor = std::move(editor);
        services.simulatorVisible = [] { return true; };
        companions =
            std::make_unique<TJobCompanions>(*screen.form, NSetup::Program(), std::move(services));
        companions->FillSlots(slots_);
    }

    void GiveTheLensItsCurves() {
        NLens* lens = gJob->GetActiveEye()->GetFinishedLens();
        lens->GetBackCurve()->SetBaseCurve(6.0);
        lens->GetBackCurve()->SetCrossCurve(6.0);
        lens->GetFrontCurve()->SetBaseCurve(6.0);
        lens->CenterThicknessParam().SetValue(2.0);
        // The screen's fields hold the job's values, as after a load.
        screen.Reload();
    }
    void Click(const char* name) {
        static_cast<QPushButton*>(screen.form->FindControl(name))->click();
    }
};

}  // namespace companiontest
