/*
 * Registers the event type with Qt once, on first use.
 */
#include "UI/Screens/MonitorEvent.h"

QEvent::Type TMonitorEvent::EventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
