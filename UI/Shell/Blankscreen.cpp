#include "UI/Shell/Blankscreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "UI/Items/KeyEvents.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/StatusBar.h"
#include "UI/Items/Textitemunit.h"
#include "UI/Settings/Setup.h"
#include "UI/Shell/FormTimer.h"
#include "UI/Shell/MachineLinkView.h"

namespace {

constexpr int kBasePanels = 5;
constexpr int kToolScreenOffset = 5;
constexpr int kStatusBarHeight = 22;
constexpr uint32_t kRefreshMs = 1000;

std::atomic<bool> gCanMinimize{false};
std::mutex gSeamsMutex;
TBlankForm::TCloseQuestion gCloseQuestion;
TBlankForm::TTerminate gTerminate;
TBlankForm::TLeave gLeave;

TShutdownAnswer AskClose(QWidget* form) {
    TBlankForm::TCloseQuestion question;
    {
        std::lock_guard<std::mutex> lock(gSeamsMutex);
        question = gCloseQuestion;
    }
    return question ? question(form) : TShutdownAnswer::Exit;
}

void Terminate() {
    TBlankForm::TTerminate terminate;
    {
        std::lock_guard<std::mutex> lock(gSeamsMutex);
        terminate = gTerminate;
    }
    if (terminate) {
        terminate();
    } else {
        QCoreApplication::quit();
    }
}

}  // namespace

// The key preview is the application's event filter through an object of its own, not through
// the form's eventFilter: a screen's own eventFilter (for touches on its controls) then never
// sees, nor swallows, the events of every other window of the program.
class TBlankForm::TKeyPreview : public QObject {
public:
    explicit TKeyPreview(TBlankForm* form) : QObject(form), mForm(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        return mForm->PreviewKey(watched, event);
    }

private:
    TBlankForm* mForm;
};

void TBlankForm::SetCloseQuestion(TCloseQuestion question) {
    std::lock_guard<std::mutex> lock(gSeamsMutex);
    gCloseQuestion = std::move(question);
}

void TBlankForm::SetTerminate(TTerminate terminate) {
    std::lock_guard<std::mutex> lock(gSeamsMutex);
    gTerminate = std::move(terminate);
}

void TBlankForm::SetLeave(TLeave leave) {
    std::lock_guard<std::mutex> lock(gSeamsMutex);
    gLeave = std::move(leave);
}

void TBlankForm::EndProgram() {
    TLeave leave;
    {
        std::lock_guard<std::mutex> lock(gSeamsMutex);
        leave = gLeave;
    }
    if (leave) {
        leave();
    }
    Terminate();
}

void TBlankForm::SetCanMinimize(bool canMinimize) {
    gCanMinimize.store(canMinimize);
}

bool TBlankForm::CanMinimize() {
    return gCanMinimize.load();
}

QString TBlankForm::AppendTestBuildBanner(const QString& caption) {
#ifdef NDEBUG
    return caption;
#else
    const QString banner = QString::fromLatin1(kTestBuildBanner);
    return caption.endsWith(banner) ? caption : caption + banner;
#endif
}

void TBlankForm::SetBorderIcons() {
    Qt::WindowFlags flags = Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                            Qt::MSWindowsFixedSizeDialogHint;
    if (CanMinimize()) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    setWindowFlags(flags);
}

TBlankForm::TBlankForm(QWidget* owner, TPasswordForm* accessLock)
    : TBlankForm(owner, kBasePanels, accessLock) {}

TBlankForm::TBlankForm(QWidget* owner, int panels, TPasswordForm* accessLock)
    : QWidget(owner, Qt::Window) {
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    QFont font("Tahoma");
    font.setPixelSize(16);
    setFont(font);

    mStatusBar = new TStatusBar(panels, this);
    mStatusBar->setSizeGripEnabled(false);
    mStatusBar->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    // The bar's panels are 15 pixels high: its texts keep a font that fits them whatever size
    // the form's font takes.
    QFont barFont = mStatusBar->font();
    barFont.setPixelSize(12);
    mStatusBar->setFont(barFont);

    mKeypad = new TKeypadFrame(this, accessLock);
    // At 692 the keypad's right column would reach 2 pixels past the client area; it ends at the
    // form's right edge instead.
    mKeypad->setGeometry(std::min(692, kClientWidth - TKeypadFrame::kWidth), 545,
                         TKeypadFrame::kWidth, TKeypadFrame::kHeight);

    mKeyPreview = new TKeyPreview(this);

    mStatusTimer = new NShell::TFormTimer(this, kRefreshMs);
    connect(mStatusTimer, &QTimer::timeout, this, [this] { StatusTimerTimer(false); });

    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TBlankForm::UseScreenPanelWidths() {
    const int widths[kBasePanels] = {100, 560, 50, 50, 50};
    const QList<QLabel*> panels =
        mStatusBar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < kBasePanels && i < panels.size(); ++i) {
        panels[i]->setFixedWidth(widths[i]);
    }
}

QLabel* TBlankForm::MakeFeedRateLabel(const QRect& place, bool wrap, int pixelSize, bool tahoma) {
    auto* label = new QLabel(this);
    label->setObjectName("FeedRateLabel");
    label->setGeometry(place);
    label->setWordWrap(wrap);
    label->setStyleSheet("color: red;");
    if (pixelSize > 0) {
        QFont font = tahoma ? QFont("Tahoma") : label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

TBlankForm::~TBlankForm() {
    if (mFilterInstalled) {
        qApp->removeEventFilter(mKeyPreview);
    }
}

void TBlankForm::HandleKey(uint16_t) {}

void TBlankForm::StatusTimerTimer(bool toolScreen) {
    const int offset = toolScreen ? kToolScreenOffset : 0;
    const NShell::TMachineLinkView* machine = NShell::TMachineLinkView::Program();
    const bool link = machine != nullptr && machine->HasLink();
    mFeedRate = link ? machine->GetFeedRate() : 100;
    mStatusBar->SetPanelText(offset + 2, QString("%1%").arg(mFeedRate));
    mStatusBar->SetPanelText(offset + 3, QString());
    // The link's state: "CAM" while the PLC answers, "LOST" once it does not.
    const bool lost = link && machine->IsLinkLost();
    mStatusBar->SetPanelText(offset + 4, link ? QString(lost ? "LOST" : "CAM") : QString());
    mStatusTimer->SetClockInterval(kRefreshMs);
}

void TBlankForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!mHighlightPosted) {
        mHighlightPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                mHighlightPosted = false;
                if (CTextItem* item = HighlightedItem()) {
                    item->Highlight();
                }
            },
            Qt::QueuedConnection);
    }
}

void TBlankForm::ShowVersion() {
    if (mSettings != nullptr) {
        mStatusBar->SetPanelText(0, QString::fromUtf8(mSettings->MachineSoftwareVersion));
    }
}

bool TBlankForm::event(QEvent* event) {
    if (event->type() == TKeyCodeEvent::EventType()) {
        HandleKey(static_cast<TKeyCodeEvent*>(event)->GetCode());
        return true;
    }
    if (event->type() == QEvent::WindowActivate) {
        ShowVersion();
    }
    if (event->type() == QEvent::WindowStateChange && mMinimisesProgram && isMinimized()) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !window->isMinimized()) {
                window->showMinimized();
            }
        }
    }
    return QWidget::event(event);
}

bool TBlankForm::eventFilter(QObject* watched, QEvent* event) {
    return PreviewKey(watched, event);
}

// Key preview: while this form is the active window, every key press meant for it or one of
// its controls goes to the keypad's key handling instead.
// The screen sees its own keys first, also those meant for a box it shows over itself.
bool TBlankForm::PreviewKey(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        return false;
    }
    auto& key = *static_cast<QKeyEvent*>(event);
    const QWidget* window = widget->window();
    if ((window == this || window->parentWidget() == this) && FormKeyPress(window, key)) {
        return true;
    }
    if (!isActiveWindow() || window != this) {
        return false;
    }
    // Alt+F4 is the window's Close as its system menu offers it: where no window manager
    // takes the key (a kiosk session draws no title bar), the screen closes itself, through the
    // shutdown question as any close.
    if (key.key() == Qt::Key_F4 && (key.modifiers() & Qt::AltModifier) != 0) {
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
        return true;
    }
    mKeypad->TakeKeyPress(key);
    return true;
}

bool TBlankForm::FormKeyPress(const QWidget*, QKeyEvent&) {
    return false;
}

void TBlankForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Above the screen's own controls, made after it: a touch on a key reaches the key.
    mKeypad->raise();
    if (!mFilterInstalled) {
        qApp->installEventFilter(mKeyPreview);
        mFilterInstalled = true;
    }
    // The first refresh follows at once; the refresh sets the second's interval.
    mStatusTimer->start(1);
}

void TBlankForm::hideEvent(QHideEvent* event) {
    mStatusTimer->stop();
    if (mFilterInstalled) {
        qApp->removeEventFilter(mKeyPreview);
        mFilterInstalled = false;
    }
    QWidget::hideEvent(event);
}

void TBlankForm::closeEvent(QCloseEvent* event) {
    if (AskClose(this) == TShutdownAnswer::Cancel) {
        event->ignore();
        return;
    }
    event->accept();
    Terminate();
}
