#pragma once
// What the setup screen's parts make their controls with: the English captions and the buttons,
// none of which takes the key focus (the keys go to the rows through the status bar).

#include <QPushButton>
#include <QRect>
#include <QString>

namespace NSetupControls {

inline QString Caption(const char* text) {
    return QString::fromUtf8(text);
}

inline QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption,
                               const QRect& at) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(at);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace NSetupControls
