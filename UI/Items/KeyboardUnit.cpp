/*
 * Builds the letter keyboard from fixed tables and turns its buttons into key codes. The object
 * name given to a button when it is built is its identity: Button, CodeOf and ShowLetters all work
 * from the text of that name, never from the caption, which changes with the shift state. The
 * frame stores no shift state, so the caller passes it in each time.
 */
#include "UI/Items/KeyboardUnit.h"

#include <QGroupBox>
#include <QPushButton>
#include <cstring>

#include "UI/Items/KeyCodes.h"

TKeyboardfFrame::TKeyboardfFrame(QWidget* parent) : QFrame(parent) {
    setObjectName("Keyboard");
    setFixedSize(kWidth, kHeight);
    // Shown over a page: the page's texts must not show between the keys.
    setAutoFillBackground(true);
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(16);
    setFont(tahoma);
    mBox = new QGroupBox("Keyboard", this);
    mBox->setObjectName("KeyboardLabel");
    mBox->setGeometry(0, 0, kWidth, kHeight);
    const char* digits = "1234567890";
    for (int i = 0; i < 10; ++i) {
        const std::string name = std::string("Button") + digits[i];
        // The character after "Button" is what CodeOf later decodes, so a renamed button loses its
        // code.
        Add(name.c_str(), QString(digits[i]), 8 + 48 * i, 20);
    }
    Add("ButtonDash", "-", 488, 20);
    const char* rows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int lefts[3] = {32, 40, 60};
    const int tops[3] = {60, 100, 140};
    for (int r = 0; r < 3; ++r) {
        for (size_t i = 0; i < std::strlen(rows[r]); ++i) {
            const std::string name = std::string("Button") + rows[r][i];
            // The row gives the start and the top, the index the 48-pixel step: D is row 1, index
            // 2, so it sits at 40 + 96 = 136, 100. Captions start in upper case, as after
            // ShowLetters(true).
            Add(name.c_str(), QString(rows[r][i]), lefts[r] + 48 * static_cast<int>(i), tops[r]);
        }
    }
    Add("ButtonEnter", "Enter", 472, 100, 61, 69);
    Add("ButtonPeriod", ".", 396, 140);
    Add("ButtonCaps", "Caps", 60, 180, 61);
    Add("ButtonSpace", "Space", 132, 180, 241);
    Add("ButtonCancel", "Cancel", 384, 180, 61);
    Add("ButtonBack", "Back", 456, 180, 61);
}

QPushButton* TKeyboardfFrame::Add(const char* name, const QString& caption, int left, int top,
                                  int width, int height) {
    auto* button = new QPushButton(caption, mBox);
    button->setObjectName(name);
    button->setGeometry(left, top, width, height);
    // Without focus on click, the field being edited keeps it while the user types here.
    button->setFocusPolicy(Qt::NoFocus);
    mButtons.push_back(button);
    return button;
}

// The name must match exactly, case included; an unknown one gives null.
QPushButton* TKeyboardfFrame::Button(const char* name) const {
    for (QPushButton* b : mButtons) {
        if (b->objectName() == name) {
            return b;
        }
    }
    return nullptr;
}

int TKeyboardfFrame::CodeOf(const QAbstractButton* button, bool shift) {
    if (button == nullptr) {
        return 0;
    }
    const QString name = button->objectName();
    if (!name.startsWith("Button")) {
        return 0;
    }
    const QString what = name.mid(6);
    if (what == "Enter")
        return NKeyCode::Enter;
    if (what == "Cancel")
        return NKeyCode::Exit;
    if (what == "Back")
        return NKeyCode::Back;
    if (what == "Space")
        return NKeyCode::Space;
    if (what == "Dash")
        return NKeyCode::Dash;
    if (what == "Period")
        return NKeyCode::Period;
    if (what == "Caps")
        return kCaps;
    // The named keys are dealt with above, so what remains must be a single character, which also
    // rules out an empty rest.
    if (what.size() != 1) {
        return 0;
    }
    const char c = what[0].toLatin1();
    if (c >= '0' && c <= '9') {
        return c;
    }
    // N and O leave before the general letter rule, which would give 110 and 111 for the small
    // letters, the codes of Period and Help.
    if (c == 'N') {
        return shift ? NKeyCode::UpperN : NKeyCode::LowerN;
    }
    if (c == 'O') {
        return shift ? NKeyCode::UpperO : NKeyCode::LowerO;
    }
    if (c >= 'A' && c <= 'Z') {
        // Small letters are shifted by the distance between the cases: Q is 81 - 65 + 97 = 113.
        return shift ? c : c - 'A' + 'a';
    }
    return 0;
}

void TKeyboardfFrame::ShowLetters(bool shift) {
    for (QPushButton* b : mButtons) {
        const QString what = b->objectName().mid(6);
        // Digits have one-character names too, so the range check keeps them out; Enter, Caps and
        // the like fail on length.
        if (what.size() == 1 && what[0] >= 'A' && what[0] <= 'Z') {
            b->setText(shift ? what : what.toLower());
        }
    }
}
