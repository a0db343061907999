/*
 * Draws a frame with an optional caption on it; the caption setters store their value and call
 * update(), and paintEvent later reads the stored caption and alignment.
 */
#include "server/forms/VdlPanel.h"

#include <QPainter>

namespace Corvan {

TVdlPanel::TVdlPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
}

void TVdlPanel::SetCaption(const QString& caption) {
    if (caption == fCaption)
        return;
    fCaption = caption;
    update();
}

void TVdlPanel::SetCaptionAlignment(Qt::Alignment alignment) {
    fAlignment = alignment;
    update();
}

QColor TVdlPanel::Color() const {
    return palette().color(backgroundRole());
}

void TVdlPanel::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(backgroundRole(), color);
    setPalette(p);
}

void TVdlPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (fCaption.isEmpty())
        return;
    QPainter p(this);
    // Drawn after the base class has painted, so the caption lies over the frame, with 2 pixels
    // kept free left and right.
    p.drawText(contentsRect().adjusted(2, 0, -2, 0), static_cast<int>(fAlignment), fCaption);
}

}  // namespace Corvan
