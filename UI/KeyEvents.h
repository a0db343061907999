#pragma once
// A key code posted to a screen (the keypad's message): it takes effect after the event being
// handled, in order with the screen's other events. Carries the code by value.

#include <QEvent>
#include <cstdint>

class QObject;

class TKeyCodeEvent : public QEvent {
public:
    explicit TKeyCodeEvent(uint16_t code) : QEvent(EventType()), mCode(code) {}
    uint16_t GetCode() const { return mCode; }
    // The event type, registered with Qt once.
    static QEvent::Type EventType();

private:
    uint16_t mCode;
};

// Posts the code to the receiver (nothing without one).
void PostKeyCode(QObject* receiver, uint16_t code);
