#pragma once
// The hardware monitor's message to the screen on display, as a posted Qt event carrying the
// machine error number and the cycle error number by value. A screen that takes the monitor's
// messages (the context's monitorNotify) handles this event on the GUI thread.

#include <QEvent>
#include <cstdint>

class TMonitorEvent : public QEvent {
public:
    TMonitorEvent(int32_t machineError, int32_t cycleError)
        : QEvent(EventType()), mMachineError(machineError), mCycleError(cycleError) {}
    int32_t GetMachineError() const { return mMachineError; }
    int32_t GetCycleError() const { return mCycleError; }
    static QEvent::Type EventType();

private:
    int32_t mMachineError;
    int32_t mCycleError;
};
