#pragma once
// The diagnostics screen's way to the collision display, on its Cycle page: "Show Collision
// Display" (the collision the coordinate system recorded last; enabled at each show of the
// screen exactly when one was recorded) and "Show Machine Display" (the machine as it stands).
// Either shows the display modally at the screen's place while the screen hides, and deletes it
// when it closes. Without a machine the buttons do nothing. GUI thread only.

#include <cstdint>

class TDiagnosticsMachine;
class QPushButton;
class QWidget;

class TDiagnosticsDisplays {
public:
    // Makes the two buttons on the page of the screen.
    TDiagnosticsDisplays(QWidget& screen, QWidget* page, TDiagnosticsMachine* machine);

    // At each show of the screen.
    void Enable();
    void ShowCollisionDisplayButtonClick();
    void ShowMachineDisplayButtonClick();

private:
    void ShowDisplay(int32_t mode);

    QWidget& mScreen;
    TDiagnosticsMachine* mMachine;
    QPushButton* mCollisionButton;
    QPushButton* mMachineButton;
};
