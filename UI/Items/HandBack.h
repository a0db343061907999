#pragma once
// Runs a piece of work on the thread an object lives on (for the screens: the GUI thread) and
// lets the calling thread wait until it has run, or queues it there without waiting.
//
// Qt's blocking queued call hands back through a semaphore of Qt's own and destroys the call
// on the caller's thread after it; the race checker sees neither, so every hand-back through it
// reads as a race. Here the call is posted under a lock of ours, the work's side reads what the
// caller left only under that lock, and the caller waits on a condition of ours. A call that
// Qt drops unrun (its receiver destroyed, the event loop gone) still ends the wait.

#include <functional>

class QObject;

namespace NHandBack {

// Runs `work` on `receiver`'s thread and waits until it has run: at once when called on that
// thread. False when nothing ran: no receiver, or the call was dropped before it ran. Never
// call it from a thread that the receiver's thread is waiting for.
bool RunOnObjectThread(QObject* receiver, std::function<void()> work);

// Queues `work` to run on `receiver`'s thread and returns at once (also when called on that
// thread: the work runs later, from its event loop). The work is handed over under the same lock
// of ours, so the race checker sees the hand-over that Qt's event queue hides. False when it could
// not be posted (no receiver or no work); work that Qt drops unrun is destroyed unrun.
bool PostToObjectThread(QObject* receiver, std::function<void()> work);

// How many callers are waiting for their work to run or be dropped.
int WaitingCount();

}  // namespace NHandBack
