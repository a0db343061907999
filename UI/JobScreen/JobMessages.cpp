/*
 * Delivers numbered messages to a Qt object as custom events, either queued or sent directly; a
 * null receiver is ignored in both cases.
 */
#include "UI/JobScreen/JobMessages.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "UI/Items/HandBack.h"

QEvent::Type TJobMessageEvent::EventType() {
    // Registered once, at the first call; later calls return the same type.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostJobMessage(QObject* receiver, uint32_t number, uintptr_t wParam, intptr_t lParam) {
    if (receiver == nullptr) {
        return;
    }
    // Qt takes ownership of a posted event and deletes it, hence the heap.
    QCoreApplication::postEvent(receiver, new TJobMessageEvent(number, wParam, lParam));
}

void SendJobMessage(QObject* receiver, uint32_t number, uintptr_t wParam, intptr_t lParam) {
    if (receiver == nullptr) {
        return;
    }
    // Qt allows sendEvent only on the receiver's own thread.
    if (receiver->thread() == QThread::currentThread()) {
        TJobMessageEvent event(number, wParam, lParam);
        QCoreApplication::sendEvent(receiver, &event);
        return;
    }
    NHandBack::RunOnObjectThread(receiver, [receiver, number, wParam, lParam] {
        TJobMessageEvent event(number, wParam, lParam);
        QCoreApplication::sendEvent(receiver, &event);
    });
}
