#pragma once
// The message-box service of the screens: shows the box on the GUI thread whatever thread asks,
// and blocks the asking thread until the operator has answered. A box asked for on the GUI
// thread is shown at once, modally. A request from another thread is handed over through a
// queue of our own and the GUI thread is woken to show it; the caller waits for the answer.
//
// The screens reach the program's service through NUiMessages; tests put a scripted one there.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "src/utils/core/NMessageService.h"

class QObject;

class TQtMessageService : public NMessageService {
public:
    // Needs the application object; the service belongs to its GUI thread.
    TQtMessageService();
    // Boxes still waiting for the GUI thread are answered with their first button.
    ~TQtMessageService() override;
    TQtMessageService(const TQtMessageService&) = delete;
    TQtMessageService& operator=(const TQtMessageService&) = delete;

    int Show(const std::string& caption, const std::string& text, uint32_t flags) override;
    bool IsDisplayThread() const override;
    // The screen's loop has ended: the boxes still waiting for it, and every box asked for
    // from now on, on any thread, are answered with their first button (and logged), so no
    // thread waits for a box nobody can show any more.
    void Close();

    // Shows one box modally on the calling (GUI) thread and answers the button pressed.
    static int ShowBox(const std::string& caption, const std::string& text, uint32_t flags);

private:
    struct Request {
        std::string caption;
        std::string text;
        uint32_t flags = 0;
        int answer = 0;
        bool done = false;
    };
    // Shows every waiting request; runs on the GUI thread.
    void ShowWaiting();

    // guards mWaiting, mClosed and the answer and done flag of every request in it
    std::mutex mLock;
    bool mClosed = false;
    std::condition_variable mAnswered;
    std::deque<Request*> mWaiting;
    // The event counter the asking threads bump and the GUI thread watches.
    int mWake = -1;
    std::unique_ptr<QObject> mWatcher;
};

namespace NUiMessages {
// The service the screens show their boxes through: the one set, or a TQtMessageService made
// on first use.
NMessageService& Service();
// Replaces the service (tests); nullptr goes back to the Qt one. The service must outlive its use.
void SetService(NMessageService* service);
}  // namespace NUiMessages
