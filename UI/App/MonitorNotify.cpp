/*
 * Carries hardware monitor messages to one form in two hops: the poster handed to the monitor
 * queues a TMonitorEvent to the relay, and event() queues a fresh copy to whichever form is
 * current when the first one is handled. Changing the form therefore also redirects messages still
 * waiting in the relay's queue. The event filter makes that change when a followed screen is
 * shown.
 */
#include "UI/App/MonitorNotify.h"

#include <QCoreApplication>

#include "UI/App/HardwareMonitorUnit.h"

TMonitorRelay::TMonitorRelay(NHardwareMonitor& monitor, QObject* parent)
    : QObject(parent), mMonitor(monitor) {}

TMonitorRelay::~TMonitorRelay() {
    mMonitor.SetNotifyForm(nullptr);
}

void TMonitorRelay::SetNotifyForm(QObject* form) {
    mForm = form;
    if (form == nullptr) {
        mMonitor.SetNotifyForm(nullptr);
        return;
    }
    // The monitor calls the poster under its lock and the relay's destructor takes the poster
    // away through the same lock, so nothing is posted to a relay that is gone.
    mMonitor.SetNotifyForm([this](int32_t machineError, int32_t cycleError) {
        const std::lock_guard<std::mutex> guard(mPostLock);
        QCoreApplication::postEvent(this, new TMonitorEvent(machineError, cycleError));
    });
}

void TMonitorRelay::FollowShows(QObject* screen, QObject* form) {
    if (screen == nullptr) {
        return;
    }
    mFollowed.emplace_back(screen, form);
    screen->installEventFilter(this);
}

bool TMonitorRelay::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        // The loop runs to the end, so for a screen followed twice the last entry with a living
        // form wins.
        for (const auto& [screen, form] : mFollowed) {
            if (screen.data() == watched && form != nullptr) {
                SetNotifyForm(form.data());
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TMonitorRelay::event(QEvent* event) {
    { const std::lock_guard<std::mutex> guard(mPostLock); }
    if (event->type() != TMonitorEvent::EventType()) {
        return QObject::event(event);
    }
    if (QObject* form = mForm.data()) {
        auto* monitorEvent = static_cast<TMonitorEvent*>(event);
        // Qt deletes a posted event after delivery, so the form needs one of its own.
        QCoreApplication::postEvent(form, new TMonitorEvent(monitorEvent->GetMachineError(),
                                                            monitorEvent->GetCycleError()));
    }
    return true;
}
