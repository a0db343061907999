#pragma once
// The on-screen letter keyboard for names: 43 buttons in a group box, nothing else. The screen
// that embeds it connects the buttons and turns each into a key code (CodeOf), keeping the
// shift state; Caps has no code and relabels the letters.

#include <QFrame>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QPushButton;

class TKeyboardfFrame : public QFrame {
public:
    static constexpr int kWidth = 552;
    static constexpr int kHeight = 221;
    // The answer of CodeOf for Caps.
    static constexpr int kCaps = -1;

    explicit TKeyboardfFrame(QWidget* parent);

    const std::vector<QPushButton*>& GetButtons() const { return mButtons; }
    QPushButton* Button(const char* name) const;
    QGroupBox* GetGroupBox() const { return mBox; }

    // The key code of a button under the shift state: digits 48-57, letters upper- or
    // lower-case (N and O as 1078/1110 and 1079/1111), Enter 13, Cancel 27, Back 8, Space 32,
    // dash 45, period 110; kCaps for Caps; 0 for a button not of this keyboard.
    static int CodeOf(const QAbstractButton* button, bool shift);
    // Relabels the 26 letter buttons in upper (shift) or lower case.
    void ShowLetters(bool shift);

private:
    QPushButton* Add(const char* name, const QString& caption, int left, int top, int width = 37,
                     int height = 29);

    QGroupBox* mBox;
    std::vector<QPushButton*> mButtons;
};
