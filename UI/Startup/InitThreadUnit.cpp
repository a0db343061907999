/*
 * Runs the program's start as a fixed sequence of steps while the splash form shows the progress.
 * Run walks the step table on this thread, and RunStep queues each step's work to the splash
 * form's thread and sleeps until its result is back. The first step that fails, or a stop request
 * seen between steps, ends the sequence. The outcome is stored before the last stage is shown. The
 * splash form and the program objects are held by reference and must outlive the thread.
 */
#include "UI/Startup/InitThreadUnit.h"

#include <QMetaObject>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "UI/Startup/ProgramObjects.h"
#include "UI/Startup/Splashscreen.h"
#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/core/NLog.h"
#include "src/utils/setup/NSetupSystem.h"

namespace {
const NLogSource kInitThreadLog("InitThreadUnit");
}

TInitThread::TInitThread(TSplashForm& splash, TProgramObjects& program)
    : NThread(0, "Init Thread"), mSplash(splash), mProgram(program) {}

TInitThread::~TInitThread() {
    WaitForEnd();
}

// Gives back the result of the work, or false when it threw; the failure is then reported under
// the step's number. No exception of the work may leave the queued call, as it would pass into
// Qt's event loop.
bool TInitThread::RunStep(int number, const std::function<bool()>& work) {
    // The step runs on the GUI thread; this thread waits for it on a lock and condition of its
    // own, so the hand-back is one the race checker sees (Qt's blocking call hands back through
    // Qt's own, unseen semaphore, and destroys the call on this thread after it).
    struct StepRun {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;  // guarded by lock
        bool ok = false;
        int64_t start = 0;
    };
    // Ends the wait also when the call is dropped unrun (the program's loop going down).
    struct StepEnd {
        std::shared_ptr<StepRun> run;
        StepEnd(const StepEnd&) = delete;
        StepEnd& operator=(const StepEnd&) = delete;
        explicit StepEnd(std::shared_ptr<StepRun> r) : run(std::move(r)) {}
        ~StepEnd() {
            const std::lock_guard<std::mutex> guard(run->lock);
            run->done = true;
            run->finished.notify_all();
        }
    };
    // Shared, because this function can return while the queued call is still releasing the lock;
    // the mutex must last for both. The work itself is captured by reference, which relies on the
    // wait below lasting until it has run.
    const auto run = std::make_shared<StepRun>();
    const auto end = std::make_shared<StepEnd>(run);
    QMetaObject::invokeMethod(
        &mSplash,
        [this, number, &work, run, end] {
            bool ok = false;
            // The minimum counts from the stage's text on screen (painted), so it stays that long.
            mSplash.ShowStage(number);
            const int64_t start = NUtils::NClock::GetMicroseconds();
            try {
                ok = work();
            } catch (const NException& e) {
                mProgram.ReportFailure(number, e.what(), e.GetNumber());
            } catch (const std::exception& e) {
                mProgram.ReportFailure(number, e.what(), 0);
            } catch (...) {
                mProgram.ReportFailure(number, "unknown exception", 0);
            }
            // The result, the start time and the flag change under one lock, so the waiting thread
            // cannot see the flag without the values.
            const std::lock_guard<std::mutex> guard(run->lock);
            run->ok = ok;
            run->start = start;
            run->done = true;
            run->finished.notify_all();
        },
        Qt::QueuedConnection);
    bool ok = false;
    int64_t start = 0;
    {
        std::unique_lock<std::mutex> lock(run->lock);
        // The predicate covers a call that finished before the wait began, as well as a spurious
        // wake-up.
        run->finished.wait(lock, [&] { return run->done; });
        ok = run->ok;
        start = run->start;
    }
    // A failed step skips the minimum showing time.
    if (!ok) {
        return false;
    }
    const int64_t workUs = NUtils::NClock::GetMicroseconds() - start;
    const int64_t minimum = int64_t{number == 0 ? kFirstStepMs : kStepMs} * 1000;
    for (int64_t passed = NUtils::NClock::GetMicroseconds() - start; passed < minimum;
         passed = NUtils::NClock::GetMicroseconds() - start) {
        // Rounds up to whole milliseconds: 1500 us left sleep for 2 ms and 1 us for 1 ms. Rounding
        // down would make the last part a busy loop of zero sleeps.
        NThread::Sleep(static_cast<uint32_t>((minimum - passed + 999) / 1000));
    }
    NLog::Write(kInitThreadLog, NLogCategory::Init, 5, "Step %d: work %lld us, waited %lld us",
                number, static_cast<long long>(workUs),
                static_cast<long long>(NUtils::NClock::GetMicroseconds() - start - workUs));
    return true;
}

void TInitThread::Run() {
    TProgramObjects& p = mProgram;
    // The index is the step number and also the stage shown, so the order here, the stages and the
    // loop's limit of 10 belong together. A step written with ", true" can fail only by throwing;
    // MakeMachine also answers for itself.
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
            // A stop request is noticed between steps; a step already running is finished first.
            ok = !IsStopRequested() && RunStep(step, steps[step]);
        }
        NSetupSystem::Instance().StartAutoSave(kAutoSaveSeconds);
    } catch (...) {
        ok = false;
    }
    // Stored before the final stage, so that code reacting to that stage reads the finished
    // result.
    mSucceeded.store(ok);
    mSplash.ShowStage(13);
}
