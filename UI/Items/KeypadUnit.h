#pragma once
// The on-screen numeric keypad. A key press becomes a key code posted to the widget that holds
// the keypad (the screen or panel it sits in), which hands it to the language manager's key
// dispatch and so to the focused item. Keys that change a value (digits, clear, increment,
// decrement, plus/minus, letters and blanks from the physical keyboard) first ask the access
// lock the keypad was handed whether the keypad's screen may be edited, and post nothing when it
// may not.

#include <QFrame>
#include <cstdint>

#include "UI/Items/Textitemunit.h"

class CAlternateCaptionItem;
class CLanguage;
class QKeyEvent;
class QPushButton;
class TPasswordForm;

class TKeypadFrame : public QFrame {
public:
    static constexpr int kWidth = 324;
    static constexpr int kHeight = 172;
    static constexpr const char* kSection = "Keypad";

    // `accessLock`: what the keys that change a value ask first (kept, not owned; null: no lock,
    // every key passes). The screen's context hands it; the lock's own keypad has none.
    TKeypadFrame(QWidget* parent, TPasswordForm* accessLock);
    ~TKeypadFrame() override;

    // Translates the keypad's captions under "Keypad" into the language of its form (none:
    // they stay as they are) and sets its font size to 12; a caption wider than its key is drawn
    // smaller (down to 8 pixels, beside a smaller arrow), so every caption shows whole.
    void TranslateTexts(CLanguage* language);
    // Exports the keypad's captions to the language workbooks (translation mode).
    void ExportKeypadTexts(CLanguage& language);

    // A physical key's code, acting as a touch on the key it maps to; pressedMs is the key
    // event's timestamp (0: unknown).
    void HandleKey(int code, uint32_t pressedMs = 0);
    // A key pressed on the physical keyboard while the keypad's form is active: a key with a
    // code acts as that key; every key press is taken (none reaches the form's own handling).
    void TakeKeyPress(QKeyEvent& event);
    void EnableKeys(bool enable);
    // Shows "." (true) or "+/-" (false) on the plus/minus key; it posts 109 either way.
    void SwapKeyCaptions(bool period);

    // A touch on a key (or a physical key pressed at pressedMs).
    void Press(uint16_t code, uint32_t pressedMs = 0);
    // A change that comes by another way than a key (a touch on a check box or a list row of the
    // keypad's screen) asks what a key that changes a value asks: true when the lock lets it
    // through (no lock: always).
    bool PassesLock();

    QPushButton* Key(uint16_t code) const;
    TItemList& GetItems() { return mItems; }

protected:
    // A key's mouse press or touch notes its event's time, which the key's click carries.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitKeyCaptions();
    QPushButton* AddKey(const char* name, const QString& caption, int left, int top, int width,
                        uint16_t code);
    // The screen the keypad belongs to, for the access question.
    QObject* Owner() const;

    TPasswordForm* mAccessLock;
    TItemList mItems;
    CAlternateCaptionItem* mPeriodItem = nullptr;
    CAlternateCaptionItem* mPlusMinusItem = nullptr;
};
