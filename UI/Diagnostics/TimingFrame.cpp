/*
 * Builds a gauge from child widgets at fixed pixel positions and fills it from a timing record.
 * The constructor creates the caption, slider and panels; ShowRecord writes the numbers, range and
 * colour and then shows the four record widgets, which HideRecord hides together. Whether a record
 * is on display is not stored but read back from the hidden flag of the Timing panel.
 */
#include "UI/Diagnostics/TimingFrame.h"

#include <QLabel>
#include <QSlider>
#include <algorithm>

#include "UI/Items/Textitemunit.h"
#include "src/machine/NTimeOutData.h"

namespace {

constexpr int kTickFrequency = 100;
// The caption beside the slider, which runs to kTrackBarRight. A caption that does not fit even in
// the smaller font takes a few pixels from the slider, up to kLabelWidthMost.
constexpr int kLabelLeft = 3;
constexpr int kLabelWidth = 48;
constexpr int kLabelWidthMost = 54;
constexpr int kTrackBarRight = 210;

// The callers' left edges 31, 99 and 167 leave 4 pixels between panels 64 wide; the last ends at
// 231, inside kWidth, and 27 + 21 reaches exactly kHeight.
QLabel* NewPanel(QWidget* parent, const char* name, int left, const char* caption) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(left, 27, 64, 21);
    panel->setAlignment(Qt::AlignCenter);
    panel->setText(QString::fromLatin1(caption));
    return panel;
}

}  // namespace

TTimingFrame::TTimingFrame(QWidget* parent, const QString& name, const QString& caption)
    : QFrame(parent) {
    setObjectName(name);
    resize(kWidth, kHeight);
    mLabel = new QLabel(this);
    mLabel->setObjectName("Label");
    mLabel->setText(caption);
    // Only the slider's groove and handle above the panels: its ticks would run under them.
    mTrackBar = new QSlider(Qt::Horizontal, this);
    mTrackBar->setObjectName("TrackBar");
    PlaceLabel(kLabelWidth);
    mTrackBar->setEnabled(false);
    mTrackBar->setTickInterval(kTickFrequency);
    mTrackBar->setTickPosition(QSlider::TicksBelow);
    mTrackBar->setFocusPolicy(Qt::NoFocus);
    mMinPanel = NewPanel(this, "MinPanel", 31, "Min");
    mTimingPanel = NewPanel(this, "TimingPanel", 99, "Timing");
    mMaxPanel = NewPanel(this, "MaxPanel", 167, "Max");
}

// The slider's right end stays at 210 whatever the caption takes: width 48 gives a slider of 159
// pixels from 51, width 54 one of 153 from 57.
void TTimingFrame::PlaceLabel(int width) {
    mLabel->setGeometry(kLabelLeft, 2, width, 22);
    mTrackBar->setGeometry(kLabelLeft + width, 0, kTrackBarRight - (kLabelLeft + width), 26);
}

void TTimingFrame::FitCaption() {
    // Back to the normal width first, so a caption widened for an earlier language does not keep
    // the slider short.
    PlaceLabel(kLabelWidth);
    NControls::FitCaption(mLabel);
    const int need = NControls::TextWidth(mLabel->font(), mLabel->text());
    if (need > kLabelWidth) {
        // A need of 51 gives a label of 51, a need of 60 stops at 54.
        PlaceLabel(std::min(need, kLabelWidthMost));
        NControls::FitCaption(mLabel);
    }
}

bool TTimingFrame::IsInside(const NTimeOutData& record) {
    return record.GetMeasured() >= record.GetMinimum() &&
           record.GetMeasured() <= record.GetMaximum();
}

void TTimingFrame::ShowRecord(const NTimeOutData& record) {
    // The range goes in before the value because QSlider clamps a value to its current range. A
    // time outside the window leaves the handle at the nearer end, while the Timing panel still
    // prints the real number.
    mTrackBar->setMinimum(record.GetMinimum());
    mTrackBar->setMaximum(record.GetMaximum());
    mTrackBar->setValue(record.GetMeasured());
    mTrackBar->setTickInterval(kTickFrequency);
    mMinPanel->setText(QString::number(record.GetMinimum()));
    mMaxPanel->setText(QString::number(record.GetMaximum()));
    mTimingPanel->setText(QString::number(record.GetMeasured()));
    QPalette palette = mTimingPanel->palette();
    palette.setColor(QPalette::WindowText, IsInside(record) ? Qt::darkGreen : Qt::red);
    mTimingPanel->setPalette(palette);
    for (QWidget* part : {static_cast<QWidget*>(mTrackBar), static_cast<QWidget*>(mMinPanel),
                          static_cast<QWidget*>(mTimingPanel), static_cast<QWidget*>(mMaxPanel)}) {
        part->show();
    }
}

void TTimingFrame::HideRecord() {
    for (QWidget* part : {static_cast<QWidget*>(mTrackBar), static_cast<QWidget*>(mMinPanel),
                          static_cast<QWidget*>(mTimingPanel), static_cast<QWidget*>(mMaxPanel)}) {
        part->hide();
    }
}

bool TTimingFrame::IsShowingRecord() const {
    // isHidden, unlike isVisible, does not depend on the parents, so the answer holds while the
    // page itself is not on screen.
    return !mTimingPanel->isHidden();
}
