#include "UI/Shell/Busyboxform.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "UI/Items/CaptionItems.h"
#include "UI/Items/Languageunit.h"
#include "UI/Shell/FormTimer.h"

TBusyBoxScreen::TBusyBoxScreen(CLanguage* language, QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
      mLanguage(language) {
    setWindowTitle("MachineOP");
    setFixedSize(500, 100);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 255));
    setPalette(palette);

    mMachineBusy = new QLabel("Machine Is Busy:", this);
    QFont busyFont = mMachineBusy->font();
    busyFont.setPixelSize(24);
    mMachineBusy->setFont(busyFont);
    mMachineBusy->setStyleSheet("color: navy;");
    mMachineBusy->setGeometry(16, 10, 468, 32);

    mPleaseWait = new QLabel("!!! Please Wait !!!", this);
    QFont waitFont = mPleaseWait->font();
    waitFont.setPixelSize(19);
    mPleaseWait->setFont(waitFont);
    mPleaseWait->setStyleSheet("color: black;");
    mPleaseWait->setAlignment(Qt::AlignCenter);
    mPleaseWait->setGeometry(16, 50, 340, 32);

    mAbortButton = new QPushButton("Abort", this);
    mAbortButton->setGeometry(380, 48, 100, 36);
    connect(mAbortButton, &QPushButton::clicked, this, [this] { done(kAbort); });

    mBlink = new NShell::TFormTimer(this, kBlinkMs);
    connect(mBlink, &QTimer::timeout, this, [this] { BlinkTick(); });
    mAbortButtonTimer = new NShell::TFormTimer(this, kAbortReturnsMs);
    connect(mAbortButtonTimer, &QTimer::timeout, this, [this] {
        mAbortButton->setVisible(true);
        mAbortHidden = false;
        mAbortButtonTimer->stop();
    });

    mItems.push_back(new CLabelItem("LBL_PLEASE_WAIT", mPleaseWait));
    mItems.push_back(new CLabelItem("LBL_MACHINE_BUSY", mMachineBusy));
    // The items look their texts up under the form's own section.
    for (CTextItem* item : mItems) {
        item->SetSection(kSection);
    }
    SetAlpha(kTranslucentAlpha);
}

TBusyBoxScreen::~TBusyBoxScreen() {
    CLanguage::DeleteItems(mItems);
}

void TBusyBoxScreen::HideAbort() {
    mAbortHidden = true;
    mAbortButton->setVisible(false);
}

void TBusyBoxScreen::RegisterTexts() {
    if (mLanguage != nullptr) {
        mLanguage->ExportForm(kSection, mItems);
    }
}

void TBusyBoxScreen::ShowWithoutLoop() {
    mProgramEnding = true;
    HideAbort();
    show();
    SetAlpha(kTranslucentAlpha);
    repaint();
}

void TBusyBoxScreen::showEvent(QShowEvent* event) {
    if (mLanguage != nullptr) {
        mLanguage->TranslateItems(kSection, mItems);
    }
    if (mAbortHidden) {
        mAbortButtonTimer->Start();
    }
    QDialog::showEvent(event);
}

bool TBusyBoxScreen::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        Activated();
    } else if (event->type() == QEvent::WindowDeactivate) {
        mBlink->stop();
    }
    return QDialog::event(event);
}

void TBusyBoxScreen::Activated() {
    mPleaseWait->setVisible(true);
    mBlink->Start();
    SetAlpha(255);
    mBlinkCount = 0;
}

// The box stays opaque for its first four ticks, then turns translucent.
void TBusyBoxScreen::BlinkTick() {
    mPleaseWait->setVisible(!mPleaseWait->isVisible());
    if (mBlinkCount > 3) {
        SetAlpha(kTranslucentAlpha);
    }
    ++mBlinkCount;
}

void TBusyBoxScreen::SetAlpha(int alpha) {
    mAlpha = alpha;
    setWindowOpacity(alpha / 255.0);
}

void TBusyBoxScreen::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    QPen pen(Qt::black);
    pen.setWidth(5);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
}

void TBusyBoxScreen::reject() {
    // A plain close would tell the box's user that the machine's operation had ended.
    if (mAbortButton->isVisible() && mAbortButton->isEnabled()) {
        done(kAbort);
    }
}

// Every close, by the users or by Abort, leaves Abort visible for the next user.
void TBusyBoxScreen::done(int result) {
    mBlink->stop();
    mAbortButton->setVisible(true);
    mAbortHidden = false;
    mAbortButtonTimer->stop();
    QDialog::done(result);
}
