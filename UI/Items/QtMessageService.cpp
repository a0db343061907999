#include "UI/Items/QtMessageService.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThread>

#include "src/utils/core/NLog.h"

namespace {

const NLogSource& MessageLog() {
    static const NLogSource source("MessageBox");
    return source;
}

bool OnGuiThread() {
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

TQtMessageService::TQtMessageService() : mWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (mWake >= 0 && QCoreApplication::instance() != nullptr) {
        auto* watcher = new QSocketNotifier(mWake, QSocketNotifier::Read);
        watcher->moveToThread(QCoreApplication::instance()->thread());
        QObject::connect(watcher, &QSocketNotifier::activated, watcher, [this] {
            uint64_t count = 0;
            while (::read(mWake, &count, sizeof count) > 0) {
            }
            ShowWaiting();
        });
        mWatcher.reset(watcher);
    }
}

TQtMessageService::~TQtMessageService() {
    Close();
    mWatcher.reset();
    if (mWake >= 0) {
        ::close(mWake);
    }
}

void TQtMessageService::Close() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        mClosed = true;
        for (Request* r : mWaiting) {
            NLog::Write(MessageLog(), NLogCategory::Ui, 2, "Not shown, the screen is gone: \"%s\"",
                        r->caption.c_str());
            r->answer = NScriptedMessageService::FirstButtonAnswer(r->flags);
            r->done = true;
        }
        mWaiting.clear();
    }
    mAnswered.notify_all();
}

bool TQtMessageService::IsDisplayThread() const {
    return OnGuiThread();
}

int TQtMessageService::Show(const std::string& caption, const std::string& text, uint32_t flags) {
    if (QCoreApplication::instance() == nullptr) {
        NLog::Write(MessageLog(), NLogCategory::Ui, 1, "No screen to show \"%s\": %s",
                    caption.c_str(), text.c_str());
        return NScriptedMessageService::FirstButtonAnswer(flags);
    }
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mClosed) {
            NLog::Write(MessageLog(), NLogCategory::Ui, 2,
                        "Not shown, the screen is gone: \"%s\": %s", caption.c_str(), text.c_str());
            return NScriptedMessageService::FirstButtonAnswer(flags);
        }
    }
    if (OnGuiThread()) {
        return ShowBox(caption, text, flags);
    }
    if (mWatcher == nullptr) {
        NLog::Write(MessageLog(), NLogCategory::Ui, 1, "No way to reach the screen for \"%s\": %s",
                    caption.c_str(), text.c_str());
        return NScriptedMessageService::FirstButtonAnswer(flags);
    }
    Request request{caption, text, flags, 0, false};
    std::unique_lock<std::mutex> lock(mLock);
    if (mClosed) {
        return NScriptedMessageService::FirstButtonAnswer(flags);
    }
    mWaiting.push_back(&request);
    const uint64_t one = 1;
    if (::write(mWake, &one, sizeof one) != sizeof one) {
        NLog::Write(MessageLog(), NLogCategory::Ui, 1, "Cannot wake the screen for \"%s\"",
                    caption.c_str());
    }
    mAnswered.wait(lock, [&request] { return request.done; });
    return request.answer;
}

void TQtMessageService::ShowWaiting() {
    for (;;) {
        Request* request = nullptr;
        std::string caption;
        std::string text;
        uint32_t flags = 0;
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (mWaiting.empty()) {
                return;
            }
            request = mWaiting.front();
            mWaiting.pop_front();
            caption = request->caption;
            text = request->text;
            flags = request->flags;
        }
        const int answer = ShowBox(caption, text, flags);
        {
            std::lock_guard<std::mutex> guard(mLock);
            request->answer = answer;
            request->done = true;
        }
        mAnswered.notify_all();
    }
}

int TQtMessageService::ShowBox(const std::string& caption, const std::string& text,
                               uint32_t flags) {
    using B = QMessageBox::StandardButton;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (flags & NMessageBox::kIconMask) {
        case NMessageBox::kIconError:
            box.setIcon(QMessageBox::Critical);
            break;
        case NMessageBox::kIconQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case NMessageBox::kIconWarning:
            box.setIcon(QMessageBox::Warning);
            break;
        case NMessageBox::kIconInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    switch (flags & NMessageBox::kButtonMask) {
        case NMessageBox::kOkCancel:
            box.setStandardButtons(B::Ok | B::Cancel);
            break;
        case NMessageBox::kAbortRetryIgnore:
            box.setStandardButtons(B::Abort | B::Retry | B::Ignore);
            break;
        case NMessageBox::kYesNoCancel:
            box.setStandardButtons(B::Yes | B::No | B::Cancel);
            break;
        case NMessageBox::kYesNo:
            box.setStandardButtons(B::Yes | B::No);
            break;
        case NMessageBox::kRetryCancel:
            box.setStandardButtons(B::Retry | B::Cancel);
            break;
        default:
            box.setStandardButtons(B::Ok);
            break;
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case B::Ok:
            return NMessageBox::kAnswerOk;
        case B::Cancel:
            return NMessageBox::kAnswerCancel;
        case B::Abort:
            return NMessageBox::kAnswerAbort;
        case B::Retry:
            return NMessageBox::kAnswerRetry;
        case B::Ignore:
            return NMessageBox::kAnswerIgnore;
        case B::Yes:
            return NMessageBox::kAnswerYes;
        case B::No:
            return NMessageBox::kAnswerNo;
        default:
            // Closed without a button: what Escape means for these buttons.
            switch (flags & NMessageBox::kButtonMask) {
                case NMessageBox::kOk:
                    return NMessageBox::kAnswerOk;
                case NMessageBox::kYesNo:
                    return NMessageBox::kAnswerNo;
                default:
                    return NMessageBox::kAnswerCancel;
            }
    }
}

namespace NUiMessages {

namespace {
// guards gService
std::mutex gLock;
NMessageService* gService = nullptr;
}  // namespace

NMessageService& Service() {
    std::lock_guard<std::mutex> guard(gLock);
    if (gService == nullptr) {
        static TQtMessageService qt;
        gService = &qt;
    }
    return *gService;
}

void SetService(NMessageService* service) {
    std::lock_guard<std::mutex> guard(gLock);
    gService = service;
}

}  // namespace NUiMessages
