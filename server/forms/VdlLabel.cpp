#include "server/forms/VdlLabel.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace Corvan {

// ---------------------------------------------------------------- TVdlLabel

TVdlLabel::TVdlLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void TVdlLabel::SetCaption(const QString& caption) {
    fCaption = caption;
    setText(caption);
    update();
}

void TVdlLabel::SetAdjustCaption(bool value) {
    if (value == fAdjustCaption)
        return;
    if (value)
        fDots = false;
    fAdjustCaption = value;
    update();
}

void TVdlLabel::SetShowCaptionAsHint(bool value) {
    if (value)
        SetVdlShowHint(this, true);
    fShowCaptionAsHint = value;
    update();
}

void TVdlLabel::SetDots(bool value) {
    if (value == fDots)
        return;
    if (value) {
        SetVdlShowHint(this, false);
        fShowCaptionAsHint = false;
        fAdjustCaption = false;
    }
    fDots = value;
    update();
}

void TVdlLabel::SetSmallDots(bool value) {
    if (value != fSmallDots) {
        fSmallDots = value;
        update();
    }
}

void TVdlLabel::SetBoldCaption(bool value) {
    if (value == fBoldCaption)
        return;
    fBoldCaption = value;
    QFont f = font();
    f.setBold(value);
    setFont(f);
    update();
}

QString TVdlLabel::ShownCaption() {
    QString caption = fCaption;
    if (fShowCaptionAsHint) {
        QString hint = caption;
        const qsizetype amp = hint.indexOf('&');
        if (amp >= 0)
            hint.remove(amp, 1);
        setToolTip(hint);
        SetVdlShowHint(this, true);
    }
    const QFontMetrics metrics(font());
    if (fAdjustCaption) {
        const int ellipsis = metrics.horizontalAdvance("...");
        if (width() < metrics.horizontalAdvance(caption) + ellipsis) {
            while (!caption.isEmpty() && metrics.horizontalAdvance(caption) + ellipsis >= width())
                caption.chop(1);
            caption += "...";
        }
    }
    if (fDots) {
        const QString dot = fSmallDots ? "." : " .";
        while (metrics.horizontalAdvance(caption) < width())
            caption += dot;
    }
    return caption;
}

void TVdlLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), static_cast<int>(alignment()), ShownCaption());
}

void TVdlLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    update();
}

// ---------------------------------------------------------------- TVdlStringEdit

TVdlStringEdit::TVdlStringEdit(QWidget* parent) : QLineEdit(parent) {
    fReturnColor = ClWindow();
}

QColor TVdlStringEdit::FieldColor() const {
    return palette().color(QPalette::Base);
}

void TVdlStringEdit::SetFieldColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

void TVdlStringEdit::SetFocusedColor(TFocusedColorType value) {
    if (value != fFocusedColor) {
        fFocusedColor = value;
        update();
    }
}

void TVdlStringEdit::SetIsLocked(bool value) {
    if (!value && fDisableUnlock)
        return;
    fIsLocked = value;
    SetFieldColor(ColorAfterLockChange(value, hasFocus(), FieldColor(), fLockedColor));
}

void TVdlStringEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (fGotoNextCtrl) {
            focusNextChild();
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_L && mods == Qt::ControlModifier) {
        SetIsLocked(!fIsLocked);
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete) {
        if (!fIsLocked && !isReadOnly())
            clear();
        event->accept();
        return;
    }
    if (fIsLocked) {
        const bool typing = !event->text().isEmpty() && !(mods & Qt::ControlModifier);
        const bool changing = key == Qt::Key_Backspace || (mods == Qt::ControlModifier &&
                                                           (key == Qt::Key_V || key == Qt::Key_X));
        if (typing || changing) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TVdlStringEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (fIsLocked) {
        SetFieldColor(fLockedColor);
    } else {
        fReturnColor = FieldColor();
        SetFieldColor(FocusColor(fFocusedColor, FieldColor()));
    }
    QTimer::singleShot(0, this, [this] { selectAll(); });
    if (OnEnter)
        OnEnter(this);
}

void TVdlStringEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    if (!fIsLocked)
        SetFieldColor(fReturnColor);
    if (OnExit)
        OnExit(this);
}

}  // namespace Corvan
