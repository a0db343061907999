#pragma once
// The hardware monitor's messages (TMonitorEvent) reach the screen on display through the relay.
// The screens set the form they want told through the relay, on the GUI thread; a form that is
// destroyed stops being told.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>
#include "UI/Screens/MonitorEvent.h"

class NHardwareMonitor;

// Lives on the GUI thread; the monitor posts to it and it hands the message on to the form.
class TMonitorRelay : public QObject {
public:
    explicit TMonitorRelay(NHardwareMonitor& monitor, QObject* parent = nullptr);
    ~TMonitorRelay() override;

    // The form to tell (null: none). GUI thread.
    void SetNotifyForm(QObject* form);
    QObject* GetNotifyForm() const { return mForm.data(); }
    // Each showing of `screen` makes `form` the form told again (a screen that another screen
    // or dialog took the messages from gets them back when it shows). GUI thread.
    void FollowShows(QObject* screen, QObject* form);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NHardwareMonitor& mMonitor;
    QPointer<QObject> mForm;
    // The screens that take the messages back when shown, and the form each one has told.
    std::vector<std::pair<QPointer<QObject>, QPointer<QObject>>> mFollowed;
    // Held by the monitor's thread while it posts and taken by the GUI thread before it reads an
    // event: the hand-over is then ordered by a lock of ours, not only by Qt's event queue,
    // whose locks the race checker cannot see.
    std::mutex mPostLock;
};
