#pragma once
// Plugs what stands beside the job screen into it: the panels of the frame area with the
// preview and its preview job, Load, Edit and Save Frame, the final tool path and the probe
// display, the NC folder's housekeeping and the warm-up dialog. The job screen reaches them
// through the slots FillSlots fills and the messages this installs (UM_BUILD_PREVIEW_JOB,
// UM_REFRESH_VIEWS); the buttons of the screen are connected here.
//
// Two Preview presses in quick succession build the preview job once: each UM_BUILD_PREVIEW_JOB
// only asks for a build, and the build runs once after every request already posted.
//
// The frame editor runs as a child process; once a visible top-level window of its program has
// shown (and a second more), the screen steps aside (minimized) and waits for its end on a
// timer, not on its thread. Where the desktop publishes no window list, or no window has shown
// after half a minute, the screen steps aside all the same. An editor that cannot be started is
// reported on the status bar and the screen goes on as before.
//
// Its owner destroys it before the job screen (it takes its handlers and filter off the screen).
// GUI thread only.

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UI/Dialogs/FrameEditorProcess.h"
#include "UI/Dialogs/PreviewFrame.h"
#include "UI/Dialogs/SelectFrameForm.h"
#include "UI/Dialogs/WarmupForm.h"
#include "UI/JobScreen/JobScreen.h"
#include "src/toolpath/NPoint.h"

class NGViewResources;
class NJob;
class NSetup;
class QTimer;

struct TJobCompanionServices {
    // Folders of the data folder.
    std::string tempFolder = "temp";
    std::string previousJobsFolder = "previousjobs";
    // The frame library for the chooser.
    TFrameChooserLibrary library;
    // Writes the current job as host-protocol text of the kind (1 frame editor, 2 frame file,
    // 3 keep existing job data) to the path; false when it could not.
    std::function<bool(int kind, const std::string& path)> writeHostJob;
    // Stores the current job's frame in the frame library; false when it could not be written.
    std::function<bool()> saveFrame;
    // The host link: drops the queued host records (selects the Drill panel) and asks for a
    // job (none: the frame editor's file, code 5).
    std::function<void()> dropHostRecords;
    std::function<void(const std::optional<std::string>& number)> requestJob;
    // The frame editor's absolute path; empty: not installed (Edit Frame hidden).
    std::string frameEditor;
    // The warm-up dialog's program side.
    TWarmupHooks warmup;
    // The cycle simulator stands in for the machine.
    std::function<bool()> simulatorVisible;
    // The GL objects the program's lens views share (they outlive the companions); none: the
    // preview's scene keeps its own.
    NGViewResources* viewResources = nullptr;
};

class TJobCompanions : public QObject {
public:
    static constexpr const char* kFrameJobFile = "framejob.txt";
    static constexpr const char* kEditorJobFile = "hfejob.txt";
    static constexpr const char* kPreviewJobFile = "job.xml";

    TJobCompanions(TJobForm& form, NSetup& settings, TJobCompanionServices services);
    ~TJobCompanions() override;

    // The slots of the final tool path, the probe display, the warm-up and the preview.
    void FillSlots(TJobScreenSlots& screens);

    // ---- Panels and the preview ----
    void PreviewPanelClick();
    void BuildPreviewJob();
    // The 50 ms redraw timer's tick.
    void Timer1Timer();
    bool IsPreviewBuildPending() const { return mBuildPending; }
    int32_t GetPreviewBuildCount() const { return mPreviewBuilds; }
    NJob& GetPreviewJob() { return *mPreviewJob; }
    TPreviewFrame& GetPreviewFrame() { return *mPreview; }

    // ---- Frames ----
    void LoadFrameButtonClick();
    void EditFrameButtonClick();
    void SaveFrame();
    // The host link converted the editor's job (code 5): an editor that ended with 1 has its
    // frame saved into the library.
    void FrameEditorJobConverted();
    // Opens the chooser modally; overridable by tests through the chooser hook.
    void SetChooserRunner(std::function<int(TSelectFrameForm&)> run) {
        mRunChooser = std::move(run);
    }
    bool IsEditorRunning() const { return mEditorTimer != nullptr && mEditorWaiting; }
    // The editor runs and the screen has stepped aside for it.
    bool IsSteppedAsideForEditor() const { return mEditorWaiting && mSteppedAside; }
    std::optional<int> GetEditorExitCode() const { return mEditorExitCode; }

    // ---- What a cycle leaves on disk ----
    size_t LoadFinalToolPath();
    void ClearFinalToolPath() { mFinalToolPath.clear(); }
    const std::vector<NPoint>& GetFinalToolPath() const { return mFinalToolPath; }
    void DeleteNcPrograms();
    bool HasEnoughDiskSpace();

    // ---- Warm-up ----
    TWarmupForm& GetWarmupForm();

protected:
    // The job screen's show: the preview frame's texts, and its views when the screen draws
    // with OpenGL.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string TempPath(const char* name) const;
    bool LensAllowsPreview() const;
    void EditorTick();
    void EditorEnded();
    void ShowStatus(const QString& text);

    TJobForm& mForm;
    NSetup& mSettings;
    TJobCompanionServices mServices;
    std::unique_ptr<TPreviewFrame> mPreview;
    std::unique_ptr<NJob> mPreviewJob;
    QTimer* mTimer1 = nullptr;
    bool mBuildPending = false;
    int32_t mPreviewBuilds = 0;

    std::vector<NPoint> mFinalToolPath;
    std::unique_ptr<TWarmupForm> mWarmup;
    std::function<int(TSelectFrameForm&)> mRunChooser;

    TFrameEditorProcess mEditor;
    QTimer* mEditorTimer = nullptr;
    bool mEditorWaiting = false;
    // While the editor's window is awaited: when it started and when its window showed, on the
    // program clock; whether the screen has stepped aside.
    uint32_t mEditorStartedAt = 0;
    std::optional<uint32_t> mEditorWindowAt;
    bool mSteppedAside = false;
    int32_t mEditedEye = 'R';
    std::optional<int> mEditorExitCode;
};
