#include "src/utils/core/NMessageService.h"

#include <algorithm>
#include <chrono>

#include "src/utils/core/NClock.h"

int NScriptedMessageService::FirstButtonAnswer(uint32_t flags) {
    switch (flags & NMessageBox::kButtonMask) {
        case NMessageBox::kAbortRetryIgnore:
            return NMessageBox::kAnswerAbort;
        case NMessageBox::kYesNoCancel:
        case NMessageBox::kYesNo:
            return NMessageBox::kAnswerYes;
        case NMessageBox::kRetryCancel:
            return NMessageBox::kAnswerRetry;
        default:
            return NMessageBox::kAnswerOk;
    }
}

int NScriptedMessageService::Show(const std::string& caption, const std::string& text,
                                  uint32_t flags) {
    std::unique_lock<std::mutex> lock(mLock);
    const size_t index = mShown.size();
    mShown.push_back({caption, text, flags});
    int answer = FirstButtonAnswer(flags);
    if (!mScript.empty()) {
        answer = mScript.front();
        mScript.pop_front();
    }
    ++mOpen;
    mMostOpen = std::max(mMostOpen, mOpen);
    mChanged.notify_all();
    mChanged.wait(lock, [&] { return !mHold || mReleased > index; });
    --mOpen;
    mChanged.notify_all();
    return answer;
}

void NScriptedMessageService::QueueAnswer(int answer) {
    const std::lock_guard<std::mutex> lock(mLock);
    mScript.push_back(answer);
}

void NScriptedMessageService::SetHold(bool hold) {
    const std::lock_guard<std::mutex> lock(mLock);
    if (hold && !mHold) {
        // Boxes shown before the hold are not held.
        mReleased = mShown.size();
    }
    mHold = hold;
    mChanged.notify_all();
}

void NScriptedMessageService::ReleaseOne() {
    const std::lock_guard<std::mutex> lock(mLock);
    ++mReleased;
    mChanged.notify_all();
}

bool NScriptedMessageService::WaitForShown(size_t count, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mLock);
    return NUtils::NClock::WaitFor(mChanged, lock, timeoutMs,
                                   [&] { return mShown.size() >= count; });
}

size_t NScriptedMessageService::GetOpenCount() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mOpen;
}

size_t NScriptedMessageService::GetMostOpenAtOnce() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mMostOpen;
}

std::vector<NScriptedMessageService::NShownBox> NScriptedMessageService::GetShown() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mShown;
}

void NScriptedMessageService::SetDisplayThread(std::thread::id id) {
    const std::lock_guard<std::mutex> lock(mLock);
    mDisplayThread = id;
}

bool NScriptedMessageService::IsDisplayThread() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mDisplayThread != std::thread::id() && mDisplayThread == std::this_thread::get_id();
}
