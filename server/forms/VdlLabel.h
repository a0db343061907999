#pragma once
// Two small controls of the touch library. TVdlLabel is a label that can shorten its caption with
// "..." to fit, fill the rest of its width with dots ("name ....... value"), show its caption as
// its hint and switch to a bold font; its ValueType tells labels showing values from labels with
// fixed texts. TVdlStringEdit is a one-line text field with the library's focus colours, lock
// (Ctrl+L) and Enter-moves-on behaviour.

#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "server/forms/VdlCommon.h"
#include "server/forms/VdlEdit.h"

namespace Corvan {

class TVdlLabel : public QLabel {
public:
    explicit TVdlLabel(QWidget* parent = nullptr);

    QString Caption() const { return fCaption; }
    void SetCaption(const QString& caption);
    TValueType ValueType() const { return fValueType; }
    void SetValueType(TValueType value) { fValueType = value; }
    bool AdjustCaption() const { return fAdjustCaption; }
    void SetAdjustCaption(bool value);
    bool ShowCaptionAsHint() const { return fShowCaptionAsHint; }
    void SetShowCaptionAsHint(bool value);
    bool Dots() const { return fDots; }
    void SetDots(bool value);
    bool SmallDots() const { return fSmallDots; }
    void SetSmallDots(bool value);
    bool BoldCaption() const { return fBoldCaption; }
    void SetBoldCaption(bool value);

    // The caption as it is painted now (shortened or dotted).
    QString ShownCaption();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString fCaption;
    TValueType fValueType = TValueType::vtNone;
    bool fAdjustCaption = false;
    bool fShowCaptionAsHint = false;
    bool fDots = false;
    bool fSmallDots = false;
    bool fBoldCaption = false;
};

class TVdlStringEdit : public QLineEdit {
public:
    using TNotifyEvent = std::function<void(QObject*)>;

    explicit TVdlStringEdit(QWidget* parent = nullptr);

    TFocusedColorType FocusedColor() const { return fFocusedColor; }
    void SetFocusedColor(TFocusedColorType value);
    bool GotoNextCtrl() const { return fGotoNextCtrl; }
    void SetGotoNextCtrl(bool value) { fGotoNextCtrl = value; }
    bool IsLocked() const { return fIsLocked; }
    void SetIsLocked(bool value);
    QColor LockedColor() const { return fLockedColor; }
    void SetLockedColor(const QColor& color) { fLockedColor = color; }
    bool DisableUnlock() const { return fDisableUnlock; }
    void SetDisableUnlock(bool value) { fDisableUnlock = value; }
    QColor FieldColor() const;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void SetFieldColor(const QColor& color);

    TFocusedColorType fFocusedColor = TFocusedColorType::fcNone;
    bool fGotoNextCtrl = true;
    bool fIsLocked = false;
    bool fDisableUnlock = false;
    QColor fLockedColor = ClLockedSilver();
    QColor fReturnColor;
};

}  // namespace Corvan
