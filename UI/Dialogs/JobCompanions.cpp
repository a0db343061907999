/*
 * Joins the job screen to its preview, the frame chooser, the external frame editor and the files
 * a cycle leaves. Button clicks and posted messages enter here; work on the job first stores the
 * screen's items and prepares the job, then writes a file into the temp folder or calls one of the
 * services. The preview shows a separate job, refilled from a saved copy of the session's job. An
 * edit runs over several steps: the click starts the editor, a timer watches it, its end requests
 * the edited job, and FrameEditorJobConverted finishes the work.
 */
#include "UI/Dialogs/JobCompanions.h"

#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "UI/Dialogs/CycleLeftovers.h"
#include "UI/Dialogs/ProbeDisplayForm.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/JobScreen/DrillEditor.h"
#include "UI/JobScreen/JobEnvironment.h"
#include "UI/JobScreen/JobFieldHandlers.h"
#include "UI/JobScreen/JobFields.h"
#include "UI/JobScreen/JobMessages.h"
#include "UI/Screens/JobSession.h"
#include "UI/Settings/Setup.h"
#include "src/graphics/view/NGScene.h"
#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/devices/NTopWindows.h"

namespace {

const NLogSource kCompanionsLog{"JobScreen"};
// OK/Cancel with a warning; the answers.
constexpr uint32_t kWarningOkCancel = 0x30 | 0x1;
constexpr uint32_t kWarningOk = 0x30;
constexpr int kAnswerCancel = 2;
constexpr int kEditorPollMs = 100;
// How long the editor's window may take to show, and how long the screen then stays.
constexpr uint32_t kEditorWindowWaitMs = 30000;
constexpr uint32_t kEditorWindowSettleMs = 1000;

bool IsSetValue(double value) {
    return !NUtils::IsUnset(value);
}

// The error_code form does not throw, so removing a file that does not exist is no problem; a
// failure is ignored.
void RemoveFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

TJobCompanions::TJobCompanions(TJobForm& form, NSetup& settings, TJobCompanionServices services)
    : mForm(form),
      mSettings(settings),
      mServices(std::move(services)),
      mPreviewJob(std::make_unique<NJob>()) {
    mPreview = std::make_unique<TPreviewFrame>(
        mForm.FindControl("PreviewFrame"), [this] { mForm.CycleInput().RefreshFromPreviewFrame(); },
        mServices.viewResources);
    // Being single-shot, the timer gives one redraw for each start, and starting it again while it
    // runs begins the 50 ms anew.
    mTimer1 = new QTimer(this);
    mTimer1->setInterval(50);
    mTimer1->setSingleShot(true);
    connect(mTimer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // Both handlers capture this object, which is why the destructor replaces them with empty
    // ones.
    mForm.SetMessageHandler(NJobMessage::BuildPreviewJob,
                            [this](uintptr_t, intptr_t) { BuildPreviewJob(); });
    mForm.SetMessageHandler(NJobMessage::RefreshViews,
                            [this](uintptr_t, intptr_t) { mPreview->RefreshViews(); });
    auto connectButton = [this](const char* name, void (TJobCompanions::*handler)()) {
        // The cast gives null for a missing control or one that is no push button, and such a name
        // is simply left unconnected.
        if (auto* button = qobject_cast<QPushButton*>(mForm.FindControl(name))) {
            connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        }
    };
    // The panel's own click shows the preview frame first.
    connectButton("PreviewPanel", &TJobCompanions::PreviewPanelClick);
    connectButton("LoadFrameButton", &TJobCompanions::LoadFrameButtonClick);
    connectButton("EditFrameButton", &TJobCompanions::EditFrameButtonClick);
    connectButton("SaveFrameButton", &TJobCompanions::SaveFrame);
    if (QWidget* edit = mForm.FindControl("EditFrameButton")) {
        const bool editor = !mServices.frameEditor.empty();
        edit->setVisible(editor);
        // Without the frame editor, Save Frame takes its place beside Load Frame.
        QWidget* save = mForm.FindControl("SaveFrameButton");
        // The hidden edit button still has its position, so Save Frame can take it over.
        if (!editor && save != nullptr) {
            save->move(edit->pos());
        }
    }
    mForm.installEventFilter(this);
}

bool TJobCompanions::eventFilter(QObject* watched, QEvent* event) {
    // The form can be shown many times. CreateViews returns at once when the views exist and the
    // note is not added twice, so repeats do no harm; only the translation runs each time. The
    // event is passed on, never swallowed.
    if (watched == &mForm && event->type() == QEvent::Show) {
        mPreview->Translate(mForm.Language());
        if (mForm.GetEnvironment().UsesOpenGL()) {
            mPreview->CreateViews();
        } else {
            mPreview->ShowNoOpenGLNote();
        }
    }
    return QObject::eventFilter(watched, event);
}

// The screen outlives this object, so everything it could still call here is taken off first.
TJobCompanions::~TJobCompanions() {
    mForm.removeEventFilter(this);
    mForm.SetMessageHandler(NJobMessage::BuildPreviewJob, {});
    mForm.SetMessageHandler(NJobMessage::RefreshViews, {});
}

void TJobCompanions::FillSlots(TJobScreenSlots& screens) {
    screens.loadFinalToolPath = [this] { return LoadFinalToolPath(); };
    screens.clearFinalToolPath = [this] { ClearFinalToolPath(); };
    // The active eye may be missing, in which case the display gets a null lens. It receives the
    // address of mFinalToolPath rather than a copy, which stays valid because exec returns only
    // when the dialog closes.
    screens.showProbeData = [this](QWidget* owner) {
        NEye* eye = mForm.GetSession().Job().GetActiveEye();
        TProbeDisplayForm display(owner, &mFinalToolPath,
                                  eye != nullptr ? eye->GetFinishedLens() : nullptr,
                                  mForm.GetSession().Job().GetFrameType());
        display.move(mForm.pos());
        display.exec();
    };
    screens.showWarmup = [this](int32_t kind) {
        TWarmupForm& warmup = GetWarmupForm();
        warmup.SetWarmupKind(kind);
        warmup.exec();
    };
    // This asks mWarmup directly, because GetWarmupForm would create the dialog just to answer
    // that it is not visible.
    screens.warmupVisible = [this] { return mWarmup != nullptr && mWarmup->isVisible(); };
    screens.previewHoldsMesh = [this] { return mPreview->Scene().mLensMesh != nullptr; };
    screens.redrawPreviews = [this] { mPreview->Scene().RedrawAll(false, false); };
    screens.showShelfControls = [this](bool shelf) { mPreview->ShowShelfToggle(shelf); };
}

std::string TJobCompanions::TempPath(const char* name) const {
    return (std::filesystem::path(mServices.tempFolder) / name).string();
}

void TJobCompanions::ShowStatus(const QString& text) {
    if (TStatusBar* bar = mForm.GetStatusBar()) {
        bar->SetPanelText(0, text);
    }
}

// ---- Panels and the preview -----------------------------------------------------------------

bool TJobCompanions::LensAllowsPreview() const {
    // The back curve needs both its base and cross curve, the front curve only its base curve, and
    // the lens its centre thickness. One unset value is enough to refuse: with all curves set but
    // no thickness the answer is false. No active eye also means false.
    NEye* eye = mForm.GetSession().Job().GetActiveEye();
    if (eye == nullptr) {
        return false;
    }
    const NLens* lens = eye->GetFinishedLens();
    const NLensCurve* back = lens->GetBackCurve();
    const NLensCurve* front = lens->GetFrontCurve();
    return back != nullptr && front != nullptr && IsSetValue(back->GetBaseCurve()) &&
           IsSetValue(back->GetCrossCurve()) && IsSetValue(lens->GetCenterThickness()) &&
           IsSetValue(front->GetBaseCurve());
}

void TJobCompanions::PreviewPanelClick() {
    mForm.ShowSideFrame(TJobForm::TSideFrame::Preview);
    mForm.FindControl("DrillGeneratorPanel")->repaint();
    CLanguage::StoreItems(mForm.GetItems());
    if (!LensAllowsPreview()) {
        for (QWidget* panel : {mPreview->GetFrontViewPanel(), mPreview->GetSliceViewPanel()}) {
            panel->repaint();
        }
        return;
    }
    // The two messages are posted, not handled here, so their handlers run after this click has
    // prepared the job and filled the cycle parameters. Calling the build directly would save the
    // job before that preparation.
    PostJobMessage(&mForm, NJobMessage::RefreshViews);
    mForm.ToolChoice().PrepareJobForMachine();
    if (NCycleParams* params = mForm.CycleInput().GetCycleParams()) {
        mForm.CycleInput().FillCycleInput(*params);
    }
    PostJobMessage(&mForm, NJobMessage::BuildPreviewJob);
    // A second press 30 ms after the first restarts the timer, so the single redraw comes about 80
    // ms after the first press.
    mTimer1->start();
    mPreview->EnableRefresh(false);
}

void TJobCompanions::BuildPreviewJob() {
    // Every request already posted is handled before the build that the first one queued.
    if (mBuildPending) {
        return;
    }
    mBuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before anything can fail, so an early return does not block
            // later builds, and a request that arrives from now on queues a build of its own.
            mBuildPending = false;
            // This counts builds begun, including one that stops because the job cannot be saved.
            ++mPreviewBuilds;
            mPreview->Scene().ReleaseSharedLists();
            // Saving and loading through a file gives the preview its own copy, so the scene never
            // holds the session's job itself.
            const std::string file = TempPath(kPreviewJobFile);
            RemoveFile(file);
            std::string error;
            if (!mForm.GetSession().Job().Save(file, "PreCycle", &error)) {
                NLog::Write(kCompanionsLog, NLogCategory::Ui, 1,
                            "Preview job not built: the job could not be saved (%s)",
                            error.c_str());
                return;
            }
            mPreviewJob->DefineParameters();
            mPreviewJob->Load(file, "PreCycle");
            NEye* eye = mForm.GetSession().Job().GetActiveEye();
            NEye* previewEye = mPreviewJob->GetActiveEye();
            // These values are set after the load, so the preview uses the bevel sizes of the live
            // lens and the current settings whatever the file contained. Without an active eye in
            // both jobs the step is left out and the preview is still handed over.
            if (eye != nullptr && previewEye != nullptr) {
                const NCutterBevelData& bevel = eye->GetFinishedLens()->GetCutterBevelData();
                NLens* target = previewEye->GetFinishedLens();
                target->SetCutterBevelData(bevel.GetBevelHeight(), bevel.GetTotalWidth(),
                                           bevel.GetFrontWidth(), bevel.GetBevelZPosition());
                target->SetAutoBevelSettings(mSettings.AutoBevelMethod, mSettings.BevelPercent,
                                             mSettings.CenterAutoBevel);
            }
            RemoveFile(file);
            // The job is handed over last, when the copy is complete, because this call requests
            // the mesh from it.
            mPreview->SetJob(mPreviewJob.get());
        },
        Qt::QueuedConnection);
}

void TJobCompanions::Timer1Timer() {
    mTimer1->stop();
    mPreview->Scene().RedrawAll(false, false);
}

// ---- Frames ---------------------------------------------------------------------------------

void TJobCompanions::LoadFrameButtonClick() {
    auto* messages = static_cast<CMsgBox*>(mForm.FindItem("MSG_LOAD_FRAME_DISABLED"));
    // With automation on, choosing a frame by hand is refused; a missing message item only means
    // the refusal is silent.
    if (mSettings.Automation != 0) {
        if (messages != nullptr) {
            messages->Show(kWarningOk);
        }
        return;
    }
    TSelectFrameForm chooser(mServices.library, mSettings, mForm.Language(), &mForm);
    const int result = mRunChooser ? mRunChooser(chooser) : chooser.exec();
    if (result != QDialog::Accepted) {
        return;
    }
    TSelectFrameForm::TSelection selection;
    // An accepted dialog may still have no selection, and then no file is touched.
    if (!chooser.GetSelection(selection)) {
        return;
    }
    const std::string frameJob = TempPath(kFrameJobFile);
    std::filesystem::create_directories(mServices.tempFolder);
    // Both branches end with the same file, framejob.txt. Here the chosen manufacturer, model and
    // eye size go into the current job, which is then written out whole; the other branch writes
    // only the chooser's own text and switches to the default material.
    if (mSettings.KeepExistingJobData != 0 && mForm.GetSession().Job().IsValid()) {
        mForm.GetSession().Job().SetManufacturer(selection.manufacturer);
        mForm.GetSession().Job().SetModel(selection.model);
        mForm.GetSession().Job().SetEyeSize(selection.eyeSize);
        mForm.ToolChoice().PrepareJobForMachine();
        CLanguage::StoreItems(mForm.GetItems());
        const std::string editorJob = TempPath(kEditorJobFile);
        // An unset service counts as a failed write.
        if (!mServices.writeHostJob || !mServices.writeHostJob(3, editorJob)) {
            NLog::Write(kCompanionsLog, NLogCategory::Ui, 1,
                        "Load Frame: the job could not be written as host text");
            return;
        }
        std::error_code ec;
        // By default copy_file fails when the target exists, and framejob.txt may remain from an
        // earlier load, hence the overwrite option.
        std::filesystem::copy_file(editorJob, frameJob,
                                   std::filesystem::copy_options::overwrite_existing, ec);
        RemoveFile(editorJob);
        // After a failed copy framejob.txt may still hold an earlier frame, so no job is
        // requested.
        if (ec) {
            return;
        }
    } else {
        mForm.ToolChoice().SetUseDefaultMaterial(true);
        // The stream closes at the end of this block, so the text is in the file before the job is
        // requested. A file that could not be opened also fails the check below.
        std::ofstream out(frameJob, std::ios::binary | std::ios::trunc);
        out << chooser.SelectionAsHostText();
        if (!out) {
            return;
        }
    }
    // The drop comes before the request, so it cannot take away records that the new request
    // brings in.
    if (mServices.dropHostRecords) {
        mServices.dropHostRecords();
    }
    if (mServices.requestJob) {
        mServices.requestJob(std::string("FRAME"));
    }
}

void TJobCompanions::EditFrameButtonClick() {
    // One editor at a time, because every run uses the same hfejob.txt.
    if (!mForm.GetSession().Job().IsValid() || IsEditorRunning()) {
        return;
    }
    mForm.Drill().ClearFeatureSelection();
    mForm.Drill().ResetDrillEntry();
    mForm.ToolChoice().PrepareJobForMachine();
    // The active eye can change while the editor is open, so it is kept here and selected again in
    // FrameEditorJobConverted.
    mEditedEye = mForm.GetSession().Job().GetActiveEyeCode();
    CLanguage::StoreItems(mForm.GetItems());
    const std::string editorJob = TempPath(kEditorJobFile);
    std::filesystem::create_directories(mServices.tempFolder);
    if (!mServices.writeHostJob || !mServices.writeHostJob(1, editorJob)) {
        NLog::Write(kCompanionsLog, NLogCategory::Ui, 1,
                    "Edit Frame: the job could not be written as host text");
        return;
    }
    const int32_t eyeSize = mForm.GetSession().Job().GetEyeSize();
    // A frame lacking its manufacturer, model or eye size cannot be stored under a full name, so
    // the operator is warned before editing. One gap is enough: an eye size of 0 warns even when
    // both names are filled. Cancel ends the edit; OK, or a missing message item, goes on.
    if (mForm.GetSession().Job().GetManufacturer().empty() ||
        mForm.GetSession().Job().GetModel().empty() || eyeSize == 0 || NUtils::IsUnset(eyeSize)) {
        auto* box = static_cast<CMsgBox*>(mForm.FindItem("MSG_CANNOT_SAVE_FRAME"));
        if (box != nullptr && box->Show(kWarningOkCancel) == kAnswerCancel) {
            return;
        }
    }
    ShowStatus("Loading Frame Editing Utility...");
    // The child gets an absolute path. With the default folder this is the current folder followed
    // by temp/hfejob.txt; if the temp folder is already absolute, the join keeps that path alone.
    const std::string argument =
        (std::filesystem::current_path() / std::filesystem::path(editorJob)).string();
    std::string error;
    // A result left from an earlier run must not decide whether this one is saved.
    mEditorExitCode.reset();
    if (!mEditor.Start(mServices.frameEditor, {argument}, &error)) {
        NLog::Write(kCompanionsLog, NLogCategory::Ui, 1, "Edit Frame: %s", error.c_str());
        ShowStatus("The frame editor could not be started.");
        return;
    }
    // The waiting state begins only after a successful start, so a failed one leaves no timer
    // running and the screen usable. The timer is created once and reused by later edits.
    mEditorWaiting = true;
    mSteppedAside = false;
    mEditorStartedAt = GetMilliseconds();
    mEditorWindowAt.reset();
    if (mEditorTimer == nullptr) {
        mEditorTimer = new QTimer(this);
        mEditorTimer->setInterval(kEditorPollMs);
        connect(mEditorTimer, &QTimer::timeout, this, [this] { EditorTick(); });
    }
    mEditorTimer->start();
}

void TJobCompanions::EditorTick() {
    // The end is checked first, so an editor that closes before its window was seen never causes
    // the screen to be minimized.
    if (!mEditor.IsRunning()) {
        mEditorTimer->stop();
        EditorEnded();
        return;
    }
    // From here on the timer serves only to notice the end of the editor.
    if (mSteppedAside) {
        return;
    }
    bool stepAside = false;
    if (!mEditorWindowAt) {
        // The search uses the file name alone: for /a/b/edit it looks for edit.
        const std::string program = std::filesystem::path(mServices.frameEditor).filename();
        const NTopWindows::TAnswer window = NTopWindows::FindTopWindow(program, true);
        if (window == NTopWindows::TAnswer::Found) {
            mEditorWindowAt = GetMilliseconds();
        } else if (window == NTopWindows::TAnswer::NoList) {
            NLog::Write(kCompanionsLog, NLogCategory::Ui, 3,
                        "Edit Frame: the desktop lists no windows; the editor runs");
            // Without a window list waiting is pointless, so the screen steps aside on this very
            // tick.
            stepAside = true;
        } else if (GetElapsedMilliseconds(mEditorStartedAt) >= kEditorWindowWaitMs) {
            NLog::Write(kCompanionsLog, NLogCategory::Ui, 2,
                        "Edit Frame: no window of %s after %u ms; the editor runs", program.c_str(),
                        kEditorWindowWaitMs);
            stepAside = true;
        }
    }
    // A window first seen 2000 ms after the start makes the screen step aside at the first tick
    // from 3000 ms on. With no window at all, the branch above does it from 30000 ms on.
    if (mEditorWindowAt && GetElapsedMilliseconds(*mEditorWindowAt) >= kEditorWindowSettleMs) {
        stepAside = true;
    }
    if (stepAside) {
        ShowStatus(QString());
        mForm.showMinimized();
        mSteppedAside = true;
    }
}

// The screen is restored whether or not it had stepped aside, and before the result is looked at,
// so it comes back after a failed edit too.
void TJobCompanions::EditorEnded() {
    mEditorWaiting = false;
    mForm.showNormal();
    ShowStatus(QString());
    mEditorExitCode = mEditor.GetExitCode();
    // Without the job file there is nothing to convert. The exit code is cleared as well, so a
    // later conversion cannot take it as a wish to save.
    if (!std::filesystem::exists(TempPath(kEditorJobFile))) {
        mEditorExitCode.reset();
        return;
    }
    if (mServices.dropHostRecords) {
        mServices.dropHostRecords();
    }
    if (mServices.requestJob) {
        // The exit code stays stored past this request, because FrameEditorJobConverted still has
        // to read it.
        mServices.requestJob(std::nullopt);
    }
}

void TJobCompanions::FrameEditorJobConverted() {
    // The eye is selected before the redraw and the eye handler, which are to work on the edited
    // eye.
    mForm.GetSession().Job().SetActiveEye(mEditedEye);
    // The edited frame is drawn, and what follows the eye's frame follows it.
    mForm.RequestRedraw();
    mForm.Fields().Handlers().OnEyeChanged(nullptr, 0);
    // Only exit code 1 saves; 0, -1 or no code just shows the edited frame. The member is cleared
    // before saving, so one editor run leads to at most one save.
    const bool save = mEditorExitCode == 1;
    mEditorExitCode.reset();
    if (save) {
        SaveFrame();
    }
}

void TJobCompanions::SaveFrame() {
    CLanguage::StoreItems(mForm.GetItems());
    mForm.ToolChoice().PrepareJobForMachine();
    // The copy to the other eye follows the storing of the items, so it works with what is on the
    // screen now, and precedes saveFrame, so the library gets both eyes.
    for (CTextItem* item : mForm.GetItems()) {
        if (item != nullptr) {
            item->CopyToOtherEye();
        }
    }
    std::filesystem::create_directories(mServices.tempFolder);
    if (!mServices.saveFrame || !mServices.saveFrame()) {
        NLog::Write(kCompanionsLog, NLogCategory::Ui, 1,
                    "Save Frame: the frame could not be stored in the frame library");
    }
}

// ---- What a cycle leaves on disk ------------------------------------------------------------

size_t TJobCompanions::LoadFinalToolPath() {
    // The job number and the active eye choose the path to load. Nothing reloads it here when the
    // eye changes; the caller has to ask again.
    return NCycleLeftovers::LoadFinalToolPath(
        mServices.previousJobsFolder, mForm.GetSession().Job().GetNumber(),
        mForm.GetSession().Job().GetActiveEyeCode(), mFinalToolPath);
}

void TJobCompanions::DeleteNcPrograms() {
    NCycleLeftovers::DeleteNcPrograms(NMachineFolders::GetNcFolder());
}

bool TJobCompanions::HasEnoughDiskSpace() {
    // An unset callback counts as no simulator.
    const bool simulator = mServices.simulatorVisible && mServices.simulatorVisible();
    return NCycleLeftovers::HasEnoughDiskSpace(NMachineFolders::GetNcFolder(), simulator);
}

// ---- Warm-up --------------------------------------------------------------------------------

TWarmupForm& TJobCompanions::GetWarmupForm() {
    // The dialog is created at its first use and then kept, so later calls return the same one.
    if (!mWarmup) {
        mWarmup = std::make_unique<TWarmupForm>(mServices.warmup, mForm.Language(), &mForm);
    }
    return *mWarmup;
}
