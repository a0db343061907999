#include "server/forms/VdlButton.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "server/forms/VdlCommon.h"

namespace Corvan {

namespace {

QColor DefColorValue(TVdlButton::TDefColor value, const QColor& face) {
    switch (value) {
        case TVdlButton::TDefColor::dcLightGray:
            return QColor(0xD8, 0xD8, 0xD8);
        case TVdlButton::TDefColor::dcLightYellow:
        case TVdlButton::TDefColor::dcBeige:
            return ClInfoBk();
        case TVdlButton::TDefColor::dcNone:
            break;
    }
    return face;
}

void Frame(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

TVdlButton::TVdlButton(QWidget* parent) : QPushButton(parent), fColor(ClBtnFace()) {
    fFocusColorValue = fColor;
    resize(120, 30);
    connect(this, &QAbstractButton::clicked, this,
            [this] { GuardHandler("button click", [this] { Click(); }); });
}

void TVdlButton::Click() {
    if (fGroupIndex != 0) {
        SetDown(true);
    } else if (fRastend) {
        SetDown(!fDown);
    }
    if (const TNotifyEvent handler = GetOnClick())
        handler(this);
    if (fDeFocusAfterClick && hasFocus()) {
        if (QWidget* form = window())
            form->setFocus(Qt::OtherFocusReason);
    }
}

void TVdlButton::SetOnClick(TNotifyEvent handler) {
    fOnClick = std::move(handler);
}

TVdlButton::TNotifyEvent TVdlButton::GetOnClick() const {
    return fOnClick;
}

void TVdlButton::SetColor(const QColor& color) {
    if (color == fColor)
        return;
    fColor = color;
    update();
}

void TVdlButton::SetFocusedColor(TDefColor value) {
    fFocusedColor = value;
    fFocusColorValue = DefColorValue(value, fColor);
    update();
}

void TVdlButton::SetDown(bool value) {
    if (value == fDown)
        return;
    fDown = value;
    if (fGroupIndex != 0 && value)
        ReleaseGroupPartners();
    update();
}

void TVdlButton::ReleaseGroupPartners() {
    QWidget* parent = parentWidget();
    if (parent == nullptr)
        return;
    for (QObject* child : parent->children()) {
        auto* other = dynamic_cast<TVdlButton*>(child);
        if (other != nullptr && other != this && other->fGroupIndex == fGroupIndex &&
            other->fDown) {
            other->fDown = false;
            other->update();
        }
    }
}

void TVdlButton::SetDownColor(const QColor& color) {
    if (color != fDownColor) {
        fDownColor = color;
        update();
    }
}

void TVdlButton::SetUseFocusColorIfDownAndFocused(bool value) {
    if (value != fUseFocusColorIfDownAndFocused) {
        fUseFocusColorIfDownAndFocused = value;
        update();
    }
}

void TVdlButton::SetRastend(bool value) {
    if (value == fRastend)
        return;
    fRastend = value;
    fGroupIndex = 0;
    update();
}

void TVdlButton::SetGroupIndex(int value) {
    fGroupIndex = value < 0 ? -value : value;
    if (fGroupIndex != 0)
        fRastend = false;
    update();
}

void TVdlButton::SetDrawFocusRect(bool value) {
    if (value != fDrawFocusRect) {
        fDrawFocusRect = value;
        update();
    }
}

void TVdlButton::SetDrawFocusFrame(bool value) {
    if (value != fDrawFocusFrame) {
        fDrawFocusFrame = value;
        update();
    }
}

void TVdlButton::SetFocusedOnClick(bool value) {
    fFocusedOnClick = value;
    // Without click focus a press never moves the focus to the button.
    setFocusPolicy(value ? Qt::StrongFocus : Qt::TabFocus);
}

void TVdlButton::SetDisabledColor(TDisabledColor value) {
    fDisabledColor = value;
    update();
}

void TVdlButton::SetAlignment(Qt::Alignment value) {
    if (value != fAlignment) {
        fAlignment = value;
        update();
    }
}

void TVdlButton::SetGlyph(const QPixmap& glyph) {
    fGlyph = glyph;
    if (glyph.height() > 0 && glyph.width() % glyph.height() == 0)
        fGlyphNum = std::clamp(glyph.width() / glyph.height(), 1, 2);
    RebuildGlyphs();
    update();
}

void TVdlButton::SetGlyphNum(int value) {
    value = std::clamp(value, 1, 2);
    if (value == fGlyphNum)
        return;
    fGlyphNum = value;
    RebuildGlyphs();
    update();
}

void TVdlButton::SetGlyphAlignment(TGlyphAlign value) {
    if (value != fGlyphAlignment) {
        fGlyphAlignment = value;
        update();
    }
}

void TVdlButton::SetGlyphVisible(bool value) {
    fGlyphVisible = value;
    update();
}

void TVdlButton::SetSpacing(int value) {
    value = std::max(0, value);
    if (value != fSpacing) {
        fSpacing = value;
        update();
    }
}

void TVdlButton::SetMargin(int value) {
    value = std::max(0, value);
    if (value != fMargin) {
        fMargin = value;
        update();
    }
}

void TVdlButton::SetOnDrawButton(TDrawButtonEvent handler) {
    fOnDrawButton = std::move(handler);
    update();
}

void TVdlButton::SetButtonStyle(bool isDefault) {
    fIsDefault = isDefault;
    update();
}

void TVdlButton::RebuildGlyphs() {
    fEnabledGlyph = QPixmap();
    fDisabledGlyph = QPixmap();
    if (fGlyph.isNull())
        return;
    if (fGlyphNum == 2) {
        const int half = fGlyph.width() / 2;
        fEnabledGlyph = fGlyph.copy(0, 0, half, fGlyph.height());
        fDisabledGlyph = fGlyph.copy(half, 0, fGlyph.width() - half, fGlyph.height());
        return;
    }
    fEnabledGlyph = fGlyph;
    // The disabled image: the glyph's shape embossed on the face colour.
    const QBitmap mask = fGlyph.hasAlphaChannel() ? fGlyph.mask() : fGlyph.createHeuristicMask();
    QPixmap disabled(fGlyph.size() + QSize(1, 1));
    disabled.fill(Qt::transparent);
    QPainter p(&disabled);
    p.setPen(ClBtnHighlight());
    p.setBackgroundMode(Qt::TransparentMode);
    p.drawPixmap(1, 1, mask);
    p.setPen(ClBtnShadow());
    p.drawPixmap(0, 0, mask);
    p.end();
    fDisabledGlyph = disabled;
}

QColor TVdlButton::FaceColor(bool pressed, bool focused) const {
    const bool active = pressed || focused;
    if (fDown)
        return active && fUseFocusColorIfDownAndFocused ? fFocusColorValue : fDownColor;
    return active && fFocusedColor != TDefColor::dcNone ? fFocusColorValue : fColor;
}

void TVdlButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const bool pressed = isDown();
    const bool focused = hasFocus();
    if (fOnDrawButton) {
        fOnDrawButton(this, p, fIsDefault, pressed, focused, r);
        return;
    }
    p.fillRect(r, FaceColor(pressed, focused));

    QString caption = text();
    caption.replace('~', '\n');
    const bool glyph = fGlyphVisible && !fEnabledGlyph.isNull();
    const int glyphSpace = glyph ? fEnabledGlyph.width() + fSpacing + fMargin : 0;
    QRect textArea = r.adjusted(8, 0, -8, 0);
    if (glyph && fGlyphAlignment == TGlyphAlign::gaLeft)
        textArea.setLeft(textArea.left() + glyphSpace);
    if (glyph && fGlyphAlignment == TGlyphAlign::gaRight)
        textArea.setRight(textArea.right() - glyphSpace);
    const int shift = pressed || fDown ? 1 : 0;
    textArea.translate(shift, shift);
    const int flags = static_cast<int>(fAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter |
                      Qt::TextWordWrap | Qt::TextShowMnemonic;
    const bool drawEnabled = isEnabled() || fDisabledColor == TDisabledColor::dcBlack;
    if (glyph) {
        const QPixmap& image = drawEnabled ? fEnabledGlyph : fDisabledGlyph;
        const int y = (r.height() - image.height()) / 2 + shift;
        const int x = fGlyphAlignment == TGlyphAlign::gaLeft
                          ? fMargin + shift
                          : r.width() - fMargin - image.width() + shift;
        p.drawPixmap(x, y, image);
    }
    if (drawEnabled) {
        p.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
        p.drawText(textArea, flags, caption);
    } else {
        p.setPen(ClBtnHighlight());
        p.drawText(textArea.translated(1, 1), flags, caption);
        p.setPen(ClBtnShadow());
        p.drawText(textArea, flags, caption);
    }

    const QRect outer = r.adjusted(0, 0, -1, -1);
    if (fDown) {
        Frame(p, outer, ClWindowFrame(), ClBtnHighlight());
        Frame(p, outer.adjusted(1, 1, -1, -1), ClBtnShadow(), ClBtnFace());
    } else if (pressed) {
        p.setPen(ClBtnShadow());
        p.drawRect(outer.adjusted(1, 1, -1, -1));
        p.setPen(ClBtnFace());
        p.drawRect(outer.adjusted(2, 2, -2, -2));
    } else {
        const QRect frame = fIsDefault && fDrawFocusFrame ? outer.adjusted(1, 1, -1, -1) : outer;
        Frame(p, frame, ClBtnFace(), ClWindowFrame());
        Frame(p, frame.adjusted(1, 1, -1, -1), ClBtnHighlight(), ClBtnShadow());
    }
    if (!fRastend && !fDown && fDrawFocusRect && focused) {
        QPen dotted(palette().color(QPalette::WindowText));
        dotted.setStyle(Qt::DotLine);
        p.setPen(dotted);
        p.drawRect(r.adjusted(3, 3, -5, -5));
    }
    if (fIsDefault && !fRastend && fDrawFocusFrame) {
        p.setPen(ClWindowFrame());
        p.drawRect(outer);
    }
}

void TVdlButton::mousePressEvent(QMouseEvent* event) {
    if (!fFocusedOnClick && event->button() == Qt::LeftButton) {
        event->accept();
        GuardHandler("button press", [this] { Click(); });
        return;
    }
    QPushButton::mousePressEvent(event);
}

void TVdlButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!fFocusedOnClick && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    // A double-click counts as a second press.
    QPushButton::mousePressEvent(event);
}

void TVdlButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        update();
    QPushButton::changeEvent(event);
}

}  // namespace Corvan
