#pragma once
// The maintenance screen: one of the main screens of the navigation column. A grid shows, for
// each of the seven holder positions, how the position's tool was used across the materials and
// against the other tools, its usage counter and its life; beside them the vacuum bag's and the
// probe tips' counters and lives. The operator sets the lives through the keypad (the access
// lock asks first while "ProtectMaint" is set), clears a counter after a question, clears every
// material statistic behind the access lock, and starts the maintenance cycles: cleaning the
// interior, cleaning a polishing wheel, changing the probe tips and the daily probe calibration.
//
// A maintenance cycle runs on its own thread behind the busy box. The cycle's thread shows
// nothing: a step that waits for the operator notifies, the screen puts up the step's box on the
// GUI thread and lets the wizard go on (Continue), after a stop when the operator cancelled. The
// end of the cycle closes the busy box; the cycle is released on the GUI thread afterwards.
//
// Made by the screen registry from the screen context and the maintenance machine (none: the
// screen runs no cycle, as in the translation walk).

#include <cstdint>
#include <memory>
#include <string>

#include "UI/Items/ScreenItems.h"
#include "UI/Maintenance/MaintenanceCounters.h"
#include "UI/Maintenance/MaintenanceCycles.h"
#include "UI/Maintenance/MaintenanceMachine.h"
#include "UI/Shell/Blankscreen.h"
#include "src/utils/core/NLog.h"

class CStringItem;
class NSetup;
class QLabel;
struct TScreenContext;

// The screen's parts, each reached through its accessor: the service counters (`Counters()`)
// and the maintenance cycles (`Cycles()`). They share the items and the key focus, which the
// form owns; what spans the parts (showing, a touch, a key, leaving) the form does.
class TMaintenanceForm : public TBlankForm {
public:
    static constexpr const char* kSection = "Maintenance Screen";
    static constexpr const char* kErrorSource = TMaintenanceCounters::kErrorSource;
    using TCycle = TMaintenanceCycles::TCycle;

    TMaintenanceForm(TScreenContext& context, std::unique_ptr<TMaintenanceMachine> machine,
                     QWidget* owner = nullptr);
    ~TMaintenanceForm() override;

    // ---- The parts ------------------------------------------------------------------------
    TMaintenanceCounters& Counters() const { return *mCounters; }
    TMaintenanceCycles& Cycles() const { return *mCycles; }

    void RegisterTexts();
    void HandleKey(uint16_t code) override;
    // A touch on a life edit (or on the total): its item becomes the current one.
    void ControlTouched(QWidget* control);
    // Stores every item and writes the settings file; with `validate` the current item is
    // validated first and no item stays current. Always true (the screen never refuses).
    bool LeaveScreen(bool validate = true);
    void ShowFeedRate();
    CTextItem* GetCurrentItem() const { return mItems.focused; }
    CTextItem* FindItem(const std::string& key) const { return mItems.Find(key); }
    const TItemList& GetItems() const { return mItems.items; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    CTextItem* HighlightedItem() const override { return mItems.focused; }

private:
    NSetup& Settings() const;
    void CreateFrame();
    void Activate();
    void ParkFocus();

    TScreenContext& mContext;
    NLogSource mLog{"MaintenanceScreen"};
    TScreenItems mItems;
    std::unique_ptr<TMaintenanceCounters> mCounters;
    std::unique_ptr<TMaintenanceCycles> mCycles;
    QLabel* mFeedRateLabel = nullptr;
    CStringItem* mFeedRateFormat = nullptr;
    bool mShowing = false;
    bool mFocusFirstItem = true;
};
