#pragma once
// The job screen's test fixture: tools, materials and machine answered from plain tables, the
// error reports recorded, message boxes scripted, and a demo job that passes the limits check
// (a metal frame, the first material, a cutter at holder 1 for roughing and finishing, no
// shelving, a 70 mm blank) put into the current job.

#include <QCoreApplication>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Misc/ProgramErrors.h"
#include "Screens/ScreenRig.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobScreen.h"
#include "UI/Settings/Setup.h"
#include "UiTestSupport.h"
#include "src/job/NEdge.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/utils/core/NClock.h"

namespace jobtest {

// An elliptic shape of the given box size around the block centre, traced at 400 angles.
inline void MakeEllipse(NEdge& edge, double width, double height) {
    edge.GetShape()->Clear();
    for (int i = 0; i < 400; ++i) {
        const double t = i * M_PI * 0.005;
        const double x = width / 2.0 * std::cos(t);
        const double y = height / 2.0 * std::sin(t);
        edge.AddPoint(std::hypot(x, y), std::atan2(y, x) * 200.0 / M_PI);
    }
}

class FakeEnvironment : public TJobEnvironment {
public:
    // Holder positions 1-7 (index 0 unused).
    std::array<int32_t, 8> types{};
    std::array<int32_t, 8> profiles{};
    std::array<bool, 8> installed{};
    std::array<double, 8> cutRadius{};
    std::array<double, 8> flute{};
    // (type, profile) -> position of the catalogue tool.
    std::map<std::pair<int32_t, int32_t>, int32_t> catalogue;
    std::vector<std::pair<int32_t, std::string>> materials{{1, "CR39"}, {2, "Poly"}};
    int32_t mode = 0;
    bool keepClamp = false;
    bool machine = false;
    bool locked = false;
    bool ready = false;
    int32_t loaderType = 0;
    // Whether the screen's lens panels draw with OpenGL (not on Qt's offscreen platform).
    bool openGL = false;
    // (position, material id, full rim) with settings.
    std::vector<std::tuple<int32_t, int32_t, bool>> settings;
    // A real tool catalogue for the tool choice and the cycle input (none unless a test sets
    // one; its materials should then match the table above).
    NListOfTools* tools = nullptr;
    int32_t probePoints = 0;
    int32_t spindle = 0;

    void Install(int32_t position, int32_t type, int32_t profile, double radius = 0.0) {
        types[position] = type;
        profiles[position] = profile;
        installed[position] = true;
        cutRadius[position] = radius;
        catalogue[{type, profile}] = position;
    }

    int32_t ToolType(int32_t p) const override { return Valid(p) ? types[p] : 0; }
    int32_t ToolProfile(int32_t p) const override { return Valid(p) ? profiles[p] : 0; }
    bool IsToolInstalledAt(int32_t p) const override { return Valid(p) && installed[p]; }
    double ToolCutRadius(int32_t p) const override { return Valid(p) ? cutRadius[p] : 0.0; }
    double ToolFluteLength(int32_t p) const override { return Valid(p) ? flute[p] : 0.0; }
    bool CatalogueHasToolAt(int32_t type, int32_t profile, int32_t position) const override {
        auto found = catalogue.find({type, profile});
        return found != catalogue.end() && found->second == position;
    }
    std::vector<std::pair<int32_t, std::string>> Materials() const override { return materials; }
    bool HasMaterial(int32_t id) const override {
        for (const auto& m : materials) {
            if (m.first == id) {
                return true;
            }
        }
        return false;
    }
    int32_t OperationMode() const override { return mode; }
    void SetOperationMode(int32_t value) override { mode = value; }
    bool KeepClampOverChuck() const override { return keepClamp; }
    bool HasMachine() const override { return machine; }
    bool IsMachineLocked() const override { return locked; }
    bool IsReadyToStartACycle() const override { return ready; }
    int32_t LoaderType() const override { return loaderType; }
    bool HasSettingsForTool(int32_t position, int32_t materialId, bool fullRim) const override {
        for (const auto& entry : settings) {
            if (entry == std::make_tuple(position, materialId, fullRim)) {
                return true;
            }
        }
        return false;
    }
    bool IsMachineOnline() const override { return false; }
    NListOfTools* ToolCatalogue() const override { return tools; }
    int32_t ProbePoints() const override { return probePoints; }
    int32_t SpindleToolPosition() const override { return spindle; }
    bool UsesOpenGL() const override { return openGL; }

private:
    static bool Valid(int32_t p) { return p >= 1 && p <= 7; }
};

// Records every numbered report and answers from a script (OK when it is empty).
class RecordingErrors : public NErrorHandlerBase {
public:
    RecordingErrors() : NErrorHandlerBase("logs/jobscreen-test-errors.log", "test") {
        NProgramErrors::SetHandler(this);
    }
    ~RecordingErrors() override { NProgramErrors::SetHandler(nullptr); }
    int Report(int32_t number, uint32_t, const char*, int32_t,
               const std::vector<NReportArg>& args) override {
        codes.push_back(number);
        arguments.push_back(args);
        if (whileShown) {
            // A copy: the hook may take itself away.
            const std::function<void()> hook = whileShown;
            hook();
        }
        if (answers.empty()) {
            return 1;
        }
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<int32_t> codes;
    std::vector<std::vector<NReportArg>> arguments;
    std::vector<int> answers;
    // What the operator does while a box shows (before it is answered).
    std::function<void()> whileShown;
};

// A job screen over a fake environment, shown, with the demo job loaded into its fields.
struct ScreenFixture {
    FakeEnvironment environment;
    RecordingErrors errors;
    uitest::ScriptedBoxes boxes;
    // The program's settings and language; the screen keeps a job session of its own.
    TScreenContext context = screentest::ProgramContext();
    std::unique_ptr<TJobForm> form;
    uint32_t tick = 1000;

    // `openGL`: the screen's lens panels draw with OpenGL (a display that gives a context).
    explicit ScreenFixture(bool show = true, bool openGL = false) {
        environment.openGL = openGL;
        environment.Install(1, 9, 1);
        form = std::make_unique<TJobForm>(context, environment);
        // The form took its last key's tick from the program clock when it was made: the test's
        // ticks start well after it, so a first key is never taken for part of a burst, however
        // long the machine took to get here.
        tick = GetMilliseconds() + 1000;
        form->SetTickSource([this] { return tick; });
        MakeDemoJob(*gJob);
        Reload();
        if (show) {
            form->show();
        }
    }

    static void MakeDemoJob(NJob& job) {
        job.SetValid(true);
        job.SetNumber("4711");
        job.SetFrameType(NJob::kMetal);
        job.SetActiveEye('R');
        for (NEye* eye : {job.GetRightEye(), job.GetLeftEye()}) {
            eye->SetMaterial(0);
            eye->SetRoughingTool(1);
            eye->SetFinishingTool(1);
            eye->SetFinishingCutter(1);
            eye->SetShelvingTool(0);
            NLens* finished = eye->GetFinishedLens();
            finished->BevelPositionRef() = 0;
            finished->ShelfPositionRef() = 6;
            finished->ShelfModifierParam().SetValue(0.5);
            eye->GetBlankLens()->DiameterParam().SetValue(70.0);
            finished->GetEdge()->GetSizeParam().SetValue(0.0);
            finished->GetEdge()->GetGrooveDepthParam().SetValue(0.5);
        }
    }

    // The values the job now holds go to the fields (as a loaded job's do).
    void Reload() {
        form->FillFrameTypeList();
        form->FillMaterialList();
        form->FillRoughingToolList();
        form->FillFinishingToolList();
        form->FillFinishingCutterList();
        form->FillShelvingToolList();
        form->LinkEqualEyeValues();
        form->LoadAllItems();
        form->OnFrameTypeChanged(nullptr, 0);
    }

    void Key(uint16_t code) {
        form->KeypadKey(code);
        tick += 500;
        form->KeypressTimerTimer();
    }
    void Pump() { QCoreApplication::sendPostedEvents(); }
};

}  // namespace jobtest
