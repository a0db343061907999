/*
 * Builds a row of sunken text labels and keeps them in panel order; the methods taking an index
 * ignore one out of range. Text set on the hint panel is fitted at once if that panel's width is
 * bounded. Narrowing a panel is a separate step that relies on the geometry the layout has given
 * the labels.
 */
#include "UI/Items/StatusBar.h"

#include <QLabel>
#include <QLayout>
#include <algorithm>

#include "UI/Items/Textitemunit.h"

TStatusBar::TStatusBar(int panels, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < panels; ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Only the last panel stretches, taking the width the others leave.
        addWidget(label, i == panels - 1 ? 1 : 0);
        mPanels.push_back(label);
    }
}

void TStatusBar::SetPanelText(int index, const QString& text) {
    if (index >= 0 && index < GetPanelCount()) {
        QLabel* panel = mPanels[static_cast<size_t>(index)];
        panel->setText(text);
        // A translated hint longer than a panel of bounded width takes a smaller font rather than
        // lose its end; an unbounded panel grows to its text.
        if (index == kHintPanel && panel->maximumWidth() < QWIDGETSIZE_MAX) {
            NControls::FitCaption(panel);
        }
    }
}

void TStatusBar::FitPanelToRest(int index) {
    if (index < 0 || index >= GetPanelCount() || GetPanelCount() < 2) {
        return;
    }
    // Pending layout changes are applied first, or the positions and widths read below could be
    // stale.
    if (QLayout* bar = layout()) {
        bar->activate();
    }
    QLabel* fitted = mPanels[static_cast<size_t>(index)];
    const int spacing = mPanels[1]->x() - (mPanels[0]->x() + mPanels[0]->width());
    int others = 0;
    int shown = 0;
    for (const QLabel* panel : mPanels) {
        if (panel->isHidden()) {
            continue;
        }
        ++shown;
        if (panel != fitted) {
            // The last panel stretches: it needs no more than its text.
            others += panel == mPanels.back() ? panel->minimumSizeHint().width() : panel->width();
        }
    }
    // With a bar 800 wide, the first panel at x 2, three shown panels, gaps of 6 and 150 for the
    // others, 800 - 4 - 12 - 150 leaves 634; a panel of 700 is narrowed to that.
    const int room = width() - 2 * mPanels[0]->x() - (shown - 1) * std::max(0, spacing) - others;
    if (room < fitted->width()) {
        fitted->setFixedWidth(std::max(0, room));
        if (QLayout* bar = layout()) {
            bar->activate();
        }
    }
}

QString TStatusBar::GetPanelText(int index) const {
    return index >= 0 && index < GetPanelCount() ? mPanels[static_cast<size_t>(index)]->text()
                                                 : QString();
}
