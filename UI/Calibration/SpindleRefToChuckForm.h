#pragma once
// The small dialog in which the operator types the two calliper measurements, X and Y, of the
// figure the spindle X & Y calibration cut into a pattern. It shows a drawing of where to
// measure, the two entries and the keypad; it writes nothing itself. Enter on X moves to Y,
// Enter on Y ends the entry; Esc ends it without measurements (the caller stops the cycle).
//
// What the caller hands the wizard is only what the operator entered: a field whose value was
// never typed answers no text, so the wizard's own nominal value never passes for a measurement.

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>

#include "UI/Items/Textitemunit.h"

class CFloatEditItem;
class CLanguage;
class NDoubleParam;
class QLineEdit;
class TKeypadFrame;
class TPasswordForm;
class TStatusBar;

class TSpindleRefToChuckForm : public QDialog {
public:
    static constexpr const char* kSection = "Spindle Ref To Chuck";

    // Either parameter may be null: its edit takes no keys. `language`: what the dialog
    // translates into (none: its English texts). `accessLock`: what its keypad asks before a
    // key that changes a value (none: every key passes).
    TSpindleRefToChuckForm(NDoubleParam* x, NDoubleParam* y, CLanguage* language,
                           QWidget* owner = nullptr, TPasswordForm* accessLock = nullptr);
    ~TSpindleRefToChuckForm() override;

    void RegisterTexts();
    // The keypad's key to the current item; Enter on X goes on to Y, Enter on Y accepts, Esc
    // rejects.
    void HandleKey(uint16_t code);

    // The text of a field the operator typed into (none: never entered).
    std::optional<std::string> EnteredX() const;
    std::optional<std::string> EnteredY() const;

    QLineEdit* GetXEdit() const { return mXEdit; }
    QLineEdit* GetYEdit() const { return mYEdit; }
    CTextItem* GetCurrentItem() const { return mCurrentItem; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CFloatEditItem* AddRow(const char* name, const QString& caption, const QString& hint,
                           const QString& help, QLineEdit* edit, float* value,
                           NDoubleParam* parameter, bool* entered, int top);

    CLanguage* mLanguage;
    TItemList mItems;
    CTextItem* mCurrentItem = nullptr;
    int mCurrentItemIndex = -1;
    CFloatEditItem* mXItem = nullptr;
    CFloatEditItem* mYItem = nullptr;
    QLineEdit* mXEdit = nullptr;
    QLineEdit* mYEdit = nullptr;
    TKeypadFrame* mKeypad = nullptr;
    TStatusBar* mStatusBar = nullptr;
    float mX = 0.0f;
    float mY = 0.0f;
    bool mXEntered = false;
    bool mYEntered = false;
};

// Hands the wizard what the operator entered: each entered text through the parameter's text
// form; a field never entered makes its parameter not valid (a value below its limits), so the
// wizard asks for the measurements again instead of taking its own nominal value as one.
void HandMeasurements(const TSpindleRefToChuckForm& dialog, NDoubleParam& x, NDoubleParam& y);
