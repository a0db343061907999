#include "UI/App/InitThreadUnit.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include "UI/App/ProgramObjects.h"
#include "UI/App/Splashscreen.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {
const NLogSource kInitThreadLog("InitThreadUnit");
}

// Hands one step at a time to the GUI thread and its end back to the worker, on a lock and
// condition of its own, so that the race checker sees both hand-overs (Qt's event queue is
// invisible to it). The call posted through Qt carries no data, it only wakes the GUI thread: the
// worker makes it under the lock, and the GUI thread takes the lock before Qt runs it; the step
// itself waits in mStep under the lock.
class TStepHandOver : public QObject {
public:
    // On the worker: runs the step on the GUI thread and waits for it; false when it was
    // abandoned before it ran.
    bool Run(const std::function<void()>& step) {
        std::unique_lock<std::mutex> lock(mLock);
        if (mAbandoned) {
            return false;
        }
        mStep = &step;
        mFinished = false;
        QMetaObject::invokeMethod(this, &TStepHandOver::RunStep, Qt::QueuedConnection);
        mDone.wait(lock, [this] { return mFinished || mAbandoned; });
        mStep = nullptr;
        return mFinished;
    }

    // On the GUI thread, when the worker is to end: a step not yet run never runs.
    void Abandon() {
        const std::lock_guard<std::mutex> guard(mLock);
        mAbandoned = true;
        mStep = nullptr;
        mDone.notify_all();
    }

protected:
    bool event(QEvent* event) override {
        { const std::lock_guard<std::mutex> guard(mLock); }
        return QObject::event(event);
    }

private:
    void RunStep() {
        const std::function<void()>* step = nullptr;
        {
            const std::lock_guard<std::mutex> guard(mLock);
            step = mStep;
        }
        if (step == nullptr) {
            return;
        }
        // The worker waits until mFinished, so the step and what it refers to stay.
        (*step)();
        const std::lock_guard<std::mutex> guard(mLock);
        mFinished = true;
        mDone.notify_all();
    }

    std::mutex mLock;  // guards mStep, mFinished, mAbandoned
    std::condition_variable mDone;
    const std::function<void()>* mStep = nullptr;
    bool mFinished = false;
    bool mAbandoned = false;
};

TInitThread::TInitThread(TSplashForm& splash, TProgramObjects& program)
    : NThread(0, "Init Thread"),
      mSplash(splash),
      mProgram(program),
      mHandOver(std::make_unique<TStepHandOver>()) {}

TInitThread::~TInitThread() {
    // Destroyed on the GUI thread: a step the worker still waits for would never run, and the
    // steps after it are skipped.
    RequestStop();
    mHandOver->Abandon();
    WaitForEnd();
}

bool TInitThread::RunStep(int number, const std::function<bool()>& work) {
    // Written on the GUI thread by the step, read here once the hand-over has handed it back.
    bool ok = false;
    int64_t start = 0;
    const std::function<void()> step = [this, number, &work, &ok, &start] {
        // The minimum counts from the stage's text on screen (painted), so it stays that long.
        mSplash.ShowStage(number);
        start = NUtils::NClock::GetMicroseconds();
        try {
            ok = work();
        } catch (const NException& e) {
            mProgram.ReportFailure(number, e.what(), e.GetNumber());
        } catch (const std::exception& e) {
            mProgram.ReportFailure(number, e.what(), 0);
        } catch (...) {
            mProgram.ReportFailure(number, "unknown exception", 0);
        }
    };
    if (!mHandOver->Run(step) || !ok) {
        return false;
    }
    const int64_t workUs = NUtils::NClock::GetMicroseconds() - start;
    const int64_t minimum = int64_t{number == 0 ? kFirstStepMs : kStepMs} * 1000;
    for (int64_t passed = NUtils::NClock::GetMicroseconds() - start; passed < minimum;
         passed = NUtils::NClock::GetMicroseconds() - start) {
        NThread::Sleep(static_cast<uint32_t>((minimum - passed + 999) / 1000));
    }
    NLog::Write(kInitThreadLog, NLogCategory::Init, 5, "Step %d: work %lld us, waited %lld us",
                number, static_cast<long long>(workUs),
                static_cast<long long>(NUtils::NClock::GetMicroseconds() - start - workUs));
    return true;
}

void TInitThread::Run() {
    TProgramObjects& p = mProgram;
    const std::function<bool()> steps[] = {
        [] { return true; },
        [&p] { return p.MakeFolders(), true; },
        [&p] { return p.LoadSetup(), true; },
        [&p, this] {
            p.MakeLanguage();
            mSplash.ShowStage(12);
            return true;
        },
        [&p] { return p.StartCommunications(), true; },
        [&p] { return p.FindFrameEditor(), true; },
        [&p] { return p.MakeErrorHandler(), true; },
        [&p] { return p.MakeMachine(); },
        [&p] { return p.LoadTools(), true; },
        [&p] { return p.MakeFrameLibrary(), true; },
        [] { return true; },
    };
    bool ok = true;
    try {
        for (int step = 0; ok && step <= 10; ++step) {
            ok = !IsStopRequested() && RunStep(step, steps[step]);
        }
        NSetupSystem::Instance().StartAutoSave(kAutoSaveSeconds);
    } catch (...) {
        ok = false;
    }
    mSucceeded.store(ok);
    mSplash.ShowStage(13);
}
