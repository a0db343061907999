#pragma once
// The small stay-on-top box that tells the operator the machine is busy while a screen waits
// for a machine operation. One box is shared by every screen: a screen shows it modally and
// closes it when the operation ends; the operator may end the wait with Abort.

#include <QDialog>

#include "UI/Items/Textitemunit.h"

class CLanguage;
class QLabel;
class QPushButton;

namespace NShell {
class TFormTimer;
}

class TBusyBoxScreen : public QDialog {
public:
    static constexpr const char* kSection = "Busy Box";
    static constexpr int kAbort = 3;
    static constexpr int kTranslucentAlpha = 180;
    static constexpr uint32_t kBlinkMs = 500;
    static constexpr uint32_t kAbortReturnsMs = 60000;

    // `language`: what the box translates into (none: its English texts).
    explicit TBusyBoxScreen(CLanguage* language, QWidget* owner = nullptr);
    ~TBusyBoxScreen() override;

    // Hides Abort for the next showing; it comes back 60 s after the show, or at the close.
    void HideAbort();
    // Exports the box's texts to the language workbooks (translation mode).
    // Writes the texts to the workbook of the language it was made with (none: nothing).
    void RegisterTexts();

    // Shows the box without a modal loop, Abort hidden and translucent, painted at once (the
    // shutdown's wait). The program's end has begun from then on.
    void ShowWithoutLoop();
    bool IsProgramEnding() const { return mProgramEnding; }
    // Every close, by the users or by Abort, leaves Abort visible for the next user.
    void done(int result) override;
    // Escape: Abort while it is offered; otherwise the box stays until its user closes it.
    void reject() override;

    int GetAlpha() const { return mAlpha; }
    QLabel* GetPleaseWaitLabel() const { return mPleaseWait; }
    QPushButton* GetAbortButton() const { return mAbortButton; }
    NShell::TFormTimer* GetBlinkTimer() const { return mBlink; }
    NShell::TFormTimer* GetAbortButtonTimer() const { return mAbortButtonTimer; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Activated();
    void BlinkTick();
    void SetAlpha(int alpha);

    QLabel* mMachineBusy = nullptr;
    QLabel* mPleaseWait = nullptr;
    QPushButton* mAbortButton = nullptr;
    NShell::TFormTimer* mBlink = nullptr;
    NShell::TFormTimer* mAbortButtonTimer = nullptr;
    CLanguage* mLanguage;
    TItemList mItems;
    int mBlinkCount = 0;
    int mAlpha = kTranslucentAlpha;
    bool mAbortHidden = false;
    bool mProgramEnding = false;
};
