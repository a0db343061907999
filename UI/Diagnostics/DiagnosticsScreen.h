#pragma once
// The diagnostics screen: the service technician's screen, one of the main screens of the
// navigation column. It shows the live state of the machine's inputs and parts, drives single
// outputs by hand (the output table of DiagnosticsOutputs.h), homes the axes one by one, runs the
// spindle, switches the hand controller's remote mode, restarts the machine and sets the chuck
// force. Its Cycle page chooses the operation mode the job screen's start obeys and runs the
// chuck loop test and the lens drift and run-out measurements; its Error Log page lists the PLC's
// errors from the system log. It moves no axis by hand.
//
// The parts notify on their own threads; the screen's observer touches no control: it queues the
// refresh of the part that notified (the stopper's index travels with the call) to the GUI
// thread (NHandBack::PostToObjectThread, a hand-over the race checker sees) and returns at once,
// so a part that waits on the GUI thread for its poller never waits for the screen.
//
// The form is the frame (navigation column, pages, bypass, feed rate), the observer and the show;
// the work is done by parts reached through one accessor each: Controls() (the items and the
// control makers), Refresh() (the controls brought up to date), Outputs() (the output table's
// clicks, the clamp, the door watchdog), Service() (homing, spindle, reset, remote, chuck force:
// the Burn-In page), Cycles() (the Cycle page and its tests), Timing() (the Timing pages),
// LoaderTest() (the Automation page's loader tests) and ErrorLog() (the Error Log page). Each
// part is handed the form's public side, the context and the machine it uses.
//
// Made by the screen registry from the screen context; without a machine object it shows its
// pages and drives nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UI/Diagnostics/DiagnosticsControls.h"
#include "UI/Diagnostics/DiagnosticsCycles.h"
#include "UI/Diagnostics/DiagnosticsErrorLog.h"
#include "UI/Diagnostics/DiagnosticsLinks.h"
#include "UI/Diagnostics/DiagnosticsLoaderTest.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsOutputCommands.h"
#include "UI/Diagnostics/DiagnosticsRefresh.h"
#include "UI/Diagnostics/DiagnosticsService.h"
#include "UI/Diagnostics/DiagnosticsTiming.h"
#include "UI/Shell/Blankscreen.h"
#include "src/utils/core/NObserver.h"

class CMsgBox;
class CStringItem;
class CTextItem;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TBusyBoxScreen;
struct TScreenContext;

namespace NShell {
class TFormTimer;
}

class TDiagnosticsForm : public TBlankForm, public NObserver {
public:
    static constexpr const char* kSection = "Diagnostics Screen";
    // The source the screen's reports name.
    static constexpr const char* kErrorSource = "UI\\DiagnosticsScreen.cpp";
    // The front door did not close within the watchdog's time.
    static constexpr int32_t kDoorCloseTimedOut = 10103;
    static constexpr uint32_t kDoorWatchdogMs = 5000;
    // The number of pages of the material settings that Restore All walks.
    static constexpr int32_t kMaterialPages = 10;

    enum TPage {
        kIoPage,
        kProbePage,
        kAutomationPage,
        kBurnInPage,
        kCyclePage,
        kTimingPage,
        kAutomationTimingPage,
        kErrorLogPage,
        kPageCount
    };

    // What a refresh brings up to date: one group a notifying part.
    enum TGroup : int32_t {
        kFrontDoor,
        kLensClamp,
        kToolStore,
        kSpindle,
        kMister,
        kVacuum,
        kStartButton,
        kMachineHealth,
        kProbes,
        kHandController,
        kLoader,
        kConveyor,
        kTrayLock,
        kBarcode,
        kStopper,
        kGroupCount
    };

    // `machine` may be null (no machine object). `materialRowsReload`: how the material screen
    // shows its rows anew after Restore All (made where the screens are put together; empty:
    // nothing to do). `links`: what the screen alone is handed, kept (null: none).
    TDiagnosticsForm(TScreenContext& context, std::unique_ptr<TDiagnosticsMachine> machine,
                     QWidget* owner = nullptr, std::function<void()> materialRowsReload = {},
                     const TDiagnosticsLinks* links = nullptr);
    ~TDiagnosticsForm() override;

    void RegisterTexts();
    void HandleKey(uint16_t code) override;
    // A part, a test cycle, the machine or the screen itself (no source) notified; any thread.
    void Update(NObservable* source, NHint hint) override;
    // Leaves the screen: the bypass is cleared and the items store their values.
    bool LeaveScreen();

    // ---- The parts
    TDiagnosticsControls& Controls() const { return *mControls; }
    // The refreshes of the controls, on the GUI thread.
    TDiagnosticsRefresh& Refresh() const { return *mRefresh; }
    TOutputCommands& Outputs() const { return *mOutputs; }
    TServiceCommands& Service() const { return *mService; }
    TDiagnosticsCycles& Cycles() const { return *mCycles; }
    TTimingTests& Timing() const { return *mTiming; }
    TLoaderTests& LoaderTest() const { return *mLoaderTest; }
    TErrorLogPage& ErrorLog() const { return *mErrorLog; }

    // ---- What the parts share
    // Whether the screen is shown: a hidden screen ignores its parts' notifications. Any thread.
    bool IsShown() const { return mShown.load(); }
    // The screen's busy box (made on first use) and its close (nothing when none was made).
    TBusyBoxScreen& BusyBox();
    void CloseBusyBox();
    QLabel* GetFeedRateLabel() const { return mFeedRateLabel; }
    CStringItem* GetFeedRateFormat() const { return mFeedRateFormat; }
    CTextItem* FindItem(const std::string& key) const;
    QTabWidget* GetPages() const { return mPages; }
    QWidget* GetPage(TPage page) const { return mPageWidgets[static_cast<size_t>(page)]; }
    QCheckBox* GetBypass() const { return mBypass; }
    bool IsBypassed() const;
    // The screen's controls by name.
    QPushButton* Button(const char* name) const;
    QCheckBox* Check(const char* name) const;
    QLineEdit* Edit(const char* name) const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Closing asks the shutdown question; the bypass is cleared whatever the answer.
    void closeEvent(QCloseEvent* event) override;

private:
    // A new item of the screen's list (Controls()).
    template <typename T, typename... Args>
    T* Add(Args&&... args) {
        return mControls->Add<T>(std::forward<Args>(args)...);
    }
    void CreateFrame();
    void CreatePages();
    void CreateTimers();
    void Attach();
    void DetachAll();
    void ApplyLayoutRules();
    void Activate();

    TScreenContext& mContext;
    std::unique_ptr<TDiagnosticsMachine> mMachine;
    std::unique_ptr<TDiagnosticsControls> mControls;
    std::unique_ptr<TDiagnosticsRefresh> mRefresh;
    std::unique_ptr<TOutputCommands> mOutputs;
    std::unique_ptr<TServiceCommands> mService;
    std::unique_ptr<TDiagnosticsCycles> mCycles;
    std::unique_ptr<TTimingTests> mTiming;
    std::unique_ptr<TLoaderTests> mLoaderTest;
    std::unique_ptr<TErrorLogPage> mErrorLog;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentItemIndex = -1;

    QTabWidget* mPages = nullptr;
    std::array<QWidget*, kPageCount> mPageWidgets{};
    QCheckBox* mBypass = nullptr;
    QLabel* mFeedRateLabel = nullptr;
    CStringItem* mFeedRateFormat = nullptr;
    NShell::TFormTimer* mUpdateTimer = nullptr;
    TBusyBoxScreen* mBusyBox = nullptr;
    bool mShowing = false;
    // Read by the notifying threads: a hidden screen ignores notifications.
    std::atomic<bool> mShown{false};
    std::vector<NObservable*> mSubjects;
    std::array<NObservable*, 4> mStoppers{};
};
