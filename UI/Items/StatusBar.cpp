#include "UI/Items/StatusBar.h"

#include <QLabel>

#include "UI/Items/Textitemunit.h"

TStatusBar::TStatusBar(int panels, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    for (int i = 0; i < panels; ++i) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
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

QString TStatusBar::GetPanelText(int index) const {
    return index >= 0 && index < GetPanelCount() ? mPanels[static_cast<size_t>(index)]->text()
                                                 : QString();
}
