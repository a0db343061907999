#pragma once
// A key code posted to a screen (the keypad's message): it takes effect after the event being
// handled, in order with the screen's other events. Carries the code by value, and the time the
// key was pressed (the input event's timestamp in ms; 0 where none is known, as for a touch).

#include <QEvent>
#include <cstdint>

class QObject;

class TKeyCodeEvent : public QEvent {
public:
    explicit TKeyCodeEvent(uint16_t code, uint32_t pressedMs = 0)
        : QEvent(EventType()), mCode(code), mPressedMs(pressedMs) {}
    uint16_t GetCode() const { return mCode; }
    uint32_t GetPressedMs() const { return mPressedMs; }
    // The event type, registered with Qt once.
    static QEvent::Type EventType();

private:
    uint16_t mCode;
    uint32_t mPressedMs;
};

// Posts the code to the receiver (nothing without one).
void PostKeyCode(QObject* receiver, uint16_t code, uint32_t pressedMs = 0);
