#include "UI/Items/StatusBar.h"

#include <QLabel>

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
        mPanels[static_cast<size_t>(index)]->setText(text);
    }
}

QString TStatusBar::GetPanelText(int index) const {
    return index >= 0 && index < GetPanelCount() ? mPanels[static_cast<size_t>(index)]->text()
                                                 : QString();
}
