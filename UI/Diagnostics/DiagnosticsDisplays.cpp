/*
 * Puts two buttons on a page of the diagnostics screen, both opening the same modal display in a
 * different mode. A click runs through its handler to ShowDisplay, which builds the display over
 * the machine's cycles, swaps it for the screen and swaps back once it closes. Nothing here
 * follows the coordinate system, so the collision button is only as current as the last call of
 * Enable.
 */
#include "UI/Diagnostics/DiagnosticsDisplays.h"

#include <QPushButton>

#include "UI/Diagnostics/CollisionDisplay.h"
#include "UI/Diagnostics/DiagnosticsMachine.h"
#include "src/machine/BnrInterface.h"
#include "src/machine/BnrMotionSystem.h"
#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystem.h"
#include "src/machine/parts/NAutomationSystem.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/machine/parts/NFrontDoor.h"
#include "src/machine/parts/NHandController.h"
#include "src/machine/parts/NIonizer.h"
#include "src/machine/parts/NLensClamp.h"
#include "src/machine/parts/NMachineHealth.h"
#include "src/machine/parts/NPart.h"
#include "src/machine/parts/NProbingSystem.h"
#include "src/machine/parts/NSpindle.h"
#include "src/machine/parts/NStartButton.h"
#include "src/machine/parts/NToolStore.h"
#include "src/machine/parts/NVacuum.h"

namespace {

// The page is the button's Qt parent and deletes it. With no focus policy, a click leaves the
// keyboard focus where it was.
QPushButton* NewButton(QWidget* page, const char* name, QRect at, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), page);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(at);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TDiagnosticsDisplays::TDiagnosticsDisplays(QWidget& screen, QWidget* page,
                                           TDiagnosticsMachine* machine)
    : mScreen(screen),
      mMachine(machine),
      mCollisionButton(NewButton(page, "ShowCollisionDisplayButton", QRect(520, 196, 220, 48),
                                 "Show Collision Display")),
      mMachineButton(NewButton(page, "ShowMachineDisplayButton", QRect(520, 256, 220, 48),
                               "Show Machine Display")) {
    // The screen is the context object, so Qt drops both connections when the screen is destroyed.
    // The lambdas hold this, so this object must outlive any click the screen can still deliver.
    QObject::connect(mCollisionButton, &QPushButton::clicked, &mScreen,
                     [this] { ShowCollisionDisplayButtonClick(); });
    QObject::connect(mMachineButton, &QPushButton::clicked, &mScreen,
                     [this] { ShowMachineDisplayButtonClick(); });
}

void TDiagnosticsDisplays::Enable() {
    const NCoordinateSystem* coordinates =
        mMachine != nullptr ? mMachine->GetCoordinateSystem() : nullptr;
    mCollisionButton->setEnabled(coordinates != nullptr && coordinates->HasCollision());
}

void TDiagnosticsDisplays::ShowCollisionDisplayButtonClick() {
    ShowDisplay(TCollisionScene::kCollisionDisplay);
}

void TDiagnosticsDisplays::ShowMachineDisplayButtonClick() {
    ShowDisplay(TCollisionScene::kMachineDisplay);
}

void TDiagnosticsDisplays::ShowDisplay(int32_t mode) {
    if (mMachine == nullptr) {
        return;
    }
    // The display lives on the stack. exec blocks in its own event loop until the display closes,
    // so the screen is shown again before the display is destroyed.
    TCollisionDisplay display(&mScreen, mode, mMachine->Cycles());
    display.move(mScreen.pos());
    mScreen.hide();
    display.exec();
    mScreen.show();
}
