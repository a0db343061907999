#include "UI/Startup/InitThreadUnit.h"

#include <QMetaObject>
#include <exception>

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

bool TInitThread::RunStep(int number, const std::function<bool()>& work) {
    // The minimum counts from the stage's text on screen (painted), so it stays that long.
    int64_t start = 0;
    bool ok = false;
    QMetaObject::invokeMethod(
        &mSplash,
        [&] {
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
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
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
