#pragma once
// The one way the program puts a message box in front of the operator. A box has a caption, a
// text and Windows-style flags kept as plain integers (buttons in the low bits, the icon above
// them); the call blocks the calling thread until the operator answers and returns the
// Windows-style answer. The screens' implementation shows the box on the GUI thread; tests and
// headless runs use the scripted implementation below.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NMessageBox {
// Buttons.
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kOkCancel = 1;
inline constexpr uint32_t kAbortRetryIgnore = 2;
inline constexpr uint32_t kYesNoCancel = 3;
inline constexpr uint32_t kYesNo = 4;
inline constexpr uint32_t kRetryCancel = 5;
inline constexpr uint32_t kButtonMask = 0x0F;
// Icons.
inline constexpr uint32_t kIconError = 16;
inline constexpr uint32_t kIconQuestion = 32;
inline constexpr uint32_t kIconWarning = 48;
inline constexpr uint32_t kIconInformation = 64;
inline constexpr uint32_t kIconMask = 0xF0;
// Answers.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerAbort = 3;
inline constexpr int kAnswerRetry = 4;
inline constexpr int kAnswerIgnore = 5;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
}  // namespace NMessageBox

class NMessageService {
public:
    virtual ~NMessageService() = default;
    // Shows one box and blocks until it is answered. Never call it on the GUI thread while
    // that thread waits for the caller.
    virtual int Show(const std::string& caption, const std::string& text, uint32_t flags) = 0;
    // True on the thread that puts the boxes on screen (the GUI thread). A box asked for from
    // another thread needs that thread, so it must never be made to wait for such a box.
    virtual bool IsDisplayThread() const { return false; }
};

// Answers boxes from a script instead of an operator, and keeps every box it was shown. An
// empty script answers with the first button of the box (OK, Abort, Yes or Retry). Boxes can
// be held open, so that a test can see what happens while one is on screen.
class NScriptedMessageService : public NMessageService {
public:
    struct NShownBox {
        std::string caption;
        std::string text;
        uint32_t flags = 0;
    };

    int Show(const std::string& caption, const std::string& text, uint32_t flags) override;

    // Adds the answer for the next box not yet answered from the script.
    void QueueAnswer(int answer);

    // While held, a shown box stays open until ReleaseOne lets the oldest open box go.
    void SetHold(bool hold);
    void ReleaseOne();
    // Waits (bounded, on the program clock) until at least `count` boxes have been shown in
    // all; answers whether they were.
    bool WaitForShown(size_t count, uint32_t timeoutMs);
    // How many boxes are open at this moment.
    size_t GetOpenCount() const;
    // The most boxes that were ever open at the same time.
    size_t GetMostOpenAtOnce() const;

    std::vector<NShownBox> GetShown() const;

    // Names the thread that plays the part of the GUI thread (none by default).
    void SetDisplayThread(std::thread::id id);
    bool IsDisplayThread() const override;

    static int FirstButtonAnswer(uint32_t flags);

private:
    // guards every member below
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::deque<int> mScript;
    std::vector<NShownBox> mShown;
    bool mHold = false;
    size_t mOpen = 0;
    size_t mMostOpen = 0;
    // Boxes let go so far; the box shown n-th (from 0) closes when mReleased > n.
    size_t mReleased = 0;
    std::thread::id mDisplayThread;
};
