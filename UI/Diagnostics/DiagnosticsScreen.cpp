/*
 * Builds the diagnostics window and connects it to the machine's parts. The constructor creates
 * the helper objects, the frame, the pages and the timers, and attaches to the parts last, when
 * everything a notification can reach exists. Update then turns a part's notification into a group
 * number and posts the matching refresh to the window's thread. Showing the window translates,
 * lays out and loads the items before mShown lets refreshes through; hiding clears that flag, and
 * leaving stores the items. The order of the tabs and that of mSubjects serve as indexes, so both
 * must match the tables and constants used with them.
 */
#include "UI/Diagnostics/DiagnosticsScreen.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <iterator>
#include <utility>

#include "UI/Diagnostics/DiagnosticsDisplays.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "UI/Diagnostics/DiagnosticsPages.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/HandBack.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/MonitorEvent.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationArm.h"
#include "src/machine/parts/NAutomationDoor.h"
#include "src/machine/parts/NConveyor.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NPart.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NStopper.h"
#include "src/machine/parts/NToolStore.h"
#include "src/machine/parts/NVacuum.h"

namespace {

constexpr int kPageLeft = 96;
constexpr int kPageTop = 36;
constexpr int kPageWidth = 910;
// The pages end above the keypad.
constexpr int kPageHeight = 505;

// The pages in the order of their tabs: control name, caption, key (the error log has none).
struct TPageDeclaration {
    const char* name;
    const char* caption;
    const char* key;
};
// A row's position is its tab index and its place in mPageWidgets, so the rows must keep the order
// of the page constants (kIoPage and so on) and number kPageCount.
constexpr TPageDeclaration kPages[] = {
    {"IOTabSheet", "I/O", "TAB_IO"},
    {"ProbeTabSheet", "Probe", "TAB_PROBE"},
    {"AutomationTabSheet", "Automation", "TAB_AUTOMATION"},
    {"BurnInTabSheet", "Burn-In", "TAB_BURN_IN"},
    {"CycleTabSheet", "Cycle", "TAB_CYCLE"},
    {"TimingTabSheet", "Timing", "TAB_TIMING"},
    {"AutomationTimingTabSheet", "Auto Timing", "TAB_AUTOMATION_TIMING"},
    {"ErrorLogTabSheet", "Error Log", nullptr},
};

}  // namespace

// The helper objects come before the frame and the pages, which use them: the bypass box refreshes
// through mRefresh, and several pages are built by the helpers. The machine may be null; the cycle
// and automation pages are then hidden and nothing is attached.
TDiagnosticsForm::TDiagnosticsForm(TScreenContext& context,
                                   std::unique_ptr<TDiagnosticsMachine> machine, QWidget* owner,
                                   std::function<void()> materialRowsReload,
                                   const TDiagnosticsLinks* links)
    : TBlankForm(owner, 5, context.accessLock), mContext(context), mMachine(std::move(machine)) {
    // The lambda reads mOutputs when it is called, not here, so it can be handed over before
    // mOutputs exists; it must not be called until then.
    mControls = std::make_unique<TDiagnosticsControls>(
        *this, [this](const TDiagnosticsOutput& output) { mOutputs->ClickOutput(output); });
    mRefresh = std::make_unique<TDiagnosticsRefresh>(*this, mMachine.get());
    mOutputs = std::make_unique<TOutputCommands>(*this, mMachine.get());
    mService = std::make_unique<TServiceCommands>(*this, mMachine.get());
    mCycles = std::make_unique<TDiagnosticsCycles>(*this, context, mMachine.get(),
                                                   std::move(materialRowsReload), links);
    mTiming = std::make_unique<TTimingTests>(*this, context, mMachine.get());
    mLoaderTest = std::make_unique<TLoaderTests>(*this, mMachine.get());
    mErrorLog = std::make_unique<TErrorLogPage>();
    SetSettings(mContext.settings);
    setWindowTitle("Diagnostics Screen");
    setObjectName("DiagnosticsForm");
    SetBorderIcons();
    UseScreenPanelWidths();
    CreateFrame();
    CreatePages();
    mFeedRateFormat = Add<CStringItem>("STR_FEED_RATE", QStringLiteral("Feed: %d%%"));
    // Each item gets the section under which the screen's texts are translated and exported; an
    // item added after this loop would not get it here.
    for (CTextItem* item : mControls->Items()) {
        item->SetSection(kSection);
    }
    CreateTimers();
    // The Cycle page needs a machine whose technician may run test cycles.
    const bool cycles = mMachine != nullptr && mMachine->GetTechnicianType() > 0;
    mPages->setTabVisible(kCyclePage, cycles);
    mTiming->HideAllTimings();
    mPages->setCurrentIndex(kIoPage);
    Attach();
}

// Running tests and cycles are ended while the helpers and controls still exist. The parts are
// detached before the members go, because Update calls into mCycles, mTiming and mLoaderTest. The
// items are deleted while the child widgets still live, since Qt deletes those only in the base
// class's destructor.
TDiagnosticsForm::~TDiagnosticsForm() {
    mErrorLog->Stop();
    mCycles->EndAll();
    mTiming->EndTimingTest();
    mLoaderTest->EndLoaderTest();
    DetachAll();
    mUpdateTimer->stop();
    mOutputs->GetDoorWatchdog()->stop();
    CLanguage::DeleteItems(mControls->Items());
}

void TDiagnosticsForm::CreateFrame() {
    Add<CFormItem>("FRM_DIAGNOSTICS_SCREEN", this, QStringLiteral("Diagnostics Screen"));
    if (mContext.navigator != nullptr) {
        mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Diagnostics, QRect(6, 8, 84, 65), 76, [this] { return LeaveScreen(); },
            mControls->Items());
    }
    mPages = new QTabWidget(this);
    mPages->setObjectName("DiagnosticsPageControl");
    mPages->setGeometry(kPageLeft, kPageTop, kPageWidth, kPageHeight);
    mPages->setFocusPolicy(Qt::NoFocus);
    mPages->setStyleSheet("QTabBar::tab { min-width: 96px; }");
    for (int i = 0; i < kPageCount; ++i) {
        auto* page = new QWidget();
        page->setObjectName(kPages[i].name);
        mPages->addTab(page, QString::fromUtf8(kPages[i].caption));
        mPageWidgets[static_cast<size_t>(i)] = page;
        if (kPages[i].key != nullptr) {
            Add<CTabSheetItem>(kPages[i].key, page, QString::fromUtf8(kPages[i].caption));
        }
    }
    // Connected after the tabs are added, because adding the first one already changes the current
    // index and Activate needs mBypass, which is created below.
    QObject::connect(mPages, &QTabWidget::currentChanged, this, [this] { Activate(); });

    mBypass = new QCheckBox(this);
    mBypass->setObjectName("BypassLogicModeCheckBox");
    // The right edge, 770 + 236 = 1006, lines up with that of the pages, 96 + 910, and the bottom,
    // 6 + 26 = 32, stays above their top at 36.
    mBypass->setGeometry(770, 6, 236, 26);
    mBypass->setText("Bypass Logic Mode");
    mBypass->setFocusPolicy(Qt::NoFocus);
    Add<CCheckBoxItem>("CHK_BYPASS_LOGIC_MODE", mBypass);
    // Checking or clearing it re-enables the buttons at once.
    QObject::connect(mBypass, &QCheckBox::toggled, this, [this] {
        if (mShown.load()) {
            mRefresh->All();
        }
    });

    mFeedRateLabel = MakeFeedRateLabel(QRect(8, 620, 80, 80));

    mOutputs->CreateMessages();
    mService->CreateMessages();
}

// The pages in the order of their items.
void TDiagnosticsForm::CreatePages() {
    NDiagnosticsPages::CreateIoPage(*this, GetPage(kIoPage));
    NDiagnosticsPages::CreateProbePage(*this, GetPage(kProbePage));
    NDiagnosticsPages::CreateAutomationPage(*this, GetPage(kAutomationPage));
    mService->CreateBurnInPage(GetPage(kBurnInPage));
    mErrorLog->CreatePage(GetPage(kErrorLogPage), *mControls);
    mCycles->CreateCyclePage(GetPage(kCyclePage));
    mTiming->CreateTimingPages(GetPage(kTimingPage), GetPage(kAutomationTimingPage));
    mCycles->CreateTextsWithoutControls();
}

// The update timer is started here and stopped in the destructor, whereas the status timer is only
// connected here: showEvent starts it and hideEvent stops it.
void TDiagnosticsForm::CreateTimers() {
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { mRefresh->StatusTick(); });
    mUpdateTimer = new NShell::TFormTimer(this, 500);
    QObject::connect(mUpdateTimer, &QTimer::timeout, this, [this] { mRefresh->UpdateTick(); });
    mUpdateTimer->Start();
}

// Searches all levels below the form by object name. The answer is null when no child of that type
// has the name, so names must match those the pages set.
QPushButton* TDiagnosticsForm::Button(const char* name) const {
    return findChild<QPushButton*>(QString::fromLatin1(name));
}
QCheckBox* TDiagnosticsForm::Check(const char* name) const {
    return findChild<QCheckBox*>(QString::fromLatin1(name));
}
QLineEdit* TDiagnosticsForm::Edit(const char* name) const {
    return findChild<QLineEdit*>(QString::fromLatin1(name));
}

bool TDiagnosticsForm::IsBypassed() const {
    return mBypass->isChecked();
}

CTextItem* TDiagnosticsForm::FindItem(const std::string& key) const {
    return mControls->FindItem(key);
}

TBusyBoxScreen& TDiagnosticsForm::BusyBox() {
    if (mBusyBox == nullptr) {
        mBusyBox = new TBusyBoxScreen(mContext.Language(), this);
    }
    return *mBusyBox;
}

void TDiagnosticsForm::CloseBusyBox() {
    if (mBusyBox != nullptr) {
        mBusyBox->done(0);
    }
}

void TDiagnosticsForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mControls->Items());
    }
}

void TDiagnosticsForm::HandleKey(uint16_t code) {
    CLanguage::DispatchKey(code, mControls->Items(), mCurrentItemIndex, mCurrentItem);
    GetStatusBar()->setFocus();
}

// ---------------------------------------------------------------- observer

void TDiagnosticsForm::Attach() {
    if (mMachine == nullptr) {
        return;
    }
    // The order matters: Update finds a part's group by its position here, with kOrder shifted by
    // one because the machine itself is at 0. A part that is null stays in the list, since
    // dropping it would move every later part to the wrong group.
    mSubjects = {
        mMachine->Subject(),           mMachine->GetFrontDoor(),     mMachine->GetLensClamp(),
        mMachine->GetToolStore(),      mMachine->GetSpindle(),       mMachine->GetMister(),
        mMachine->GetVacuum(),         mMachine->GetMachineHealth(), mMachine->GetProbingSystem(),
        mMachine->GetHandController(), mMachine->GetStartButton()};
    if (mMachine->GetAutomationSystem() != nullptr && mMachine->GetConveyor() != nullptr) {
        NConveyor* conveyor = mMachine->GetConveyor();
        mSubjects.push_back(mMachine->GetLoaderDoor());
        mSubjects.push_back(mMachine->GetLoaderArm());
        mSubjects.push_back(conveyor);
        mSubjects.push_back(&conveyor->GetTrayLocker());
        mSubjects.push_back(&conveyor->GetBarCodeReader());
        // The stoppers come last, at positions 16 to 19; mStoppers keeps them a second time so
        // that Update can tell their index.
        for (int i = 0; i < 4; ++i) {
            mStoppers[static_cast<size_t>(i)] = &conveyor->GetStopper(i);
            mSubjects.push_back(&conveyor->GetStopper(i));
        }
    }
    for (NObservable* subject : mSubjects) {
        if (subject != nullptr) {
            subject->Attach(this);
        }
    }
}

void TDiagnosticsForm::DetachAll() {
    for (NObservable* subject : mSubjects) {
        if (subject != nullptr) {
            subject->DetachAndWait(this);
        }
    }
    mSubjects.clear();
}

// A notification may come from another thread, so a part's refresh is posted to the window's
// thread instead of being run here. The cycles, the timing tests and the loader test are asked
// first, in this order, and the first to answer true ends the handling.
void TDiagnosticsForm::Update(NObservable* source, NHint hint) {
    // The test cycles end whether or not the screen is shown.
    if (mCycles->Notified(source, hint) || mTiming->Notified(source, hint) ||
        mLoaderTest->Notified(source, hint) || !mShown.load()) {
        return;
    }
    // A null source asks for everything. The refresh then runs directly, so such a call must be
    // made on the GUI thread, as showEvent does.
    if (source == nullptr) {
        mRefresh->All();
        return;
    }
    if (mMachine != nullptr && source == mMachine->Subject()) {
        // READY after a reset and homing: the restart's busy box goes.
        if (hint == NPart::PART_READY) {
            // mBusyBox is tested inside the posted call, on the window's thread, and not at the
            // time of the notification.
            NHandBack::PostToObjectThread(this, [this] {
                if (mBusyBox != nullptr) {
                    mBusyBox->done(0);
                }
            });
        }
        return;
    }
    int32_t group = -1;
    int32_t stopper = -1;
    const size_t subjects = mSubjects.size();
    // The subjects after the machine, in the order of the groups.
    static constexpr int32_t kOrder[] = {kFrontDoor,      kLensClamp,   kToolStore,     kSpindle,
                                         kMister,         kVacuum,      kMachineHealth, kProbes,
                                         kHandController, kStartButton, kLoader,        kLoader,
                                         kConveyor,       kTrayLock,    kBarcode};
    // Position i in mSubjects maps to kOrder[i - 1], and positions past the table are stoppers.
    // The second stopper, for example, is at 17: 16 is not below the 15 entries of kOrder, so the
    // group is kStopper, and the next loop finds it at mStoppers[1], giving stopper 1. The
    // loader's door and arm, at 11 and 12, share the group kLoader.
    for (size_t i = 1; i < subjects && group < 0; ++i) {
        if (mSubjects[i] != source) {
            continue;
        }
        if (i - 1 < std::size(kOrder)) {
            group = kOrder[i - 1];
        } else {
            group = kStopper;
        }
    }
    for (int i = 0; i < 4 && group == kStopper; ++i) {
        if (mStoppers[static_cast<size_t>(i)] == source) {
            stopper = i;
        }
    }
    if (group < 0) {
        return;
    }
    // The index travels with the call: a later notification cannot change it under the refresh.
    NHandBack::PostToObjectThread(this,
                                  [this, group, stopper] { mRefresh->Group(group, stopper); });
}

// ---------------------------------------------------------------- show, hide, leave

void TDiagnosticsForm::showEvent(QShowEvent* event) {
    // While this is set LeaveScreen refuses, so the items cannot be stored before they have been
    // loaded.
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    GetStatusTimer()->SetClockInterval(1);
    GetStatusTimer()->Start();
    if (QLineEdit* barcode = Edit("BarcodeValueEdit")) {
        barcode->clear();
    }
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mControls->Items());
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    CLanguage::SetFormFontSize(this, 12);
    FitNavigationCaptions(this);
    CLanguage::FitCaptions(mControls->Items());
    mTiming->FitCaptions();
    // The layout rules come after the translation because they set two cup captions directly for a
    // loader of type 1, and the later text is the one that stands.
    ApplyLayoutRules();
    NControls::FitTabs(mPages);
    // The combo box shows the mode in force; loading it changes no mode. Start, Stop and Count
    // come back when Chuck Loop Mode is chosen again.
    mCycles->PrepareShow();
    CLanguage::LoadItems(mControls->Items());
    mCycles->ShowStopOnError();
    mCycles->Displays().Enable();
    // Set after the items are loaded but before Update, which would otherwise return early without
    // the full refresh.
    mShown.store(true);
    Update(nullptr, 0);
    Activate();
    mShowing = false;
}

void TDiagnosticsForm::hideEvent(QHideEvent* event) {
    mShown.store(false);
    GetStatusTimer()->stop();
    TBlankForm::hideEvent(event);
}

void TDiagnosticsForm::closeEvent(QCloseEvent* event) {
    LeaveScreen();
    TBlankForm::closeEvent(event);
}

bool TDiagnosticsForm::LeaveScreen() {
    if (mShowing) {
        return false;
    }
    CLanguage::FindFocusedItem(mControls->Items(), mCurrentItem, mCurrentItemIndex);
    // The item with the focus is validated before StoreItems, as its edit may not have been
    // finished by moving to another field.
    if (mCurrentItem != nullptr) {
        mCurrentItem->Validate();
    }
    // Bypass does not outlast the visit. Clearing a checked box also fires its toggled handler,
    // which refreshes the buttons if the window is still shown.
    mBypass->setChecked(false);
    CLanguage::StoreItems(mControls->Items());
    return true;
}

bool TDiagnosticsForm::event(QEvent* event) {
    // The hardware monitor's message: a machine error ends the wait under the busy box (the
    // test or measurement ends in its own time).
    if (event->type() == TMonitorEvent::EventType()) {
        if (static_cast<const TMonitorEvent*>(event)->GetMachineError() != 0 &&
            mBusyBox != nullptr && mBusyBox->isVisible()) {
            mBusyBox->done(0);
        }
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        const bool handled = TBlankForm::event(event);
        Activate();
        return handled;
    }
    return TBlankForm::event(event);
}

// Runs on a tab change, on window activation and at the end of showEvent, so whatever is added
// here must bear being repeated.
void TDiagnosticsForm::Activate() {
    for (const char* name : {"CalibrationPositionButton", "ToolStorePositionButton"}) {
        if (QPushButton* button = Button(name)) {
            button->hide();
        }
    }
    for (QPushButton* button : GetPage(kBurnInPage)->findChildren<QPushButton*>()) {
        // Buttons are matched by the start of their object name, so a new burn-in button named
        // Move-something would be hidden as well.
        if (button->objectName().startsWith("Move")) {
            button->hide();
        }
    }
    if (mMachine != nullptr && mMachine->GetAutomationSystem() != nullptr) {
        // Only the loader of type 0 has the slide the automation slide's timing measures.
        findChild<QGroupBox*>("AutomationSlideTimingGroupBox")
            ->setEnabled(mMachine->GetLoaderType() == 0);
    }
    mService->ApplyChuckForce(true);
    const int page = mPages->currentIndex();
    // Hiding the box leaves its check as it is: a bypass chosen on the I/O page still holds on the
    // Burn-In page, until it is unchecked or LeaveScreen clears it.
    mBypass->setVisible(page == kIoPage || page == kProbePage || page == kAutomationPage);
    GetStatusBar()->setFocus();
}

// The rows that follow the machine's hardware. A B-axis machine's timing groups are the timing
// page's (built with it).
void TDiagnosticsForm::ApplyLayoutRules() {
    const bool automation = mMachine != nullptr && mMachine->GetAutomationSystem() != nullptr;
    mPages->setTabVisible(kAutomationPage, automation);
    mPages->setTabVisible(kAutomationTimingPage, automation);
    // Type 0 keeps the lens clamp and slide controls and hides the spindle position button. Type 1
    // keeps the lens clamp, hides the slide controls and renames two cup boxes. Type 2 shows the
    // chuck vacuum and air controls in place of the lens clamp's and keeps the slide controls.
    // Types 1 and 2 both show the spindle position button.
    if (automation) {
        const int32_t type = mMachine->GetLoaderType();
        const bool cell = type == 2;
        for (const char* name : {"RaiseLensClampButton", "LowerLensClampButton",
                                 "CloseLensClampArmButton", "OpenLensClampArmButton"}) {
            // The lookups in this block are used without a null test, so the page builders must
            // create a control for each of these names.
            Button(name)->setVisible(!cell);
        }
        for (const char* name : {"LensClampClosedCheckBox", "LensClampOpenCheckBox",
                                 "LensClampOverChuckCheckBox", "LensClampHomeCheckBox"}) {
            Check(name)->setVisible(!cell);
        }
        for (const char* name : {"ChuckVacuumOnButton", "ChuckVacuumOffButton", "ChuckAirOnButton",
                                 "ChuckAirOffButton"}) {
            Button(name)->setVisible(cell);
        }
        Check("ChuckVacSensedCheckBox")->setVisible(cell);
        for (const char* name : {"SlideInButton", "SlideOutButton"}) {
            Button(name)->setVisible(type != 1);
        }
        for (const char* name : {"SlideInCheckBox", "SlideOutCheckBox"}) {
            Check(name)->setVisible(type != 1);
        }
        if (type == 1) {
            Check("Cup1FaceDownCheckBox")->setText(QStringLiteral("Uncut Cup Front"));
            Check("Cup2FaceDownCheckBox")->setText(QStringLiteral("Uncut Cup Back"));
        }
        Button("SpindlePosButton")->setVisible(type != 0);
    }
    mTiming->ApplyLayoutRules();
    const bool pad = mMachine != nullptr && mMachine->UseProbePadCalibration();
    // The casts give the list one element type, QWidget*, which the label and the edits share.
    // These controls may be absent, hence the null test.
    for (QWidget* w : {static_cast<QWidget*>(findChild<QLabel*>("AbsoluteValueLabel")),
                       static_cast<QWidget*>(Edit("UpperProbeAbsoluteValue")),
                       static_cast<QWidget*>(Edit("LowerProbeAbsoluteValue"))}) {
        if (w != nullptr) {
            w->setVisible(pad);
        }
    }
}
