#pragma once
// The diagnostics screen's service commands: the Burn-In page (homing each axis, the move
// buttons that only take the hand controller out of remote, the spindle and its RPM, the reset
// and the remote switch) and the I/O page's chuck force. GUI thread only; without a machine the
// commands do nothing.

#include <cstdint>

class CMsgBox;
class QScrollBar;
class QWidget;
class TDiagnosticsForm;
class TDiagnosticsMachine;

class TServiceCommands {
public:
    TServiceCommands(TDiagnosticsForm& form, TDiagnosticsMachine* machine);
    TServiceCommands(const TServiceCommands&) = delete;
    TServiceCommands& operator=(const TServiceCommands&) = delete;

    // The reset's question (with the screen's texts, where the frame makes them).
    void CreateMessages();
    void CreateBurnInPage(QWidget* page);
    // The chuck force group of the I/O page.
    void CreateChuckForceGroup(QWidget* page);

    // Homes one axis with the standard PID set under the busy box.
    void HomeAxis(char letter);
    void MoveAxisButton();
    void SpindleClick();
    void ChangeRpm(int32_t step);
    // Asks, then restarts the machine (a reset and homing) under the busy box.
    void ResetClick();
    void EnableRemoteClick();
    // Applies the chuck force of the scroll bar (always: also when it is the stored one).
    void ApplyChuckForce(bool always);

    int32_t GetRpm() const { return mRpm; }
    // The chuck force in pounds (-1 until the first activation applies it).
    int32_t GetChuckForce() const { return mChuckForce; }
    QScrollBar* GetChuckForceBar() const { return mChuckForceBar; }

private:
    void FocusStatusBar();

    TDiagnosticsForm& mForm;
    TDiagnosticsMachine* mMachine;
    QScrollBar* mChuckForceBar = nullptr;
    CMsgBox* mHomeCarriages = nullptr;
    int32_t mRpm = 10;
    int32_t mChuckForce = -1;
};
