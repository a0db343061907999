#pragma once
// The key codes that travel from the keypad, the keyboard frame and the physical keyboard to
// the screens and their edit items: Windows virtual-key numbers kept as plain integers, and the
// one table that maps Qt's keys onto them. A key reaches a screen as a posted TKeyCodeEvent.

#include <cstdint>

namespace NKeyCode {
inline constexpr uint16_t None = 0;
inline constexpr uint16_t Back = 8;
inline constexpr uint16_t ClearKey = 12;
inline constexpr uint16_t Enter = 13;
inline constexpr uint16_t Exit = 27;
inline constexpr uint16_t Space = 32;
inline constexpr uint16_t Decrement = 37;
inline constexpr uint16_t FieldUp = 38;
inline constexpr uint16_t Increment = 39;
inline constexpr uint16_t FieldDown = 40;
inline constexpr uint16_t Clear = 46;
inline constexpr uint16_t Digit0 = 48;
inline constexpr uint16_t Digit9 = 57;
inline constexpr uint16_t LetterA = 65;
inline constexpr uint16_t LetterZ = 90;
inline constexpr uint16_t SmallA = 97;
inline constexpr uint16_t SmallZ = 122;
inline constexpr uint16_t Pad0 = 96;
inline constexpr uint16_t Pad9 = 105;
inline constexpr uint16_t Plus = 107;
inline constexpr uint16_t PlusMinus = 109;
inline constexpr uint16_t Period = 110;
inline constexpr uint16_t Help = 111;
inline constexpr uint16_t Dash = 45;
inline constexpr uint16_t MainMinus = 189;
inline constexpr uint16_t MainPeriod = 190;
inline constexpr uint16_t MainSlash = 191;
// The keyboard frame's N and O: 78, 79, 110 and 111 are taken by other meanings.
inline constexpr uint16_t UpperN = 1078;
inline constexpr uint16_t UpperO = 1079;
inline constexpr uint16_t LowerN = 1110;
inline constexpr uint16_t LowerO = 1111;
}  // namespace NKeyCode

// The key code of a Qt key (a Qt::Key value; `keypad` when it came from the numeric pad), or -1
// for a key that has none.
int KeyCodeOfQtKey(int qtKey, bool keypad);
