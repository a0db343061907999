#pragma once
// The hardware monitor's message to the screen on display, as a posted Qt event carrying the
// machine error number and the cycle error number by value. The screens set the form they want
// told through the relay, on the GUI thread; a form that is destroyed stops being told.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <mutex>

class NHardwareMonitor;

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

// Lives on the GUI thread; the monitor posts to it and it hands the message on to the form.
class TMonitorRelay : public QObject {
public:
    explicit TMonitorRelay(NHardwareMonitor& monitor, QObject* parent = nullptr);
    ~TMonitorRelay() override;

    // The form to tell (null: none). GUI thread.
    void SetNotifyForm(QObject* form);
    QObject* GetNotifyForm() const { return mForm.data(); }

protected:
    bool event(QEvent* event) override;

private:
    NHardwareMonitor& mMonitor;
    QPointer<QObject> mForm;
    // Held by the monitor's thread while it posts and taken by the GUI thread before it reads an
    // event: the hand-over is then ordered by a lock of ours, not only by Qt's event queue,
    // whose locks the race checker cannot see.
    std::mutex mPostLock;
};
