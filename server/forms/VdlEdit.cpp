#include "server/forms/VdlEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <charconv>
#include <cmath>
#include <limits>

#include "server/base/ServerServices.h"
#include "server/base/VdlFormat.h"
#include "server/base/procs.h"

namespace Corvan {

namespace {

constexpr double kPlanoThreshold = 9999997.0;
constexpr double kClearZero = 1e-7;
constexpr double kZeroTolerance = 1e-4;
constexpr double kIntegerLimit = 2147483647.0;

std::string ToChars(double value, std::chars_format format, int precision) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, result.ptr);
}

// "-0", "-0.00" become "0", "0.00".
std::string WithoutNegativeZero(std::string text) {
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

// "1.5e+15" -> mantissa and exponent.
void SplitExponent(const std::string& text, std::string& mantissa, int& exponent) {
    const size_t e = text.find('e');
    mantissa = text.substr(0, e);
    exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
}

bool IsPrintable(QChar c) {
    return c.isPrint();
}

}  // namespace

QString FormatNumberText(double value, TNumericType type, int digits, int decimals) {
    if (!std::isfinite(value))
        return QString();
    digits = std::clamp(digits, 1, 18);
    decimals = std::clamp(decimals, 0, 18);
    switch (type) {
        case TNumericType::ntInteger:
            return Q(
                WithoutNegativeZero(ToChars(std::nearbyint(value), std::chars_format::fixed, 0)));
        case TNumericType::ntFloatFix:
            return Q(WithoutNegativeZero(ToChars(value, std::chars_format::fixed, decimals)));
        case TNumericType::ntFloatVar: {
            const std::string text = ToChars(value, std::chars_format::general, digits);
            if (text.find('e') == std::string::npos)
                return Q(WithoutNegativeZero(text));
            std::string mantissa;
            int exponent = 0;
            SplitExponent(text, mantissa, exponent);
            return Q(mantissa + "E" + std::to_string(exponent));
        }
        case TNumericType::ntFloatExp: {
            std::string mantissa;
            int exponent = 0;
            SplitExponent(ToChars(value, std::chars_format::scientific, digits - 1), mantissa,
                          exponent);
            std::string power = std::to_string(std::abs(exponent));
            const size_t least = static_cast<size_t>(std::min(decimals, 4));
            if (power.size() < least)
                power.insert(0, least - power.size(), '0');
            return Q(mantissa + "E" + (exponent < 0 ? "-" : "+") + power);
        }
        case TNumericType::ntIntHex: {
            const double rounded = std::nearbyint(value);
            const auto bits = static_cast<uint32_t>(
                static_cast<int64_t>(std::clamp(rounded, -2147483648.0, 4294967295.0)));
            return "$" + QString::number(bits, 16).toUpper().rightJustified(4, '0');
        }
    }
    return QString();
}

TRightEdit::TRightEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// ---------------------------------------------------------------- TVdlEdit

TVdlEdit::TVdlEdit(QWidget* parent) : TRightEdit(parent) {
    resize(70, 22);
    fReturnColor = ClWindow();
    SetTextQuietly("0");
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) {
        if (fHandlerAttached)
            GuardHandler("number entry change", [this] { OnTextChange(); });
    });
}

void TVdlEdit::SetTextQuietly(const QString& value) {
    if (value == text())
        return;
    fHandlerAttached = false;
    setText(value);
    fHandlerAttached = true;
}

double TVdlEdit::ReadValue() {
    const QString t = text();
    if (fS.PlanoAllowed && t == fS.PlanoText)
        fIsPlano = true;
    if (fIsPlano)
        return kPlanoValue;
    const QString trimmed = t.trimmed();
    if (trimmed.isEmpty() || trimmed == "-" || trimmed == "+")
        return 0.0;
    try {
        if (fS.NumericType == TNumericType::ntIntHex) {
            double v = 0.0;
            for (QChar c : t) {
                const int digit = QString(c).toInt(nullptr, 16);
                const bool hex =
                    (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                if (hex)
                    v = v * 16 + digit;
            }
            return v;
        }
        if (t == fS.PlanoText)
            fS.EntryValue = kPlanoValue;
        double v = StrToFloatCheck(S(trimmed), true, fS.EntryValue);
        if (fS.ValueType != TValueType::vtNone && fMeasUnitFact != 0.0)
            v /= fMeasUnitFact;
        return v;
    } catch (const std::exception&) {
        return 0.0;
    }
}

double TVdlEdit::Value() {
    fValue = ReadValue();
    return fValue;
}

QString TVdlEdit::FormatShown(double value, bool withSign) const {
    const double shown = fS.ValueType != TValueType::vtNone ? value * fMeasUnitFact : value;
    QString t = FormatNumberText(shown, fS.NumericType, fS.Digits, fS.Decimals + fUnitDecimals);
    if (withSign && fS.ShowPosSign && shown > 0)
        t.prepend('+');
    return t;
}

void TVdlEdit::FormatValue() {
    if (fIsPlano)
        return;
    if (IsEmpty() && !fS.ZeroIfClear)
        return;
    if (fS.ClearIfZero && std::fabs(fValue) < kClearZero) {
        SetTextQuietly(QString());
        return;
    }
    QString t = FormatShown(fValue, true);
    if (fS.MaxLength > 0 && t.size() > fS.MaxLength && fS.NumericType == TNumericType::ntFloatFix) {
        const double shown = fS.ValueType != TValueType::vtNone ? fValue * fMeasUnitFact : fValue;
        const int decimals =
            std::max(0, fS.Decimals + fUnitDecimals + fS.MaxLength - static_cast<int>(t.size()));
        t = FormatNumberText(shown, fS.NumericType, fS.Digits, decimals);
        if (fS.ShowPosSign && shown > 0)
            t.prepend('+');
    }
    SetTextQuietly(t);
}

void TVdlEdit::Notify(bool byCode) {
    if (fUpdateVarInt != nullptr)
        *fUpdateVarInt = AsInteger();
    if (fUpdateVarFloat != nullptr)
        *fUpdateVarFloat = AsDouble();
    if (!OnChanged)
        return;
    if (byCode ? fCallOnChangedAtSetValue : ValueChanged())
        OnChanged(this);
}

void TVdlEdit::SetValue(double value) {
    if (IsEmpty())
        SetTextQuietly("0");
    fValue = value;
    if (fS.PlanoAllowed && value > kPlanoThreshold) {
        SetIsPlano(true);
    } else {
        fIsPlano = false;
    }
    FormatValue();
    Notify(true);
}

void TVdlEdit::SetAsInteger(int32_t value) {
    if (IsEmpty())
        SetTextQuietly("0");
    fValue = value;
    FormatValue();
    Notify(true);
}

void TVdlEdit::SetAsString(const QString& value) {
    if (IsEmpty())
        SetTextQuietly("0");
    double v = StrToFloatDef(S(value.trimmed()), 0.0);
    if (fS.MaxValue > fS.MinValue)
        v = std::clamp(v, fS.MinValue, fS.MaxValue);
    fValue = v;
    FormatValue();
    Notify(true);
}

int32_t TVdlEdit::AsInteger() {
    const double r = std::nearbyint(Value());
    return r >= -kIntegerLimit && r <= kIntegerLimit ? static_cast<int32_t>(r) : 0;
}

bool TVdlEdit::FitsInteger() {
    const double r = std::nearbyint(Value());
    return r >= -kIntegerLimit && r <= kIntegerLimit;
}

uint8_t TVdlEdit::AsByte() {
    const double r = std::nearbyint(Value());
    return r >= 0 && r <= 255 ? static_cast<uint8_t>(r) : 0;
}

uint16_t TVdlEdit::AsWord() {
    const double r = std::nearbyint(Value());
    return r >= 0 && r <= 65535 ? static_cast<uint16_t>(r) : 0;
}

double TVdlEdit::AsDouble() {
    const double v = Value();
    return std::fabs(v) <= 1.7e308 ? v : 0.0;
}

float TVdlEdit::AsSingle() {
    const double v = Value();
    return std::fabs(v) <= 3.4e38 ? static_cast<float>(v) : 0.0F;
}

double TVdlEdit::AsReal() {
    const double v = Value();
    return std::fabs(v) <= 1.7e38 ? v : 0.0;
}

void TVdlEdit::SetSettings(const TVdlNumberSettings& settings) {
    fS = settings;
    if (fS.MaxLength > 0)
        setMaxLength(fS.MaxLength);
    FormatValue();
}

void TVdlEdit::SetMinValue(double value) {
    fS.MinValue = value;
    FormatValue();
}

void TVdlEdit::SetMaxValue(double value) {
    fS.MaxValue = value;
    FormatValue();
}

void TVdlEdit::SetDecimals(int value) {
    fS.Decimals = value;
    FormatValue();
}

void TVdlEdit::SetDigits(int value) {
    fS.Digits = value;
    FormatValue();
}

void TVdlEdit::SetNumericType(TNumericType value) {
    fS.NumericType = value;
    FormatValue();
}

void TVdlEdit::SetValueType(TValueType value) {
    fS.ValueType = value;
    SetMeasUnitFact(fMeasUnitFact);
}

void TVdlEdit::SetZeroIfClear(bool value) {
    if (value == fS.ZeroIfClear)
        return;
    fS.ZeroIfClear = value;
    if (fHandlerAttached)
        OnTextChange();
}

void TVdlEdit::SetShowPosSign(bool value) {
    fS.ShowPosSign = value;
    FormatValue();
}

void TVdlEdit::SetFocusedColor(TFocusedColorType value) {
    fS.FocusedColor = value;
    update();
}

void TVdlEdit::SetMaxLengthChars(int value) {
    fS.MaxLength = std::max(0, value);
    setMaxLength(fS.MaxLength > 0 ? fS.MaxLength : 32767);
}

void TVdlEdit::SetMeasUnitFact(double factor) {
    fMeasUnitFact = factor;
    fUnitDecimals = 0;
    if (fS.ValueType == TValueType::vtLen && fS.NumericType != TNumericType::ntFloatExp) {
        if (factor < 0.01) {
            fUnitDecimals = 2;
        } else if (factor < 0.1) {
            fUnitDecimals = 1;
        }
    }
    FormatValue();
}

QColor TVdlEdit::FieldColor() const {
    return palette().color(QPalette::Base);
}

void TVdlEdit::SetFieldColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
    if (auto* panel = dynamic_cast<TVdlPEdit*>(parentWidget()))
        panel->SetColor(color);
}

void TVdlEdit::SetIsLocked(bool value) {
    if (!value && fDisableUnlock)
        return;
    fIsLocked = value;
    SetFieldColor(ColorAfterLockChange(value, hasFocus(), FieldColor(), fLockedColor));
}

void TVdlEdit::SetIsPlano(bool value) {
    if (value)
        SetTextQuietly(fS.PlanoText.trimmed());
    fIsPlano = value;
}

bool TVdlEdit::IsEmpty() const {
    return text().trimmed().isEmpty();
}

void TVdlEdit::SetIsEmpty(bool value) {
    if (value) {
        setText(QString());
    } else if (IsEmpty()) {
        setText("0");
    }
}

bool TVdlEdit::IsZero() {
    const double v = Value();
    return IsEmpty() || std::fabs(v) < kZeroTolerance;
}

void TVdlEdit::SetIsZero(bool value) {
    if (value)
        SetValue(0.0);
}

bool TVdlEdit::IsGTZero() {
    return !IsEmpty() && Value() > kZeroTolerance;
}

bool TVdlEdit::ValueChanged() {
    return std::fabs(fS.EntryValue - Value()) > fS.LeastDelta || IsEmpty() != fEntryEmpty;
}

void TVdlEdit::AddValue(double value) {
    SetValue(IsEmpty() ? value : value + Value());
}

bool TVdlEdit::InRange(double value) const {
    if (!fValueCheck || IsEmpty() || fS.MaxValue <= fS.MinValue)
        return true;
    return value >= fS.MinValue - fS.LeastDelta && value <= fS.MaxValue + fS.LeastDelta;
}

void TVdlEdit::ShowRangeMessage() {
    if (fErrorMsg.isEmpty())
        return;
    const bool typed = fS.ValueType != TValueType::vtNone;
    const double factor = typed ? fMeasUnitFact : 1.0;
    const int decimals = fS.Decimals + fUnitDecimals;
    const std::string minimum =
        S(FormatNumberText(fS.MinValue * factor, fS.NumericType, fS.Digits, decimals));
    const std::string maximum =
        S(FormatNumberText(fS.MaxValue * factor, fS.NumericType, fS.Digits, decimals));
    // The message comes from a language file: filled by the checked formatter, never printf.
    ServerMessageBox(fS.ErrorMsgID, FormatText(S(fErrorMsg), {minimum, maximum}),
                     kMbIconError | kMbOk);
}

bool TVdlEdit::CheckValues(bool showError) {
    const bool ok = InRange(Value());
    if (!ok && showError)
        ShowRangeMessage();
    return ok;
}

void TVdlEdit::OnTextChange() {
    if (fS.PlanoAllowed && !fIsPlano && ReadValue() > kPlanoValue)
        SetIsPlano(true);
    if (OnChanging)
        OnChanging(this);
}

bool TVdlEdit::HandleCharacter(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Key-down keys.
    if (key == Qt::Key_Backspace && mods == Qt::ControlModifier) {
        if (!fIsLocked)
            SetValue(fS.EntryValue);
        return true;
    }
    if (key == Qt::Key_Delete) {
        if (!fIsLocked && !isReadOnly()) {
            setText(QString());
            fIsPlano = false;
        }
        return true;
    }
    if (key == Qt::Key_L && mods == Qt::ControlModifier) {
        SetIsLocked(!fIsLocked);
        return true;
    }
    if (key == Qt::Key_P && mods == Qt::ControlModifier) {
        if (!fIsLocked && fS.PlanoAllowed) {
            if (fIsPlano) {
                fIsPlano = false;
                setText(QString());
            } else {
                SetIsPlano(true);
            }
        }
        return true;
    }
    if (fIsLocked && mods == Qt::ControlModifier && (key == Qt::Key_V || key == Qt::Key_X))
        return true;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QString typed = event->text();
    if (!enter && (typed.isEmpty() || (mods & Qt::ControlModifier)))
        return false;
    // Character keys.
    if (fIsLocked && !enter)
        return true;
    if (key == Qt::Key_Backspace) {
        if (fIsPlano) {
            SetTextQuietly(QString());
            fIsPlano = false;
        }
        return false;
    }
    if (enter) {
        focusNextChild();
        return true;
    }
    if (key == Qt::Key_Escape)
        return true;
    const QChar c = typed[0];
    const bool wholeSelected = hasSelectedText() && selectedText() == text();
    if (c == '+' || c == '-') {
        if (fS.NumericType == TNumericType::ntFloatExp)
            return false;
        if (!fS.SignumAllowed)
            return true;
        if (c == '-' && fIsPlano) {
            fIsPlano = false;
            fValue = 0.0;
            setText(QString());
            return true;
        }
        if (text().isEmpty() || wholeSelected)
            return false;
        QString t = text();
        int cursor = cursorPosition();
        if (t[0] == c)
            return true;
        if (t[0] == '+' || t[0] == '-') {
            t.remove(0, 1);
            --cursor;
        }
        if (c == '-') {
            t.prepend('-');
            ++cursor;
        } else if (fS.ShowPosSign) {
            t.prepend('+');
            ++cursor;
        }
        SetTextQuietly(t);
        setCursorPosition(std::clamp(cursor, 0, static_cast<int>(t.size())));
        return true;
    }
    if (c.isDigit()) {
        if (!fIsPlano)
            return false;
        if (!wholeSelected)
            return true;
        SetTextQuietly(QString());
        fIsPlano = false;
        fValue = 0.0;
        return false;
    }
    const QChar upper = c.toUpper();
    if ((upper >= 'A' && upper <= 'D') || upper == 'F')
        return fS.NumericType != TNumericType::ntIntHex;
    if (upper == 'E') {
        return fS.NumericType != TNumericType::ntFloatExp &&
               fS.NumericType != TNumericType::ntIntHex;
    }
    if (c == '.' || c == ',') {
        const QString outside = hasSelectedText() ? QString(text()).remove(selectedText()) : text();
        if (fS.NumericType == TNumericType::ntInteger || outside.contains('.'))
            return true;
        insert(QString(QChar(GetDecimalSeparator())));
        return true;
    }
    return IsPrintable(c);
}

void TVdlEdit::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    GuardHandler("number entry key", [&] { handled = HandleCharacter(event); });
    if (handled) {
        event->accept();
        return;
    }
    TRightEdit::keyPressEvent(event);
}

void TVdlEdit::focusInEvent(QFocusEvent* event) {
    TRightEdit::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    GuardHandler("number entry enter", [this] {
        if (fIsLocked) {
            SetFieldColor(fLockedColor);
        } else {
            fReturnColor = FieldColor() == fLockedColor ? ClWindow() : FieldColor();
            SetFieldColor(FocusColor(fS.FocusedColor, FieldColor()));
        }
        QTimer::singleShot(0, this, [this] { selectAll(); });
        fS.EntryValue = Value();
        fEntryEmpty = IsEmpty();
        if (OnEnter)
            OnEnter(this);
    });
}

void TVdlEdit::focusOutEvent(QFocusEvent* event) {
    TRightEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason)
        return;
    GuardHandler("number entry exit", [this] {
        const auto accept = [this] {
            if (!fIsLocked)
                SetFieldColor(fReturnColor.isValid() ? fReturnColor : ClWindow());
            Notify(false);
            if (OnExit)
                OnExit(this);
        };
        if (!IsEmpty()) {
            Value();
            if (InRange(fValue)) {
                FormatValue();
                accept();
                return;
            }
        } else if (fS.EmptyAllowed) {
            accept();
            return;
        } else if (fS.MaxValue <= fS.MinValue) {
            fValue = 0.0;
            SetTextQuietly("0");
            FormatValue();
            accept();
            return;
        }
        QApplication::beep();
        ShowRangeMessage();
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && isEnabled())
                setFocus(Qt::OtherFocusReason);
        });
    });
}

// ---------------------------------------------------------------- TVdlPEdit

TVdlPEdit::TVdlPEdit(QWidget* parent) : TVdlPanel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetCaptionAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetColor(ClWindow());
    resize(70, 22);
    QFont f("system");
    f.setPointSize(10);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    SetCaption("0");
}

void TVdlPEdit::SetValue(double value) {
    fValue = value;
    fIsPlano = fS.PlanoAllowed && value >= kPlanoThreshold;
    if (fIsPlano)
        SetCaption("PLAN");
    FormatCaption();
}

void TVdlPEdit::FormatCaption() {
    if (fIsPlano || Caption().isEmpty())
        return;
    if (fS.ClearIfZero && std::fabs(fValue) < kClearZero) {
        SetCaption(QString());
        return;
    }
    QString t = FormatNumberText(fValue, fS.NumericType, fS.Digits, fS.Decimals);
    if (fS.ShowPosSign && fValue > 0)
        t.prepend('+');
    SetCaption(t);
}

void TVdlPEdit::SetIsLocked(bool value) {
    fIsLocked = value;
    SetColor(value ? ClLockedSilver() : ClWindow());
}

void TVdlPEdit::Clear() {
    SetCaption(QString());
    fIsPlano = false;
}

void TVdlPEdit::BeginEdit(const QString& typed) {
    if (fEditor != nullptr)
        return;
    fEditor = new TVdlEdit(this);
    TVdlEdit& edit = *fEditor;
    edit.setFrame(false);
    edit.setFont(font());
    const int height = edit.sizeHint().height();
    edit.setGeometry(2, (this->height() - height + 1) / 2, width() - 4, height);
    edit.SetSettings(fS);
    edit.SetIsLocked(fIsLocked);
    edit.setReadOnly(fReadOnly);
    edit.SetValue(fValue);
    edit.setText(Caption());
    edit.OnChanged = OnChanged;
    edit.OnChanging = OnChanging;
    edit.OnExit = [this](QObject*) { QTimer::singleShot(0, this, [this] { EndEdit(); }); };
    edit.show();
    edit.setFocus(Qt::OtherFocusReason);
    SetColor(edit.FieldColor());
    if (!typed.isEmpty() && typed[0].isDigit()) {
        edit.setText(typed);
        edit.setCursorPosition(static_cast<int>(typed.size()));
    }
}

void TVdlPEdit::EndEdit() {
    if (fEditor == nullptr)
        return;
    TVdlEdit* edit = fEditor;
    fEditor = nullptr;
    SetCaption(edit->text());
    if (!(Caption().isEmpty() && fS.EmptyAllowed)) {
        fValue = edit->Value();
        fIsPlano = edit->IsPlano();
    }
    fIsLocked = edit->IsLocked();
    fValueChanged = edit->ValueChanged();
    edit->deleteLater();
    SetColor(fIsLocked ? ClLockedSilver() : ClWindow());
}

void TVdlPEdit::mousePressEvent(QMouseEvent* event) {
    TVdlPanel::mousePressEvent(event);
    GuardHandler("panel edit click", [this] { BeginEdit(); });
}

void TVdlPEdit::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (event->key() == Qt::Key_Escape)
        return;
    GuardHandler("panel edit key", [&] { BeginEdit(event->text()); });
}

}  // namespace Corvan
