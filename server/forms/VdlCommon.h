#pragma once
// What the server's windows and touch controls share: the GUI-thread helpers, the `Tag` and
// `ShowHint` widget properties through which forms take their texts, the colours of the touch
// library, Windows virtual-key codes, and the guard that keeps an exception inside a handler.
//
// The windows live on the GUI thread only (the thread of the QApplication); the server's other
// threads reach them through RunOnGuiThread.

#include <QColor>
#include <QString>
#include <functional>
#include <string>

class QObject;
class QWidget;
class QKeyEvent;

namespace Corvan {

// True on the thread of the application object (false when there is none).
bool IsGuiThread();
// Runs `call` on the GUI thread and waits for it; at once when already there. False when no
// application object exists or the jobs are being released (nothing ran). An exception of `call`
// reaches the caller. Never call it from a thread the GUI thread waits for.
bool RunOnGuiThread(const std::function<void()>& call);
// Queues `call` for the GUI thread and returns at once (false when no application object
// exists, or when ReleaseGuiJobs runs meanwhile). Jobs run in the order they were posted. The
// hand-over goes through a lock of ours, so a job may carry data from the posting thread.
bool PostToGuiThread(std::function<void()> call);
// For a reader on the GUI thread of every event, also the calls other threads posted (an event
// filter of the application): orders the reader after the posts of GUI jobs so far. Qt's event
// queue hands the posted call over with a lock of its own, which the race checker cannot see;
// the jobs are posted under a lock of ours, which this takes.
void SeePostedGuiJobs();
// Runs the jobs queued for the GUI thread now (on the GUI thread only), e.g. before a window
// that queued jobs name goes.
void ProcessGuiJobs();
// Drops the jobs still queued and removes the GUI thread's job receiver, the one object of the
// forms that Qt would otherwise keep: called when the library goes, after its windows went.
// From another thread it waits for the GUI thread to take the receiver down.
void ReleaseGuiJobs();

// Runs a window's handler: an exception is logged to the server log (and to the exception log
// when one is set) and goes no further, so none ever crosses Qt's event loop.
void GuardHandler(const char* where, const std::function<void()>& handler);
// The file that collects exceptions of the windows' handlers with a stack trace; empty: none.
void SetExceptionLogFile(const std::string& path);
std::string ExceptionLogFile();

// The text number of a control in its form's section (the `Tag` property; 0 when unset).
int VdlTag(const QObject* object);
void SetVdlTag(QObject* object, int tag);
// Whether a label or panel shows its hint (the `ShowHint` property; false when unset).
bool VdlShowHint(const QObject* object);
void SetVdlShowHint(QObject* object, bool show);

// The library's colours. Palette roles stand for the system colours.
QColor ClBtnFace();
QColor ClWindow();
QColor ClInfoBk();
QColor ClBtnShadow();
QColor ClBtnHighlight();
QColor ClWindowFrame();
QColor ClGrayText();
inline QColor ClLockedSilver() {
    return QColor(0xC0, 0xC0, 0xC0);
}
inline QColor ClFocusYellow() {
    return QColor(0xFF, 0xFF, 0x80);
}

enum class TFocusedColorType { fcNone, fcLightYellow, fcYellow, fcBeige };
// The focus colour of a type; `current` for fcNone.
QColor FocusColor(TFocusedColorType type, const QColor& current);
// The colour a text field takes when its lock is set or cleared: the locked colour when locked;
// when unlocked, the hint colour while it has the focus, the window colour while it still shows
// the locked colour, else its colour as it is.
QColor ColorAfterLockChange(bool locked, bool focused, const QColor& current,
                            const QColor& lockedColor);

// Windows virtual-key codes the touch controls and the soft-key bar speak.
constexpr int kVkEscape = 27;
constexpr int kVkF1 = 112;
// The virtual-key code of a Qt key (0 for keys the controls do not use).
int VirtualKeyOf(const QKeyEvent& event);

// UTF-8 text <-> QString.
inline QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}
inline std::string S(const QString& text) {
    return text.toStdString();
}

// Windows box flags and answers, as the host's message-box callback speaks them.
constexpr int kMbOk = 0x00;
constexpr int kMbOkCancel = 0x01;
constexpr int kMbIconError = 0x10;
constexpr int kMbIconQuestion = 0x20;
constexpr int kMbIconInformation = 0x40;
constexpr int kIdOk = 1;

}  // namespace Corvan
