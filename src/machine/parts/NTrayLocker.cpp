/*
 * Clamps and releases the tray through PLC actions and tells observers of the change. An unforced
 * step checks both its own mark and the PLC's report, sends the action, sets the mark and
 * notifies; Update passes on changes the PLC reports.
 */
#include "src/machine/parts/NTrayLocker.h"

NTrayLocker::NTrayLocker(BnrInterface* link) : mLink(link), mWatches(link, this) {
    if (mLink == nullptr) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to obtain BnR interface.");
        return;
    }
    mWatches.Watch(BnrState::IsTrayLocked);
    mLink->SetTimer(BnrTimer::TrayClampDelayTime, 200);
}

NTrayLocker::~NTrayLocker() {
    // Ends the updates while the whole object, with its Update, is still intact.
    mWatches.Clear();
}

void NTrayLocker::Lock(bool force) {
    if (force) {
        Act(BnrAction::LockTray);
        return;
    }
    if (Locked()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't Lock Tray: ALREADY LOCKED");
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 4, "Locking Tray.");
    NLog::Write(mLog, NLogCategory::Automation, 6, "Locking Tray.");
    Act(BnrAction::LockTray);
    // Marked as soon as the request is sent, so the mark can run ahead of the PLC's own report.
    mLocked.store(true);
    NLog::Write(mLog, NLogCategory::Sys, 6, "Tray Locker state change: mLocked=TRUE");
    SetChanged(true, 0);
    Notify(0);
}

void NTrayLocker::Release(bool force) {
    if (force) {
        Act(BnrAction::UnlockTray);
        return;
    }
    if (!Locked()) {
        NLog::Write(mLog, NLogCategory::Sys, 2, "Can't Release Tray: ALREADY RELEASED");
        return;
    }
    NLog::Write(mLog, NLogCategory::Sys, 6, "Release Tray");
    NLog::Write(mLog, NLogCategory::Automation, 6, "Release Tray");
    Act(BnrAction::UnlockTray);
    mLocked.store(false);
    NLog::Write(mLog, NLogCategory::Sys, 6, "Tray Locker state change: mLocked=FALSE");
    SetChanged(true, 0);
    Notify(0);
}

// Leaves mLocked as it is; observers get the PLC's current state from IsLocked.
void NTrayLocker::Update(NObservable* /*source*/, NHint /*hint*/) {
    NLog::Write(mLog, NLogCategory::Sys, 6, "Event received");
    SetChanged(true, 0);
    Notify(0);
}
