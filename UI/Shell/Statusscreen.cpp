/*
 * Holds a modal message up until a worker reports that its task has ended. TStatusThread::Run sets
 * a flag through Release on its own thread, and the form's timer finds it in Poll on the GUI
 * thread, so Release touches no widget. A release that comes before the showing is kept and closes
 * the form at its first poll.
 */
#include "UI/Shell/Statusscreen.h"

#include <QFrame>
#include <QLabel>

#include "UI/Shell/FormTimer.h"

TStatusForm::TStatusForm(QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setWindowTitle("StatusForm");
    setFixedSize(305, 117);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setGeometry(0, 0, 305, 117);
    mStatus = new QLabel(panel);
    mStatus->setGeometry(4, 4, 297, 109);
    mStatus->setAlignment(Qt::AlignCenter);
    mStatus->setWordWrap(true);
    mStatusTimer = new NShell::TFormTimer(this, kPollMs);
    connect(mStatusTimer, &QTimer::timeout, this, [this] { Poll(); });
}

TStatusForm::~TStatusForm() = default;

void TStatusForm::Release() {
    std::lock_guard<std::mutex> lock(mLock);
    mReleased = true;
}

bool TStatusForm::TryTake() {
    std::lock_guard<std::mutex> lock(mLock);
    const bool released = mReleased;
    mReleased = false;
    return released;
}

void TStatusForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    mStatusTimer->Start();
}

void TStatusForm::Poll() {
    if (isVisible() && TryTake()) {
        done(QDialog::Accepted);
    }
}

// The poll stops with the showing: a hidden form takes no release meant for its next showing.
void TStatusForm::done(int result) {
    mStatusTimer->stop();
    QDialog::done(result);
}

TStatusThread::TStatusThread(TStatusForm* form) : NThread(0, "Status Thread"), mForm(form) {}

// The wait belongs here, as Run uses mTask and mForm, which no longer exist when the base
// destructor runs.
TStatusThread::~TStatusThread() {
    WaitForEnd();
}

void TStatusThread::Run() {
    if (mTask) {
        mTask(*this);
    }
    // Destroys what the task captured before the release lets the form close.
    mTask = nullptr;
    if (mForm != nullptr) {
        mForm->Release();
    }
}
