#pragma once
// The program-wide objects the start-up builds, one step at a time on the GUI thread, and tears
// down at exit: the language manager, the host link with its context, the error handler, the
// machine with the hardware monitor, and the frame library. Each step is one call here; the
// start-up worker runs them in order behind the splash screen.
//
// Everything here runs on the GUI thread. The objects are reached by the screens through the
// getters; each exists from its step to the teardown.

#include <memory>
#include <string>

#include "UI/App/ProgramSettings.h"

class CDatabase;
class CLanguage;
class DcsContext;
class DcsHostLink;
class NErrorHandler;
class NHardwareMonitor;
class NMachine;
class NMessageService;

class TMachineObjectLinkView;

struct TStartupOptions {
    // The data folder (absolute); the program's current folder.
    std::string DataFolder;
    // Settings of "Tarvo.ini"; read by the program before the start.
    TProgramSettings Settings;
    // "/restored": the tools step records the spindle empty, once.
    bool Restored = false;
    // What the restore program (and the clearing away of an ended restore) did, told to the
    // operator in a box once the main screen shows (empty: nothing to tell).
    std::string RestoreReport;
    // The shipped setup files copied into a data folder that lacks them (empty: none).
    std::string ShippedSetupFolder;
    // Shows the boxes; must outlive the objects.
    NMessageService* Messages = nullptr;
    // The machine's start time for the error history (empty: now).
    std::string StartupTime;
};

class TProgramObjects {
public:
    explicit TProgramObjects(TStartupOptions options);
    // The teardown: the host link, the hardware monitor (stopped first), the machine, the
    // language manager, the error handler, the frame library and the host link's context.
    ~TProgramObjects();
    TProgramObjects(const TProgramObjects&) = delete;
    TProgramObjects& operator=(const TProgramObjects&) = delete;

    // Steps 1 to 9; each throws what fails it.
    void MakeFolders();
    void LoadSetup();
    void MakeLanguage();
    void StartCommunications();
    void FindFrameEditor();
    void MakeErrorHandler();
    // False when the machine's construction failed (reported; the start-up ends).
    bool MakeMachine();
    void LoadTools();
    void MakeFrameLibrary();

    // Reports a failure of a step: a box once the error handler exists, always a log line.
    void ReportFailure(int step, const std::string& what, int32_t number);

    const TStartupOptions& GetOptions() const { return mOptions; }
    CLanguage* GetLanguage() const { return mLanguage.get(); }
    NErrorHandler* GetErrorHandler() const { return mErrors.get(); }
    NMachine* GetMachine() const { return mMachine.get(); }
    NHardwareMonitor* GetMonitor() const { return mMonitor.get(); }
    CDatabase* GetFrameLibrary() const { return mFrames.get(); }
    DcsContext* GetHostContext() const { return mContext.get(); }
    DcsHostLink* GetHostLink() const { return mHostLink.get(); }
    const TFrameEditor& GetFrameEditor() const { return mFrameEditor; }
    // The control address the host link was started with.
    const std::string& GetControlAddress() const { return mControlAddress; }
    // Closes the host link and starts it again from the program's settings as they are now,
    // with the control address of the start. Called on a worker thread.
    void RestartHostLink();
    // This computer's first address that is not on the machine-control network (empty: none).
    std::string FindOwnAddress() const;

private:
    class THostSeams;

    TStartupOptions mOptions;
    TFrameEditor mFrameEditor;
    std::string mControlAddress;
    std::unique_ptr<CLanguage> mLanguage;
    std::unique_ptr<THostSeams> mHostSeams;
    std::unique_ptr<DcsContext> mContext;
    std::unique_ptr<DcsHostLink> mHostLink;
    std::unique_ptr<NErrorHandler> mErrors;
    std::unique_ptr<NMachine> mMachine;
    std::unique_ptr<TMachineObjectLinkView> mLinkView;
    std::unique_ptr<NHardwareMonitor> mMonitor;
    std::unique_ptr<CDatabase> mFrames;
};
