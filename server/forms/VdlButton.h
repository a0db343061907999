#pragma once
// TVdlButton: the touch library's owner-drawn push button. Its own face colours for the normal,
// focused and pressed-down states; a latching mode ("Rastend") in which each click toggles
// `Down`; radio groups of buttons of one parent through `GroupIndex`; an optional glyph (one
// image, or two side by side for enabled and disabled); multi-line captions ("~" breaks a line);
// and a mode that clicks on the press without taking the focus.

#include <QPixmap>
#include <QPushButton>
#include <functional>

namespace Corvan {

class TVdlButton : public QPushButton {
public:
    enum class TDefColor { dcNone, dcLightGray, dcLightYellow, dcBeige };
    enum class TDisabledColor { dcDefault, dcBlack };
    enum class TGlyphAlign { gaLeft, gaRight };
    using TNotifyEvent = std::function<void(QObject* sender)>;
    // (sender, painter, default frame, pressed, focused, rectangle): replaces the drawing.
    using TDrawButtonEvent =
        std::function<void(TVdlButton*, QPainter&, bool, bool, bool, const QRect&)>;

    explicit TVdlButton(QWidget* parent = nullptr);

    // A group button goes down, a latching one toggles; then OnClick; then, with
    // DeFocusAfterClick, the focus leaves the button.
    virtual void Click();
    virtual void SetOnClick(TNotifyEvent handler);
    virtual TNotifyEvent GetOnClick() const;

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

    QColor Color() const { return fColor; }
    void SetColor(const QColor& color);
    TDefColor FocusedColor() const { return fFocusedColor; }
    void SetFocusedColor(TDefColor value);
    bool Down() const { return fDown; }
    void SetDown(bool value);
    QColor DownColor() const { return fDownColor; }
    void SetDownColor(const QColor& color);
    bool UseFocusColorIfDownAndFocused() const { return fUseFocusColorIfDownAndFocused; }
    void SetUseFocusColorIfDownAndFocused(bool value);
    bool Rastend() const { return fRastend; }
    void SetRastend(bool value);
    int GroupIndex() const { return fGroupIndex; }
    void SetGroupIndex(int value);
    bool DrawFocusRect() const { return fDrawFocusRect; }
    void SetDrawFocusRect(bool value);
    bool DrawFocusFrame() const { return fDrawFocusFrame; }
    void SetDrawFocusFrame(bool value);
    bool FocusedOnClick() const { return fFocusedOnClick; }
    void SetFocusedOnClick(bool value);
    bool DeFocusAfterClick() const { return fDeFocusAfterClick; }
    void SetDeFocusAfterClick(bool value) { fDeFocusAfterClick = value; }
    TDisabledColor DisabledColor() const { return fDisabledColor; }
    void SetDisabledColor(TDisabledColor value);
    Qt::Alignment Alignment() const { return fAlignment; }
    void SetAlignment(Qt::Alignment value);
    const QPixmap& Glyph() const { return fGlyph; }
    void SetGlyph(const QPixmap& glyph);
    int GlyphNum() const { return fGlyphNum; }
    void SetGlyphNum(int value);
    TGlyphAlign GlyphAlignment() const { return fGlyphAlignment; }
    void SetGlyphAlignment(TGlyphAlign value);
    bool GlyphVisible() const { return fGlyphVisible; }
    void SetGlyphVisible(bool value);
    int Spacing() const { return fSpacing; }
    void SetSpacing(int value);
    int Margin() const { return fMargin; }
    void SetMargin(int value);
    void SetOnDrawButton(TDrawButtonEvent handler);
    // Marks the button as the form's default button (drawn with a frame).
    virtual void SetButtonStyle(bool isDefault);

    // The face colour drawn for the given pressed and focused states.
    QColor FaceColor(bool pressed, bool focused) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Set by the soft-key button: the click came from a function key.
    bool fFunctionKey = false;

private:
    void RebuildGlyphs();
    void ReleaseGroupPartners();

    QColor fColor;
    TDefColor fFocusedColor = TDefColor::dcNone;
    QColor fFocusColorValue;
    bool fDown = false;
    QColor fDownColor{0xE2, 0xE2, 0xE2};
    bool fUseFocusColorIfDownAndFocused = true;
    bool fRastend = false;
    int fGroupIndex = 0;
    bool fDrawFocusRect = true;
    bool fDrawFocusFrame = true;
    bool fFocusedOnClick = true;
    bool fDeFocusAfterClick = false;
    TDisabledColor fDisabledColor = TDisabledColor::dcDefault;
    Qt::Alignment fAlignment = Qt::AlignHCenter;
    QPixmap fGlyph;
    int fGlyphNum = 1;
    TGlyphAlign fGlyphAlignment = TGlyphAlign::gaLeft;
    bool fGlyphVisible = true;
    int fSpacing = 4;
    int fMargin = 8;
    bool fIsDefault = false;
    QPixmap fEnabledGlyph;
    QPixmap fDisabledGlyph;
    TNotifyEvent fOnClick;
    TDrawButtonEvent fOnDrawButton;
};

}  // namespace Corvan
