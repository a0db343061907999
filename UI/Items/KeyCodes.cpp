/*
 * Translates Qt key numbers into the program's own key codes, with two range checks for digits and
 * letters and a switch for the rest. Letters come out as upper-case codes whatever the Shift
 * state, because Qt uses one key value for both cases.
 */
#include "UI/Items/KeyCodes.h"

#include <Qt>

int KeyCodeOfQtKey(int qtKey, bool keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // Both digit blocks run in order, so the offset carries over: Key_5 gives 48 + 5 = 53 from
        // the main row and 96 + 5 = 101 from the pad.
        return (keypad ? NKeyCode::Pad0 : NKeyCode::Digit0) + (qtKey - Qt::Key_0);
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return NKeyCode::LetterA + (qtKey - Qt::Key_A);
    }
    switch (qtKey) {
        case Qt::Key_Backspace:
            return NKeyCode::Back;
        case Qt::Key_Clear:
            return NKeyCode::ClearKey;
        // Qt reports the main key as Key_Return and the pad's as Key_Enter; both mean the same
        // here.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return NKeyCode::Enter;
        case Qt::Key_Escape:
            return NKeyCode::Exit;
        case Qt::Key_Space:
            return NKeyCode::Space;
        case Qt::Key_Left:
            return NKeyCode::Decrement;
        case Qt::Key_Up:
            return NKeyCode::FieldUp;
        case Qt::Key_Right:
            return NKeyCode::Increment;
        case Qt::Key_Down:
            return NKeyCode::FieldDown;
        case Qt::Key_Delete:
            return NKeyCode::Clear;
        case Qt::Key_Plus:
            return keypad ? NKeyCode::Plus : 187;
        case Qt::Key_Minus:
            return keypad ? NKeyCode::PlusMinus : NKeyCode::MainMinus;
        case Qt::Key_Period:
            return keypad ? NKeyCode::Period : NKeyCode::MainPeriod;
        case Qt::Key_Comma:
            return 188;
        case Qt::Key_Slash:
            return keypad ? NKeyCode::Help : NKeyCode::MainSlash;
        case Qt::Key_Asterisk:
            return keypad ? 106 : -1;
        default:
            return -1;
    }
}
