/*
 * Stands between the setup screen's rows and the machine. LoadFromMachine fills the working
 * copies, CopyFlag and CopyNumber hand out their addresses for the rows to edit, and the change
 * handlers and StoreToMachine carry values back. The rows are looked up by key, so AdaptToMachine
 * and the handlers that read a check box need them built first. A null machine is allowed: what
 * would act on it returns early, and AdaptToMachine takes it as one without automation.
 */
#include "UI/Setup/SetupMachineRows.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include "Misc/ProgramErrors.h"
#include "UI/Items/CheckItems.h"
#include "UI/Items/NumberItems.h"
#include "UI/Settings/Setup.h"
#include "UI/Setup/SetupMachine.h"
#include "UI/Setup/SetupPages.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NVacuum.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

using NSetupPages::TChange;
using NSetupPages::TCopy;

namespace {

// Where the screen's program errors are reported from.
constexpr const char* kErrorSource = "UI\\SetupScreen.cpp";

// A function's static is built on the first call, so the source exists whenever a row logs,
// whatever the order of the program's other statics.
const NLogSource& MachineRowsLog() {
    static const NLogSource source("SetupScreen");
    return source;
}

}  // namespace

// Looks up no row, so it may run before they are built. The machine is not owned, and the three
// references must outlive this object.
TSetupMachineRows::TSetupMachineRows(TSetupMachine* machine, NSetup& settings,
                                     const NSettingRows::TRowBuilder& rows, QTabWidget& pages)
    : mMachine(machine), mSettings(settings), mRows(rows), mPages(pages) {}

// The address points into this object and is valid only while it lives. Ids held elsewhere or of
// another type, such as CLoadingPosition, give null.
int32_t* TSetupMachineRows::CopyFlag(NSettingRows::TCopyId copy) {
    switch (copy) {
        case TCopy::PivotClampArm:
            return &mPivotClampArm;
        case TCopy::ChuckType:
            return &mChuckType;
        case TCopy::ClampType:
            return &mClampType;
        default:
            return nullptr;
    }
}

float* TSetupMachineRows::CopyNumber(NSettingRows::TCopyId copy) {
    return copy == TCopy::CLoadingPosition ? &mCLoadingPosition : nullptr;
}

// The row's table gives 0 to 0 as its limits, so the field has no usable range until this has run
// on the built row.
void TSetupMachineRows::LimitCLoadingPosition() {
    const NSettingRows::TBuiltRow* loading = Row("EDT_C_LOADING_POS");
    if (loading == nullptr) {
        return;
    }
    auto* item = static_cast<CFloatEditItem*>(loading->item);
    NDoubleParam* param =
        mMachine != nullptr && mMachine->GetCoordinateSystem() != nullptr
            ? mMachine->GetCoordinateSystem()->GetOffset("automationCLoadingPosition")
            : nullptr;
    if (param != nullptr) {
        item->SetLimits(static_cast<float>(param->GetMin()), static_cast<float>(param->GetMax()));
    } else {
        item->SetEnabled(false);
    }
}

void TSetupMachineRows::LoadFromMachine() {
    if (mMachine == nullptr) {
        return;
    }
    mCLoadingPosition =
        static_cast<float>(mMachine->GetCoordinateSystem()->GetAutomationCLoadingPosition());
    if (mMachine->GetLensClamp() != nullptr) {
        // The copy is the opposite of the machine's parameter: keeping the clamp over the chuck
        // (true) gives 0, an unticked Pivot Clamp Arm. Without a lens clamp the copy keeps its
        // last value.
        mPivotClampArm = mMachine->GetLensClamp()->KeepClampOverChuck() ? 0 : 1;
    }
    mChuckType = mMachine->GetChuckType();
    mClampType = mMachine->GetTopsideClampType();
}

void TSetupMachineRows::AdaptToMachine() {
    const NSettingRows::TBuiltRow* automation = Row("CHK_AUTOMATION");
    const NSettingRows::TBuiltRow* pivot = Row("CHK_PIVOT_CLAMP_ARM");
    auto* smallB = static_cast<CCheckEditItem*>(Row("CHK_DONT_SB_SMALLB")->item);
    const bool installed = mMachine != nullptr && mMachine->IsAutomationInstalled();
    automation->label->setVisible(installed);
    automation->control->setVisible(installed);
    if (installed) {
        // The mark TakeAutomationChange compares with later; it is set only where automation is
        // installed, the one case in which that method looks at it.
        mAutomationAtShow = mSettings.Automation;
    } else {
        mPages.setTabVisible(NSetupPages::kAutomationPage, false);
        smallB->SetChecked(0);
    }
    if (mMachine != nullptr && mMachine->GetBAxisType() == 1) {
        pivot->label->hide();
        pivot->control->hide();
        if (!mBAxisRowsMoved) {
            mBAxisRowsMoved = true;
            // Measured before the loop, since the central vacuum row is the first to move. With
            // the pivot row at y 90 and the vacuum row at 120 the shift is 30, and a row at 210
            // goes to 180, which closes the gap of the hidden row.
            const int shift = Row("CHK_CENTRAL_VACUUM")->control->y() - pivot->control->y();
            for (const char* key : {"CHK_CENTRAL_VACUUM", "CHK_BLOCK_180_OFFSET",
                                    "CHK_CENTER_AUTO_BEVEL", "CHK_AUTOMATION"}) {
                const NSettingRows::TBuiltRow* row = Row(key);
                row->label->move(row->label->x(), row->label->y() - shift);
                row->control->move(row->control->x(), row->control->y() - shift);
            }
        }
    } else if (mSettings.Automation != 0) {
        // With automation on the clamp arm has to pivot, so the box is ticked and locked;
        // AutomationChanged applies the same rule when the operator switches it.
        static_cast<CCheckEditItem*>(pivot->item)->SetChecked(1);
        pivot->control->setEnabled(false);
    } else {
        pivot->control->setEnabled(true);
        smallB->SetChecked(0);
    }
}

void TSetupMachineRows::StoreToMachine() {
    if (mMachine == nullptr || mMachine->GetCoordinateSystem() == nullptr) {
        return;
    }
    // The row edits the position in single precision: the stored one stays unless changed.
    NDoubleParam* loading =
        mMachine->GetCoordinateSystem()->GetOffset("automationCLoadingPosition");
    // Compared as floats because the copy was narrowed on loading. A stored 0.1 becomes
    // 0.100000001 in the copy; compared as doubles the two would differ, and an untouched field
    // would overwrite the parameter.
    if (loading != nullptr && static_cast<float>(loading->GetValue()) != mCLoadingPosition) {
        loading->SetValue(static_cast<double>(mCLoadingPosition));
    }
    // Runs even when the position did not change. A failure is only logged; the caller is not
    // told.
    if (!NSetupSystem::Instance().SaveFiles(true)) {
        NLog::Write(MachineRowsLog(), NLogCategory::Ui, 1, "The setup files were not saved.");
    }
}

bool TSetupMachineRows::TakeAutomationChange() {
    if (mMachine == nullptr || !mMachine->IsAutomationInstalled() ||
        mSettings.Automation == mAutomationAtShow) {
        return false;
    }
    // Moves the mark, so a second call gives false. Shown at 0 and now 1 gives true once; switched
    // on and back to 0 before the call gives false.
    mAutomationAtShow = mSettings.Automation;
    return true;
}

void TSetupMachineRows::AutomationChanged() {
    const NSettingRows::TBuiltRow* automation = Row("CHK_AUTOMATION");
    const NSettingRows::TBuiltRow* pivot = Row("CHK_PIVOT_CLAMP_ARM");
    const NSettingRows::TBuiltRow* smallB = Row("CHK_DONT_SB_SMALLB");
    if (automation == nullptr || pivot == nullptr || smallB == nullptr) {
        return;  // still being built
    }
    // Read from the box itself, not from the settings, so it does not matter whether the row has
    // stored its value yet.
    const bool on = static_cast<QCheckBox*>(automation->control)->isChecked();
    mPages.setTabVisible(NSetupPages::kAutomationPage, on);
    if (on) {
        static_cast<CCheckEditItem*>(pivot->item)->SetChecked(1);
        pivot->control->setEnabled(false);
    } else {
        pivot->control->setEnabled(true);
        static_cast<CCheckEditItem*>(smallB->item)->SetChecked(0);
    }
}

void TSetupMachineRows::PivotClampArmChanged(uint16_t key) {
    if (mMachine == nullptr || mMachine->IsOffline() || key == 0) {
        return;
    }
    NLensClamp* clamp = mMachine->GetLensClamp();
    if (clamp == nullptr) {
        return;
    }
    const bool pivot = static_cast<QCheckBox*>(Row("CHK_PIVOT_CLAMP_ARM")->control)->isChecked();
    try {
        // Written before the ready test: a clamp that is not ready takes the new parameter but
        // does not turn.
        clamp->SetKeepClampOverChuck(!pivot);
        if (clamp->IsReady()) {
            if (pivot) {
                clamp->TurnOutsideChuck(true, false);
            } else {
                clamp->TurnOverChuck(true, false);
            }
        }
    } catch (const NException& error) {
        // The parameter keeps what was written; the box stays as the operator left it.
        NProgramErrors::Report(error.GetNumber(), 0, kErrorSource, __LINE__);
    }
}

void TSetupMachineRows::CentralVacuumChanged() {
    if (mMachine == nullptr || mMachine->IsOffline() || mMachine->GetVacuum() == nullptr) {
        return;
    }
    const bool on = static_cast<QCheckBox*>(Row("CHK_CENTRAL_VACUUM")->control)->isChecked();
    mMachine->GetVacuum()->SetCentralVacuum(on);
    // Reached only with a vacuum on a machine that is online; otherwise the handler leaves this
    // setting as it is.
    mSettings.CentralVacuum = on ? 1 : 0;
}

void TSetupMachineRows::Block180OffsetChanged() {
    if (mMachine == nullptr || mMachine->GetCoordinateSystem() == nullptr) {
        return;
    }
    const bool on = static_cast<QCheckBox*>(Row("CHK_BLOCK_180_OFFSET")->control)->isChecked();
    mMachine->GetCoordinateSystem()->SetBlock180Offset(on);
}

void TSetupMachineRows::ChuckOrClampChanged(NSettingRows::TChangeId change, uint16_t key,
                                            const CTextItem* current) {
    // Each change other than ChuckType is taken as the clamp's, here and below, so only these two
    // may be routed to this method.
    const char* rowKey = change == TChange::ChuckType ? "CBX_CHUCK_TYPE" : "CBX_CLAMP_TYPE";
    const NSettingRows::TBuiltRow* row = Row(rowKey);
    if (row == nullptr || mMachine == nullptr) {
        return;
    }
    // Without a key the change counts only while its own row is the current one; with a key it
    // counts whichever row is current.
    if (key == 0 && current != row->item) {
        return;
    }
    if (change == TChange::ChuckType) {
        // Sends the working copy, not the drop-down's text, so the row must have stored the choice
        // in the copy before this is called.
        mMachine->SetChuckType(mChuckType);
    } else {
        mMachine->SetTopsideClampType(mClampType);
    }
}
