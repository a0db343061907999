#pragma once
// The wait form: shows a message and blocks the screens modally while a long task runs on a
// status worker; the worker releases the form's done semaphore when its task has ended and the
// form closes at its next poll (every 100 ms on the program clock). One form is shared by every
// screen; one worker is made per task.

#include <QDialog>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "src/utils/core/NThread.h"

class QLabel;

namespace NShell {
class TFormTimer;
}

class TStatusForm : public QDialog {
public:
    static constexpr uint32_t kPollMs = 100;

    explicit TStatusForm(QWidget* owner = nullptr);
    ~TStatusForm() override;

    // Releases the done semaphore once; a second release before the poll takes it adds nothing.
    void Release();

    QLabel* GetStatus() const { return mStatus; }
    NShell::TFormTimer* GetStatusTimer() const { return mStatusTimer; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // The wait ends with its task only: Escape and the window's close leave the form up.
    void reject() override {}

private:
    void Poll();
    // Takes the count without waiting; true when it was released.
    bool TryTake();

    QLabel* mStatus = nullptr;
    NShell::TFormTimer* mStatusTimer = nullptr;
    std::mutex mLock;  // guards mReleased
    bool mReleased = false;
};

// A one-shot worker ("Status Thread") that runs its task and then releases the wait form it was
// given (a screen gives its context's; null: none). Made suspended; its destructor waits for its
// end.
class TStatusThread : public NThread {
public:
    using TTask = std::function<void(TStatusThread& thread)>;

    explicit TStatusThread(TStatusForm* form);
    ~TStatusThread() override;

    void SetCallback(TTask task) { mTask = std::move(task); }

protected:
    void Run() override;

private:
    TStatusForm* mForm;
    TTask mTask;
};
