/*
 * Joins the counters and the cycles of the maintenance screen into one form. Both parts work on
 * the items and the current item held in mItems, so a touch, a key, an activation or leaving goes
 * through the form, which has the counters show the current column where it may have changed. A
 * showing translates the items, fits the captions and refreshes the counters; an activation picks
 * the item to edit. Leaving stores the items and writes the settings file.
 */
#include "UI/Maintenance/MaintenanceScreen.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CaptionItems.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Languageunit.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Items/PasswordUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Screens/MonitorEvent.h"
#include "UI/Screens/ScreenContext.h"
#include "UI/Screens/ScreenRegistry.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/Busyboxform.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/ToolChoices.h"
#include "src/cycles/wizards/NCalibrationCycle.h"
#include "src/materials/NListOfMaterials.h"
#include "src/materials/NListOfTools.h"
#include "src/materials/NMaterial.h"
#include "src/materials/NMaterialSettings.h"
#include "src/materials/NTool.h"
#include "src/utils/core/NMessageService.h"

TMaintenanceForm::TMaintenanceForm(TScreenContext& context,
                                   std::unique_ptr<TMaintenanceMachine> machine, QWidget* owner)
    : TBlankForm(owner, context.accessLock), mContext(context) {
    SetSettings(mContext.settings);
    setWindowTitle("Maintenance Screen");
    setObjectName("MaintenanceForm");
    SetBorderIcons();
    UseScreenPanelWidths();
    // The counters come first because the cycles take a reference to them. The lambda given to
    // BuildButtons reads mCycles when it is called, by which time it is set.
    mCounters = std::make_unique<TMaintenanceCounters>(mContext, mItems, this, GetStatusBar());
    mCycles = std::make_unique<TMaintenanceCycles>(mContext, mItems, std::move(machine), *mCounters,
                                                   this, GetStatusBar());
    CreateFrame();
    mCounters->BuildGrid(this);
    mCounters->BuildButtons(
        [this](int position) { mCycles->StartCycle(TCycle::CleanWheel, position); });
    mCycles->BuildUtilities();
    mCounters->BuildLifeItems();
    mCycles->BuildBoxItem();
    mCounters->BuildButtonItems();
    mCycles->BuildButtonItems();
    mCounters->BuildTexts();
    mFeedRateFormat = mItems.Add<CStringItem>("STR_FEED_RATE", QStringLiteral("Feed: %d%%"), 0);
    mCycles->BuildBoxes();
    // Runs after the last Add, as an item added later would be left without its section.
    for (CTextItem* item : mItems.items) {
        item->SetSection(kSection);
    }
    QObject::connect(GetStatusTimer(), &QTimer::timeout, this, [this] { ShowFeedRate(); });
}

TMaintenanceForm::~TMaintenanceForm() {
    // A running cycle stops and goes once its thread has ended.
    mCycles.reset();
    // The cycles part works on these items, so it has to be gone before they are deleted.
    CLanguage::DeleteItems(mItems.items);
}

NSetup& TMaintenanceForm::Settings() const {
    return *mContext.settings;
}

// ---------------------------------------------------------------- construction

void TMaintenanceForm::CreateFrame() {
    mItems.Add<CFormItem>("FRM_MAINTENANCE_SCREEN", this, QStringLiteral("Maintenance Screen"));
    if (mContext.navigator != nullptr) {
        mContext.navigator->BuildCaptionedColumn(
            this, TScreenId::Maintenance, QRect(6, 8, 84, 65), 76,
            [this] { return LeaveScreen(true); }, mItems.items);
    }
    mFeedRateLabel = MakeFeedRateLabel(QRect(8, 610, 80, 100));
}

// ---------------------------------------------------------------- lookups

void TMaintenanceForm::RegisterTexts() {
    if (CLanguage* language = mContext.Language()) {
        language->ExportForm(kSection, mItems.items);
    }
}

// ---------------------------------------------------------------- show and activate

void TMaintenanceForm::showEvent(QShowEvent* event) {
    // While this is set LeaveScreen refuses, so an attempt to leave during the showing stores
    // nothing.
    mShowing = true;
    TBlankForm::showEvent(event);
    if (mContext.monitorNotify) {
        mContext.monitorNotify(this);
    }
    // Translation precedes the fitting and wrapping of captions, which depend on the length of the
    // final texts.
    if (CLanguage* language = mContext.Language()) {
        language->TranslateItems(kSection, mItems.items);
    }
    if (GetKeypad() != nullptr) {
        GetKeypad()->TranslateTexts(mContext.Language());
    }
    setWindowTitle(AppendTestBuildBanner(windowTitle()));
    FitNavigationCaptions(this);
    mCycles->WrapCaptions();
    mCounters->WrapCaptions();
    mCounters->BindLives();
    // Laid out and filled here too: a showing need not make the window active.
    mCounters->Refresh();
    mFocusFirstItem = true;
    mShowing = false;
}

bool TMaintenanceForm::event(QEvent* event) {
    if (event->type() == TMonitorEvent::EventType()) {
        // The hardware monitor has reported an error: the busy box goes; a running cycle ends by
        // itself and a wizard left waiting goes on to meet the error.
        mCycles->MonitorError();
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        // The base class handles the activation first and its answer is kept; Activate then builds
        // on that state.
        const bool handled = TBlankForm::event(event);
        Activate();
        return handled;
    }
    return TBlankForm::event(event);
}

void TMaintenanceForm::Activate() {
    mCounters->ClearHighlights();
    mCounters->Refresh();
    // After a showing or a validated leaving, the focus starts again at the item that
    // FindFocusedItem picks; a mere return to the window keeps the current one.
    if (mFocusFirstItem || mItems.focused == nullptr) {
        mFocusFirstItem = false;
        mItems.focused = nullptr;
        mItems.focusedIndex = -1;
        CLanguage::FindFocusedItem(mItems.items, mItems.focused, mItems.focusedIndex);
    }
    if (mItems.focused != nullptr) {
        mItems.focused->BeginEdit();
    }
    mCounters->ShowCurrentColumn();
}

// ---------------------------------------------------------------- the current column

void TMaintenanceForm::ParkFocus() {
    if (GetStatusBar() != nullptr) {
        GetStatusBar()->setFocus();
    }
}

// ---------------------------------------------------------------- touches and keys

bool TMaintenanceForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            ControlTouched(widget);
            // Swallowing the press keeps Qt from giving the widget its own focus or caret; the
            // item does the editing.
            return true;
        }
    }
    return TBlankForm::eventFilter(watched, event);
}

void TMaintenanceForm::ControlTouched(QWidget* control) {
    if (mCounters->IsTotal(control)) {
        // The total has no item: the touch only validates the current one.
        if (mItems.focused != nullptr) {
            mItems.focused->Validate();
        }
    } else if (mItems.focused == nullptr || mItems.focused->Validate()) {
        // Reached without a current item or when that item validates; a refused value keeps its
        // item current and the touched one is not selected.
        CLanguage::SelectItemOfControl(control, mItems.items, mItems.focusedIndex, mItems.focused);
        if (mItems.focused != nullptr) {
            mItems.focused->BeginEdit();
        }
    }
    mCounters->ShowCurrentColumn();
}

void TMaintenanceForm::HandleKey(uint16_t code) {
    CLanguage::DispatchKey(code, mItems.items, mItems.focusedIndex, mItems.focused);
    // Code 111 asks for a repaint and leaves the current column as shown.
    if (code == 111) {
        update();
    } else {
        mCounters->ShowCurrentColumn();
    }
    ParkFocus();
}

void TMaintenanceForm::ShowFeedRate() {
    const int32_t rate = GetFeedRatePercent();
    // Full speed or more shows no text. At 50, "Feed: %d%%" becomes "Feed: 50%%" and then "Feed:
    // 50%".
    if (rate >= 100) {
        mFeedRateLabel->setText(QString());
        return;
    }
    QString text = mFeedRateFormat->GetText();
    text.replace("%d", QString::number(rate));
    text.replace("%%", "%");
    mFeedRateLabel->setText(text);
}

// ---------------------------------------------------------------- clearing

// ---------------------------------------------------------------- leaving

bool TMaintenanceForm::LeaveScreen(bool validate) {
    // False tells the caller that the screen was not left; nothing has been validated or stored
    // yet.
    if (mShowing) {
        return false;
    }
    if (validate && mItems.focused != nullptr) {
        mItems.focused->Validate();
    }
    CLanguage::StoreItems(mItems.items);
    // A failed save is logged and does not hold the operator on the screen: the answer is still
    // true.
    if (!Settings().Save()) {
        NLog::Write(mLog, NLogCategory::Ui, 1, "The settings were not saved to %s",
                    Settings().FilePath().c_str());
    }
    if (validate) {
        // With no current item, the next activation looks for the first one again.
        mItems.focused = nullptr;
        mItems.focusedIndex = -1;
        mFocusFirstItem = true;
    }
    return true;
}

// Passing false leaves the current item as it is, in case the form stays open.
void TMaintenanceForm::closeEvent(QCloseEvent* event) {
    // The values are stored before the shutdown question.
    LeaveScreen(false);
    TBlankForm::closeEvent(event);
}
