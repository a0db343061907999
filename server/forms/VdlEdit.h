#pragma once
// Touch entry fields for numbers. TVdlEdit is a right-aligned one-line field holding a value with
// a range, a display format, sign rules, an optional plano value (a lens without power, shown as
// a word), an optional unit factor between internal and shown units, and lock, empty and zero
// rules. TVdlPEdit is a panel that shows the value as its caption and makes a TVdlEdit inside
// itself only while the operator edits.
//
// Numbers are read and written with "." as the decimal separator; "," typed is taken as ".".
// The range message is a text of the language files filled by the checked formatter.

#include <QLineEdit>
#include <functional>

#include "server/forms/VdlCommon.h"
#include "server/forms/VdlPanel.h"

namespace Corvan {

enum class TNumericType { ntInteger, ntFloatFix, ntFloatVar, ntFloatExp, ntIntHex };
enum class TValueType { vtNone, vtLen, vtAngle };

// What a numeric field and its panel form share (the panel hands all of it to its edit).
struct TVdlNumberSettings {
    double MinValue = 0.0;
    double MaxValue = 0.0;
    double EntryValue = 0.0;
    int Decimals = 1;
    int Digits = 12;
    TNumericType NumericType = TNumericType::ntInteger;
    TValueType ValueType = TValueType::vtNone;
    int ErrorMsgID = 2;
    bool PlanoAllowed = false;
    bool EmptyAllowed = false;
    QString PlanoText = "PLAN";
    bool ClearIfZero = false;
    bool ZeroIfClear = false;
    bool SignumAllowed = true;
    bool ShowPosSign = false;
    double LeastDelta = 0.0001;
    QString BitmapName;
    TFocusedColorType FocusedColor = TFocusedColorType::fcLightYellow;
    int MaxLength = 0;
};

// A value in the text form of a numeric type (precision `digits`, `decimals` decimals; for
// ntFloatExp `decimals` is the least number of exponent digits).
QString FormatNumberText(double value, TNumericType type, int digits, int decimals);

class TRightEdit : public QLineEdit {
public:
    explicit TRightEdit(QWidget* parent = nullptr);
};

class TVdlEdit : public TRightEdit {
public:
    using TNotifyEvent = std::function<void(QObject*)>;
    static constexpr double kPlanoValue = 9999998.0;

    explicit TVdlEdit(QWidget* parent = nullptr);

    // Reading parses the text (the result is kept as the current value).
    double Value();
    void SetValue(double value);
    int32_t AsInteger();
    void SetAsInteger(int32_t value);
    int32_t AsLongint() { return AsInteger(); }
    uint8_t AsByte();
    uint16_t AsWord();
    double AsDouble();
    void SetAsDouble(double value) { SetValue(value); }
    float AsSingle();
    double AsReal();
    QString AsString() const { return text(); }
    void SetAsString(const QString& text);
    // Whether the value, rounded, lies in the range of AsInteger (±2147483647).
    bool FitsInteger();

    const TVdlNumberSettings& Settings() const { return fS; }
    void SetSettings(const TVdlNumberSettings& settings);
    double MinValue() const { return fS.MinValue; }
    void SetMinValue(double value);
    double MaxValue() const { return fS.MaxValue; }
    void SetMaxValue(double value);
    double EntryValue() const { return fS.EntryValue; }
    void SetEntryValue(double value) { fS.EntryValue = value; }
    int Decimals() const { return fS.Decimals; }
    void SetDecimals(int value);
    int Digits() const { return fS.Digits; }
    void SetDigits(int value);
    TNumericType NumericType() const { return fS.NumericType; }
    void SetNumericType(TNumericType value);
    TValueType ValueType() const { return fS.ValueType; }
    void SetValueType(TValueType value);
    int ErrorMsgID() const { return fS.ErrorMsgID; }
    void SetErrorMsgID(int value) { fS.ErrorMsgID = value; }
    bool PlanoAllowed() const { return fS.PlanoAllowed; }
    void SetPlanoAllowed(bool value) { fS.PlanoAllowed = value; }
    bool EmptyAllowed() const { return fS.EmptyAllowed; }
    void SetEmptyAllowed(bool value) { fS.EmptyAllowed = value; }
    QString PlanoText() const { return fS.PlanoText; }
    void SetPlanoText(const QString& value) { fS.PlanoText = value; }
    bool ClearIfZero() const { return fS.ClearIfZero; }
    void SetClearIfZero(bool value) { fS.ClearIfZero = value; }
    bool ZeroIfClear() const { return fS.ZeroIfClear; }
    void SetZeroIfClear(bool value);
    bool SignumAllowed() const { return fS.SignumAllowed; }
    void SetSignumAllowed(bool value) { fS.SignumAllowed = value; }
    bool ShowPosSign() const { return fS.ShowPosSign; }
    void SetShowPosSign(bool value);
    double LeastDelta() const { return fS.LeastDelta; }
    void SetLeastDelta(double value) { fS.LeastDelta = value; }
    TFocusedColorType FocusedColor() const { return fS.FocusedColor; }
    void SetFocusedColor(TFocusedColorType value);
    int MaxLengthChars() const { return fS.MaxLength; }
    void SetMaxLengthChars(int value);
    bool CallOnChangedAtSetValue() const { return fCallOnChangedAtSetValue; }
    void SetCallOnChangedAtSetValue(bool value) { fCallOnChangedAtSetValue = value; }
    double MeasUnitFact() const { return fMeasUnitFact; }
    void SetMeasUnitFact(double factor);
    // The range message: two "%s" for the minimum and the maximum.
    QString ErrorMsg() const { return fErrorMsg; }
    void SetErrorMsg(const QString& text) { fErrorMsg = text; }
    bool ValueCheck() const { return fValueCheck; }
    void SetValueCheck(bool value) { fValueCheck = value; }
    bool IsLocked() const { return fIsLocked; }
    void SetIsLocked(bool value);
    bool DisableUnlock() const { return fDisableUnlock; }
    void SetDisableUnlock(bool value) { fDisableUnlock = value; }
    QColor LockedColor() const { return fLockedColor; }
    void SetLockedColor(const QColor& color) { fLockedColor = color; }
    void SetUpdateVarInt(int32_t* target) { fUpdateVarInt = target; }
    void SetUpdateVarFloat(double* target) { fUpdateVarFloat = target; }

    bool IsPlano() const { return fIsPlano; }
    void SetIsPlano(bool value);
    bool IsEmpty() const;
    void SetIsEmpty(bool value);
    bool IsZero();
    void SetIsZero(bool value);
    bool IsGTZero();
    bool ValueChanged();

    void AddValue(double value);
    void SelectAll() { selectAll(); }
    // Reads the value and checks the range; shows the range message when it fails and asked.
    bool CheckValues(bool showError);

    // The colour the field is filled with now.
    QColor FieldColor() const;

    TNotifyEvent OnChanged;
    TNotifyEvent OnChanging;
    TNotifyEvent OnEnter;
    // Fires when the focus left with an acceptable entry (a rejected entry takes the focus back).
    TNotifyEvent OnExit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double ReadValue();
    void FormatValue();
    QString FormatShown(double value, bool withSign) const;
    bool InRange(double value) const;
    void ShowRangeMessage();
    void Notify(bool byCode);
    void OnTextChange();
    void SetTextQuietly(const QString& text);
    void SetFieldColor(const QColor& color);
    bool HandleCharacter(QKeyEvent* event);
    int UnitDecimals() const { return fUnitDecimals; }

    TVdlNumberSettings fS;
    double fValue = 0.0;
    double fMeasUnitFact = 1.0;
    int fUnitDecimals = 0;
    bool fIsPlano = false;
    bool fCallOnChangedAtSetValue = false;
    bool fValueCheck = true;
    bool fIsLocked = false;
    bool fDisableUnlock = false;
    QColor fLockedColor = ClLockedSilver();
    QColor fReturnColor;
    QString fErrorMsg;
    bool fEntryEmpty = false;
    bool fHandlerAttached = true;
    int32_t* fUpdateVarInt = nullptr;
    double* fUpdateVarFloat = nullptr;
};

class TVdlPEdit : public TVdlPanel {
public:
    using TNotifyEvent = std::function<void(QObject*)>;

    explicit TVdlPEdit(QWidget* parent = nullptr);

    double Value() const { return fValue; }
    void SetValue(double value);
    TVdlNumberSettings& Settings() { return fS; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value) { fReadOnly = value; }
    bool IsLocked() const { return fIsLocked; }
    void SetIsLocked(bool value);
    bool IsPlano() const { return fIsPlano; }
    bool IsEmpty() const { return Caption().trimmed().isEmpty(); }
    bool ValueChanged() const { return fValueChanged; }
    void Clear();
    // The field of an edit under way, or null.
    TVdlEdit* Editor() const { return fEditor; }
    // Starts an edit as a click would.
    void BeginEdit(const QString& typed = QString());

    TNotifyEvent OnChanged;
    TNotifyEvent OnChanging;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void EndEdit();
    void FormatCaption();

    TVdlNumberSettings fS;
    double fValue = 0.0;
    bool fReadOnly = false;
    bool fIsLocked = false;
    bool fIsPlano = false;
    bool fValueChanged = false;
    TVdlEdit* fEditor = nullptr;
};

}  // namespace Corvan
