#pragma once
// The machine's settings on the setup screen's pages: the working copies of the chuck and clamp
// types, the pivoting clamp arm and the automation C loading position, loaded from the machine
// when the screen shows and given back when it is left, the pages as the machine's hardware
// shapes them (the Automation page, the pivot row, the B axis), and what the rows that act on
// the machine do when they change.

#include <cstdint>

#include "UI/Items/SettingRows.h"

class CTextItem;
class NSetup;
class QTabWidget;
class TSetupMachine;

class TSetupMachineRows {
public:
    // `machine` may be null: the rows that act on the machine leave it alone. `pages` shows the
    // Automation page while the automation is on.
    TSetupMachineRows(TSetupMachine* machine, NSetup& settings,
                      const NSettingRows::TRowBuilder& rows, QTabWidget& pages);

    // The working copies the rows edit, by the screen's numbers (NSetupPages::TCopy).
    int32_t* CopyFlag(NSettingRows::TCopyId copy);
    float* CopyNumber(NSettingRows::TCopyId copy);
    // The C loading position takes the limits of the machine's parameter (none: disabled).
    void LimitCLoadingPosition();

    // The screen shows: the working copies from the machine.
    void LoadFromMachine();
    // After the rows loaded: the pages as the machine's hardware has them.
    void AdaptToMachine();
    // The screen is left: the C loading position to the machine and its setup files saved.
    void StoreToMachine();
    // Whether the automation setting changed since the screen was shown on a machine with
    // automation; the change counts once.
    bool TakeAutomationChange();

    // The rows' changes.
    void AutomationChanged();
    void PivotClampArmChanged(uint16_t key);
    void CentralVacuumChanged();
    void Block180OffsetChanged();
    // The chuck or clamp drop-down's type to the machine, for the current row (`current`) or a
    // key.
    void ChuckOrClampChanged(NSettingRows::TChangeId change, uint16_t key,
                             const CTextItem* current);

    int32_t GetPivotClampArm() const { return mPivotClampArm; }
    int32_t GetChuckType() const { return mChuckType; }

private:
    const NSettingRows::TBuiltRow* Row(const char* key) const { return mRows.Find(key); }

    TSetupMachine* mMachine;
    NSetup& mSettings;
    const NSettingRows::TRowBuilder& mRows;
    QTabWidget& mPages;
    float mCLoadingPosition = 0.0f;
    int32_t mPivotClampArm = 0;
    int32_t mChuckType = 0;
    int32_t mClampType = 0;
    int32_t mAutomationAtShow = 0;
    bool mBAxisRowsMoved = false;
};
