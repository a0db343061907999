/*
 * Gives the key-code event its own Qt type number and queues such events for a receiver.
 */
#include "UI/Items/KeyEvents.h"

#include <QCoreApplication>

QEvent::Type TKeyCodeEvent::EventType() {
    // registerEventType hands out a new number on each call, so the static keeps the first.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostKeyCode(QObject* receiver, uint16_t code, uint32_t pressedMs) {
    if (receiver != nullptr) {
        // Qt deletes a posted event after delivery, so it must come from the heap.
        QCoreApplication::postEvent(receiver, new TKeyCodeEvent(code, pressedMs));
    }
}
