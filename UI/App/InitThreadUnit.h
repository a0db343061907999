#pragma once
// The start-up worker "Init Thread": runs the start-up's steps 0 to 10 in order, each on the GUI
// thread (handed to it and back on a lock of the worker's own; the GUI thread processes events
// while it waits for the start semaphore), shows each step's stage first, and lets each step last
// its minimum time, waited on the worker so the GUI thread keeps painting. A step that fails is
// reported (a box once the error handler exists) and ends the start-up: the later steps are
// skipped, and the start semaphore is released in every case.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "src/utils/core/NThread.h"

class TProgramObjects;
class TSplashForm;
class TStepHandOver;

class TInitThread : public NThread {
public:
    static constexpr uint32_t kFirstStepMs = 2000;
    static constexpr uint32_t kStepMs = 1000;
    static constexpr uint32_t kAutoSaveSeconds = 2;

    // Built suspended; the splash screen resumes it.
    TInitThread(TSplashForm& splash, TProgramObjects& program);
    ~TInitThread() override;

    // True once every step ran without a failure.
    bool Succeeded() const { return mSucceeded.load(); }

protected:
    void Run() override;

private:
    // Runs one step on the GUI thread, then waits out its minimum; false when it failed.
    bool RunStep(int number, const std::function<bool()>& work);

    TSplashForm& mSplash;
    TProgramObjects& mProgram;
    // Made on the GUI thread with the worker; hands each step to it and its end back.
    std::unique_ptr<TStepHandOver> mHandOver;
    std::atomic<bool> mSucceeded{false};
};
