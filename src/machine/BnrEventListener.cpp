/*
 * Turns the server's callbacks into flags and texts that a waiting thread can poll. OnEvent, on
 * the reporting thread, files each callback by its kind, and WaitForEnd sleeps until the success
 * or the failure flag is up. Execution and runtime errors are collected but do not end the wait.
 */
#include "src/machine/BnrEventListener.h"

#include "src/utils/core/NClock.h"

BnrEventListener::BnrEventListener(int32_t commandType) : mCommandType(commandType) {}

void BnrEventListener::OnEvent(int32_t function, int32_t parameter, const char* text) {
    const std::string message = text != nullptr ? text : "";
    switch (function) {
        case BnrExecKind::kExeError:
        case BnrExecKind::kRuntimeError: {
            {
                const std::lock_guard<std::mutex> lock(mTextLock);
                mErrorText = message;
            }
            mErrorNumber.store(mErrors.AppendPlcError(parameter));
            break;
        }
        case BnrExecKind::kCmdOk:
            if (parameter == mCommandType) {
                mSucceeded.store(true);
            }
            break;
        case BnrExecKind::kCmdError: {
            {
                const std::lock_guard<std::mutex> lock(mTextLock);
                mErrorText = message;
            }
            mErrors.SetCommandErrorText(message);
            mFailedCommand.store(parameter);
            // Set last, so a poller that sees the failure finds its text and command already
            // stored.
            mFailed.store(true);
            break;
        }
        case BnrExecKind::kProbingFinished:
            mProbingFinished.store(true);
            break;
        default:
            break;
    }
}

bool BnrEventListener::WaitForEnd(uint32_t seconds) const {
    // Widened first, so a large number of seconds times ten cannot overflow.
    const uint64_t polls = static_cast<uint64_t>(seconds) * 10;
    for (uint64_t i = 0; i < polls && !IsFinished(); ++i) {
        NUtils::NClock::Sleep(100);
    }
    return IsFinished();
}

std::string BnrEventListener::GetErrorText() const {
    const std::lock_guard<std::mutex> lock(mTextLock);
    return mErrorText;
}
