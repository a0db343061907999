/*
 * Lets the operator enter double and float values with the keypad in a line edit, digits shifting
 * in from the right as on a till. While an item is edited the number lives in the control's text:
 * LoadValue() brings it from the binding, KeyPress() parses, changes and rewrites it, and
 * StoreValue() writes it back at the shown precision. The mTyping flag decides whether a digit
 * extends the number or starts a new one, and a separate sign state lets a zero carry a minus.
 * Range checks fall partly on each key and partly on the caller, who should validate before
 * storing.
 */
#include "UI/Items/NumberItems.h"

#include <QLineEdit>
#include <cmath>

#include "UI/Items/KeyCodes.h"
#include "UI/Items/MessageItems.h"
#include "UI/Items/QtMessageService.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/core/NSafeFormat.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/setup/NParam.h"

namespace {

using NUtils::IsUnset;
using NUtils::kUnsetReal;

// The display formats "%0.Nf", "+%0.Nf", "-%0.Nf" and "%+0.Nf".
enum class Form { Plain, Plus, Minus, Signed };

// Plus and Minus put their sign before the number's own text, so they suit only values that print
// without one; Signed leaves the sign to the formatter and shows zero as "+0.00".
QString Format(Form form, int precision, double value) {
    switch (form) {
        case Form::Plain:
            return QString::fromStdString(NUtils::FormatC("%0.*f", precision, value));
        case Form::Plus:
            return "+" + QString::fromStdString(NUtils::FormatC("%0.*f", precision, value));
        case Form::Minus:
            return "-" + QString::fromStdString(NUtils::FormatC("%0.*f", precision, value));
        case Form::Signed:
            return QString::fromStdString(NUtils::FormatC("%+0.*f", precision, value));
    }
    return QString();
}

// The digit shifted in at the last decimal and rounded half away from zero to a whole number of
// units of the last decimal, as a 32-bit count. False when that count would leave the 32-bit
// range: such a digit is refused rather than wrapped into a wrong value.
bool ShiftDigit(double current, int digit, int precision, double& candidate) {
    const double scale = std::pow(10.0, precision);
    const double unit = 1.0 / scale;
    // The digit moves away from zero on either side. At precision 2, 1.23 and digit 4 give 12.34,
    // and -1.23 gives -12.34.
    const double shifted =
        current >= 0 ? current * 10.0 + digit * unit : current * 10.0 - digit * unit;
    const double count = shifted * scale + (shifted >= 0 ? 0.5 : -0.5);
    // Written as a negated test so that a NaN is refused too. The cast below truncates toward
    // zero, which is why values just short of -2147483649 still fit. At precision 2 the largest
    // result is 21474836.47.
    if (!(count < 2147483648.0 && count > -2147483649.0)) {
        return false;
    }
    candidate = static_cast<double>(static_cast<int32_t>(count)) / scale;
    return true;
}

// One unit of the last decimal up or down, rounded to the item's decimals.
double Step(double value, bool up, int precision) {
    const double scale = std::pow(10.0, precision);
    const double next = value + (up ? 1.0 : -1.0) / scale;
    const double scaled = next * scale;
    // Rounding removes leftover digits: 1.254 stepped up at precision 2 gives 1.26, not 1.264.
    // Near 9e15 a double holds no finer parts than whole numbers, so rounding is left out there.
    // The range is the caller's check.
    return std::fabs(scaled) < 9.0e15 ? std::round(scaled) / scale : next;
}

// Both limits belong to the range; a NaN is never inside.
bool InRange(double value, double minimum, double maximum) {
    return minimum <= value && value <= maximum;
}

const NLogSource& NumberLog() {
    static const NLogSource source("NumberItem");
    return source;
}

// A value that shows as zero at the precision is zero: it takes no sign of its own (a -0.001
// left by arithmetic is "0.00", not "-0.00").
double ZeroBelowPrecision(double value, int precision) {
    if (IsUnset(value)) {
        return value;
    }
    // Half a unit of the last decimal is the limit: at precision 2, -0.004 becomes 0 while -0.006
    // stays and shows as "-0.01".
    return std::fabs(value) < 0.5 * std::pow(10.0, -precision) ? 0.0 : value;
}

}  // namespace

// --- CDoubleEditItem -----------------------------------------------------------------------------

CDoubleEditItem::CDoubleEditItem(const std::string& key, QLineEdit* control, double minimum,
                                 double maximum, uint8_t precision, CHintLine* hint, CHelpBox* help,
                                 TChangeCallback callback)
    : mControl(control),
      mHint(hint),
      mHelp(help),
      mMinimum(minimum),
      mMaximum(maximum),
      mPrecision(precision),
      mCallback(std::move(callback)) {
    // The common part of the constructors. It leaves the item without a binding; the public ones
    // add theirs afterwards.
    mKey = key;
    TakeControl(control);
}

CDoubleEditItem::CDoubleEditItem(const std::string& key, QLineEdit* control, double** value,
                                 double minimum, double maximum, uint8_t precision, CHintLine* hint,
                                 CHelpBox* help, TChangeCallback callback)
    : CDoubleEditItem(key, control, minimum, maximum, precision, hint, help, std::move(callback)) {
    // The address of the pointer is kept, so loading and storing follow the screen when it points
    // to another value.
    mCurrent.valueRef = value;
}

CDoubleEditItem::CDoubleEditItem(const std::string& key, QLineEdit* control, NDoubleParam** param,
                                 double minimum, double maximum, uint8_t precision, CHintLine* hint,
                                 CHelpBox* help, TChangeCallback callback)
    : CDoubleEditItem(key, control, minimum, maximum, precision, hint, help, std::move(callback)) {
    mCurrent.paramRef = param;
}

CDoubleEditItem::CDoubleEditItem(const std::string& key, QLineEdit* control, NDoubleParam** right,
                                 NDoubleParam** left, double minimum, double maximum,
                                 uint8_t precision, CHintLine* hint, CHelpBox* help,
                                 TChangeCallback callback)
    : CDoubleEditItem(key, control, minimum, maximum, precision, hint, help, std::move(callback)) {
    mRight.paramRef = right;
    mLeft.paramRef = left;
    // Editing starts on the right eye: mCurrent is the binding that loads and stores use, mRight
    // and mLeft are the two it is chosen from.
    mCurrent = mRight;
    mEye = 'R';
}

CDoubleEditItem::CDoubleEditItem(const std::string& key, QLineEdit* control, NDoubleParam* right,
                                 NDoubleParam* left, double minimum, double maximum,
                                 uint8_t precision, CHintLine* hint, CHelpBox* help,
                                 TChangeCallback callback)
    : CDoubleEditItem(key, control, minimum, maximum, precision, hint, help, std::move(callback)) {
    mRight.param = right;
    mLeft.param = left;
    mCurrent = mRight;
    mEye = 'R';
}

// True when the item can be edited at all: active, enabled and visible with its parents. The
// keyboard focus itself is not asked for.
bool CDoubleEditItem::IsFocused() {
    return mActive && mControl->isEnabled() && NControls::IsShownWithParents(mControl);
}

void CDoubleEditItem::BeginEdit() {
    // The first digit after this replaces the shown number instead of extending it.
    mTyping = false;
    mEditing = true;
    if (mHint != nullptr) {
        mHint->Show();
    }
    mBuffer = mControl->text();
    NControls::SetEditing(mControl, true);
}

// The value comes from the text, so it has only the shown decimals: a bound 1.23456 shown as
// "1.23" reads back as 1.23. Inactive items and the texts "", "?" and " " read as unset.
double CDoubleEditItem::GetValue() const {
    if (!mActive) {
        return kUnsetReal;
    }
    // Blanking has emptied the text, so the bound value answers in its place and is not mistaken
    // for unset.
    if (mBlanked) {
        if (mCurrent.value != nullptr) {
            return *mCurrent.value;
        }
        if (mCurrent.param != nullptr) {
            return mCurrent.param->IsValid() ? mCurrent.param->GetValue() : kUnsetReal;
        }
    }
    const QString text = mControl->text();
    if (text.isEmpty() || text == "?" || text == " ") {
        return kUnsetReal;
    }
    return NUtils::ParseLeadingDouble(text.toStdString());
}

// Builds the text for a value after a key. With a minimum below zero, 1.5 at precision 2 reads
// "+1.50" and -1.5 reads "-1.50". An unset value is a space only where blank is allowed and unset
// is not.
QString CDoubleEditItem::TextOf(double value) const {
    if (IsUnset(value)) {
        return mAllowUnset ? "?" : mAllowBlank ? " " : "?";
    }
    value = ZeroBelowPrecision(value, mPrecision);
    if (value > 0) {
        return Format(mSignedDisplay || mMinimum < 0 ? Form::Plus : Form::Plain, mPrecision, value);
    }
    if (value < 0) {
        return Format(Form::Plain, mPrecision, value);
    }
    // A zero has no sign to read from the value, so the remembered one is shown: "-0.00" tells the
    // operator that the next digits will be negative.
    if (mSignedDisplay) {
        return Format(mNegative ? Form::Minus : Form::Plus, mPrecision, 0.0);
    }
    return Format(Form::Plain, mPrecision, 0.0);
}

// Shows a value without checking its range or writing the binding. The callback runs with key 0,
// which tells it apart from a keypress.
void CDoubleEditItem::SetValue(double value) {
    if (!mActive) {
        return;
    }
    value = ZeroBelowPrecision(value, mPrecision);
    QString text;
    if (IsUnset(value)) {
        text = mAllowBlank ? " " : "?";
    } else if (mSignedDisplay && value == 0) {
        text = Format(mNegative ? Form::Minus : Form::Plus, mPrecision, 0.0);
    } else if (value >= 0) {
        text =
            Format(mMinimum < 0 ? Form::Plus : Form::Plain, mPrecision, value == 0 ? 0.0 : value);
    } else {
        text = Format(Form::Signed, mPrecision, value);
    }
    mControl->setText(text);
    // A zero leaves mNegative alone, so the sign chosen earlier still holds for the next digits.
    if (!IsUnset(value)) {
        if (value > 0) {
            mNegative = false;
        } else if (value < 0) {
            mNegative = true;
        }
    }
    if (mCallback) {
        mCallback(mControl, 0);
    }
}

// Handles one key in a fixed order: work out the new number, decide whether typing goes on,
// correct the sign, show the text, then call back. A refused change leaves the current number as
// it was.
void CDoubleEditItem::KeyPress(uint16_t key) {
    if (!mActive) {
        return;
    }
    if (HelpKey(key, mHelp)) {
        return;
    }
    double current = GetValue();
    // Taken only outside a run of typing, so Exit brings back the number from before the first
    // digit, not from before the last one.
    if (!mTyping) {
        mValueBefore = current;
    }
    bool clearedToNothing = false;
    if (key == NKeyCode::Clear || key == NKeyCode::ClearKey) {
        mNegative = mDefaultSign;
        // Where no value is allowed, Clear empties the field; elsewhere it gives zero. The sign
        // returns to the one given to SetDisplayFlags().
        clearedToNothing = mAllowUnset || mAllowBlank;
        current = clearedToNothing ? kUnsetReal : 0.0;
    } else if (key == NKeyCode::Exit) {
        current = mValueBefore;
    } else if (key == NKeyCode::Increment || key == NKeyCode::Decrement) {
        const double candidate =
            Step(IsUnset(current) ? 0.0 : current, key == NKeyCode::Increment, mPrecision);
        // A step beyond a limit is dropped: with a maximum of 20.00, Increment at 20.00 stays at
        // 20.00.
        if (InRange(candidate, mMinimum, mMaximum)) {
            current = candidate;
        }
        mNegative = current < 0;
    } else if (key >= NKeyCode::Digit0 && key <= NKeyCode::Digit9) {
        // A new entry starts from zero. At precision 2 the keys 1, 2, 5 show 0.01, 0.12 and 1.25.
        const double base = mTyping && !IsUnset(current) ? current : 0.0;
        double candidate = 0.0;
        if (ShiftDigit(base, key - NKeyCode::Digit0, mPrecision, candidate)) {
            // From zero the digit alone has no sign, so the remembered one is applied here; for
            // later digits ShiftDigit() keeps the sign of the number.
            if (base == 0) {
                candidate = mNegative ? -std::fabs(candidate) : std::fabs(candidate);
            }
            // A number below a minimum of zero or more is let through because further digits can
            // still raise it: with a minimum of 5.00, typing 7.50 passes 0.07 and 0.75. Going over
            // the maximum is refused at once.
            if (InRange(candidate, mMinimum, mMaximum) || (candidate < mMinimum && mMinimum >= 0)) {
                current = candidate;
            }
        }
    } else if (key == NKeyCode::PlusMinus) {
        // The sign turns only where the range reaches both sides of zero. The result is not held
        // against the limits here; that is left to Validate().
        if (!IsUnset(current) && mMinimum < 0 && 0 < mMaximum) {
            current = -current;
        }
        // At zero the key turns the remembered sign, so a minus can be entered before the digits:
        // PlusMinus and then 1 gives -0.01 at precision 2 where the range allows it.
        if (current == 0) {
            mNegative = !mNegative;
        } else {
            mNegative = !IsUnset(current) && current < 0;
        }
    }
    // After these keys the next digit starts a new number and mValueBefore is taken afresh.
    // PlusMinus is among them: 1.25 turned to -1.25 and followed by 3 gives -0.03, not -12.53.
    const bool endsTyping = key == NKeyCode::Increment || key == NKeyCode::Decrement ||
                            key == NKeyCode::Enter || key == NKeyCode::Plus ||
                            key == NKeyCode::PlusMinus || key == NKeyCode::None || clearedToNothing;
    mTyping = !endsTyping;
    // In a range on one side of zero a number of the other sign is turned over: with limits 0 to
    // 20, a shown -1.50 becomes 1.50 at the next key.
    if (!IsUnset(current)) {
        if (mMinimum >= 0 && current < 0) {
            current = -current;
        }
        if (mMaximum <= 0 && current > 0) {
            current = -current;
        }
    }
    mControl->setText(TextOf(current));
    if (IsUnset(current)) {
        // A field left without a value says so to its binding at once.
        if (mCurrent.value != nullptr) {
            *mCurrent.value = kUnsetReal;
        } else if (mCurrent.param != nullptr) {
            mCurrent.param->SetValue(kUnsetReal);
        }
    }
    // Called last, so that the callback finds the new text and sign in place.
    if (mCallback) {
        mCallback(mControl, key);
    }
}

// Ends the edit when the value is in range, or when no range texts were set, in which case nothing
// is refused. On refusal the message is shown and the item stays in its editing state.
bool CDoubleEditItem::Validate() {
    const double value = GetValue();
    if (InRange(value, mMinimum, mMaximum) || mRangeTitle == nullptr || mRangeMessage == nullptr) {
        mEditing = false;
        NControls::SetEditing(mControl, false);
        return true;
    }
    // The translated message is a text from a table: its conversions are filled by the checked
    // formatter, never by printf.
    const std::string decimals = "%0." + std::to_string(mPrecision) + "f";
    std::string message = mRangeMessage->GetText().toStdString();
    // The message carries its number format as the seven characters "%%0.%df", which become
    // "%0.2f" at precision 2. The search goes on behind the inserted text, so it is not scanned
    // again.
    for (size_t at = message.find("%%0.%df"); at != std::string::npos;
         at = message.find("%%0.%df", at + decimals.size())) {
        message.replace(at, 7, decimals);
    }
    const NUtils::NSafeFormatResult filled =
        NUtils::SafeFormat(message, {value, mMinimum, mMaximum});
    if (!filled.Ok()) {
        NLog::Write(NumberLog(), NLogCategory::Ui, 2, "Range message of %s: %s", mKey.c_str(),
                    filled.error.c_str());
    }
    NUiMessages::Service().Show(mRangeTitle->GetText().toStdString(), filled.text,
                                NMessageBox::kOk | NMessageBox::kIconWarning);
    return false;
}

// Looks for the binding in the order parameter reference, plain value, parameter, and uses the
// first one set. An item without any shows an empty field.
void CDoubleEditItem::LoadValue() {
    if (!mActive) {
        return;
    }
    if (mCurrent.paramRef != nullptr && *mCurrent.paramRef != nullptr) {
        SetValue((*mCurrent.paramRef)->GetValue());
        return;
    }
    if (mCurrent.valueRef != nullptr || mCurrent.value != nullptr) {
        // The reference is followed at every load, so mCurrent.value points to where the screen
        // points now. If that is null, the text stays unchanged.
        if (mCurrent.valueRef != nullptr) {
            mCurrent.value = *mCurrent.valueRef;
        }
        if (mCurrent.value != nullptr) {
            SetValue(*mCurrent.value);
        }
        return;
    }
    if (mCurrent.param != nullptr) {
        SetValue(mCurrent.param->IsValid() ? mCurrent.param->GetValue() : kUnsetReal);
        return;
    }
    mControl->setText(QString());
}

// Writes the shown value to the binding, unset included, without checking the range; call
// Validate() first where the limits matter. An inactive item writes nothing.
void CDoubleEditItem::StoreValue() {
    if (!mActive) {
        return;
    }
    const double value = GetValue();
    if (mCurrent.valueRef != nullptr) {
        mCurrent.value = *mCurrent.valueRef;
    }
    if (mCurrent.paramRef != nullptr && *mCurrent.paramRef != nullptr) {
        (*mCurrent.paramRef)->SetValue(value);
    } else if (mCurrent.value != nullptr) {
        *mCurrent.value = value;
    } else if (mCurrent.param != nullptr) {
        mCurrent.param->SetValue(value);
    }
}

QWidget* CDoubleEditItem::GetControl() {
    return mControl;
}

void CDoubleEditItem::SetVisible(bool visible) {
    if (mActive) {
        mControl->setVisible(visible);
    }
}

void CDoubleEditItem::SetEye(char32_t eye) {
    // The copy goes along as a callback because its direction depends on mEye and mCurrent at the
    // moment it runs.
    SwitchEye(mEye, eye, mCurrent, mRight, mLeft, [this] { CopyToOtherEye(); });
}

// Copies from binding to binding, not from the text, so a typed number has to be stored first.
// Source and target must be bound in the same way.
void CDoubleEditItem::CopyToOtherEye() {
    if (!mCopyToOtherEye) {
        return;
    }
    Binding& target = mEye == 'R' ? mLeft : mRight;
    if (target.value != nullptr && mCurrent.value != nullptr) {
        *target.value = *mCurrent.value;
    } else if (target.valueRef != nullptr && mCurrent.valueRef != nullptr &&
               *mCurrent.valueRef != nullptr) {
        if (*target.valueRef != nullptr) {
            **target.valueRef = **mCurrent.valueRef;
        }
    } else if (target.param != nullptr) {
        // A source parameter without a valid value makes the other eye unset too, instead of
        // leaving its old number.
        const bool valid = mCurrent.param != nullptr && mCurrent.param->IsValid();
        target.param->SetValue(valid ? mCurrent.param->GetValue() : kUnsetReal);
    } else if (target.paramRef != nullptr && *target.paramRef != nullptr) {
        const NDoubleParam* source = mCurrent.paramRef != nullptr ? *mCurrent.paramRef : nullptr;
        const bool valid = source != nullptr && source->IsValid();
        (*target.paramRef)->SetValue(valid ? source->GetValue() : kUnsetReal);
    }
}

void CDoubleEditItem::SetDisplayFlags(bool signedDisplay, bool negative) {
    mSignedDisplay = signedDisplay;
    mDefaultSign = negative;
    mNegative = negative;
    // Shows the text again under the new flags, which must be set before; this also runs the
    // callback with key 0.
    SetValue(GetValue());
}

// Switching on reloads from the binding and replaces the text. Switching off leaves the text
// standing, but GetValue() then answers unset.
void CDoubleEditItem::SetActive(bool active) {
    mActive = active;
    if (active) {
        LoadValue();
    }
}

// Empties and disables the field without touching the binding, so the value returns when blanking
// ends. Typed text not yet stored is lost.
void CDoubleEditItem::SetBlank(bool blank) {
    mControl->setEnabled(!blank);
    mBlanked = blank;
    if (blank) {
        mControl->setText(QString());
    } else {
        LoadValue();
    }
}

void CDoubleEditItem::SetEnabled(bool enabled) {
    mControl->setEnabled(enabled);
}

// A "?" does not count as empty, although GetValue() reads it as unset.
bool CDoubleEditItem::IsEmpty() const {
    const QString text = mControl->text();
    return text.isEmpty() || text == " ";
}

bool CDoubleEditItem::IsInRange() const {
    const double value = GetValue();
    // An unset value passes here; a caller that needs a number must test for it separately.
    return InRange(value, mMinimum, mMaximum) || IsUnset(value);
}

// Validate() refuses a value only when both texts are set. The pointers are kept and read at each
// message, so the items must outlive this one.
void CDoubleEditItem::SetRangeTexts(CStringItem* title, CStringItem* message) {
    mRangeTitle = title;
    mRangeMessage = message;
}

// --- CFloatEditItem ------------------------------------------------------------------------------

CFloatEditItem::CFloatEditItem(const std::string& key, QLineEdit* control, float* value,
                               float minimum, float maximum, uint8_t precision, CHintLine* hint,
                               CHelpBox* help, TChangeCallback callback)
    : mControl(control),
      mValue(value),
      mHint(hint),
      mHelp(help),
      mMinimum(minimum),
      mMaximum(maximum),
      mPrecision(precision),
      mCallback(std::move(callback)) {
    mKey = key;
    TakeControl(control);
}

CFloatEditItem::CFloatEditItem(const std::string& key, QLineEdit* control, float** value,
                               float minimum, float maximum, uint8_t precision, CHintLine* hint,
                               CHelpBox* help, TChangeCallback callback)
    : CFloatEditItem(key, control, static_cast<float*>(nullptr), minimum, maximum, precision, hint,
                     help, std::move(callback)) {
    mValueRef = value;
}

bool CFloatEditItem::IsFocused() {
    return mActive && mControl->isEnabled() && NControls::IsShownWithParents(mControl);
}

void CFloatEditItem::BeginEdit() {
    mTyping = false;
    mEditing = true;
    if (mHint != nullptr) {
        mHint->Show();
    }
    NControls::SetEditing(mControl, true);
}

// Accepts whatever is shown: limits are applied key by key in KeyPress(), and a number still below
// the minimum is for the caller to find with IsInRange().
bool CFloatEditItem::Validate() {
    mEditing = false;
    NControls::SetEditing(mControl, false);
    return true;
}

float CFloatEditItem::GetValue() const {
    const QString text = mControl->text();
    if (!mActive || text.isEmpty() || text == "?") {
        return static_cast<float>(kUnsetReal);
    }
    return static_cast<float>(NUtils::ParseLeadingDouble(text.toStdString()));
}

// A zero shows a minus only while one is waiting for the next digit. Without that, a minimum below
// zero gives "+0.00".
QString CFloatEditItem::TextOf(double value) const {
    value = ZeroBelowPrecision(value, mPrecision);
    if (value == 0 && mNegativeEntry && mZeroMinus) {
        return Format(Form::Minus, mPrecision, 0.0);
    }
    return Format(mMinimum < 0 ? Form::Signed : Form::Plain, mPrecision, value == 0 ? 0.0 : value);
}

void CFloatEditItem::SetValue(float value) {
    if (!mActive) {
        return;
    }
    if (!IsUnset(static_cast<double>(value))) {
        value = static_cast<float>(ZeroBelowPrecision(value, mPrecision));
    }
    if (IsUnset(static_cast<double>(value))) {
        mControl->setText("?");
    } else if (mNegativeEntry && value == 0) {
        mControl->setText(Format(Form::Minus, mPrecision, 0.0));
    } else {
        mControl->setText(Format(mMinimum < 0 ? Form::Signed : Form::Plain, mPrecision,
                                 value == 0 ? 0.0 : static_cast<double>(value)));
    }
    if (mCallback) {
        mCallback(mControl, 0);
    }
}

// Works as the double item does, but an empty or "?" field counts as zero, and a refused key tells
// the operator the range in the hint line.
void CFloatEditItem::KeyPress(uint16_t key) {
    if (!mActive) {
        return;
    }
    if (HelpKey(key, mHelp)) {
        return;
    }
    const QString text = mControl->text();
    double current =
        text.isEmpty() || text == "?" ? 0.0 : NUtils::ParseLeadingDouble(text.toStdString());
    const bool wasTyping = mTyping;
    bool refused = false;
    if (!mTyping) {
        mValueBefore = static_cast<float>(current);
        // Fields with negative entry start from zero with a minus waiting, so no PlusMinus key is
        // needed.
        mZeroMinus = mNegativeEntry && (current == 0 || text == "?");
    }
    if (key == NKeyCode::Clear) {
        current = 0.0;
        if (mNegativeEntry) {
            mZeroMinus = true;
        }
    } else if (key == NKeyCode::Exit) {
        current = mValueBefore;
    } else if (key == NKeyCode::Increment || key == NKeyCode::Decrement) {
        const double candidate = Step(current, key == NKeyCode::Increment, mPrecision);
        if (InRange(candidate, mMinimum, mMaximum)) {
            current = candidate;
        } else {
            refused = true;
        }
    } else if (key >= NKeyCode::Digit0 && key <= NKeyCode::Digit9) {
        const double base = wasTyping ? current : 0.0;
        double candidate = 0.0;
        if (ShiftDigit(base, key - NKeyCode::Digit0, mPrecision, candidate)) {
            // A new number takes over the minus of the one it replaces, or the waiting one. The
            // waiting minus is then used up, as ShiftDigit() carries the sign on: at precision 2,
            // "-0.00" with the keys 5 and 2 shows -0.05 and -0.52.
            if ((!wasTyping && current < 0) || mZeroMinus) {
                candidate = -candidate;
                mZeroMinus = false;
            }
            if (InRange(candidate, mMinimum, mMaximum) || (candidate < mMinimum && mMinimum >= 0)) {
                current = candidate;
            } else {
                refused = true;
            }
        } else {
            refused = true;
        }
    } else if (key == NKeyCode::PlusMinus) {
        // Turning the sign does not end typing here: 1.25 becomes -1.25, and a following 3 gives
        // -12.53.
        if (mMinimum < 0 && 0 < mMaximum) {
            current = -current;
        }
        if (current == 0 && mNegativeEntry) {
            mZeroMinus = !mZeroMinus;
        }
    }
    mTyping = !(key == NKeyCode::Increment || key == NKeyCode::Decrement || key == NKeyCode::Enter);
    mControl->setText(TextOf(current));
    // An accepted key puts the plain hint back, which removes the range note of an earlier
    // refusal.
    if (refused) {
        SayRange();
    } else if (mHint != nullptr) {
        mHint->Show();
    }
    if (mCallback) {
        mCallback(mControl, key);
    }
}

void CFloatEditItem::SayRange() const {
    if (mHint == nullptr) {
        return;
    }
    // Limits are written in the field's own format: -5 to 5 at precision 1 reads "Range: -5.0 to
    // +5.0".
    mHint->ShowNote(
        QString("Range: %1 to %2")
            .arg(Format(mMinimum < 0 ? Form::Signed : Form::Plain, mPrecision, mMinimum),
                 Format(mMinimum < 0 ? Form::Signed : Form::Plain, mPrecision, mMaximum)));
}

void CFloatEditItem::LoadValue() {
    if (!mActive) {
        return;
    }
    if (mValueRef != nullptr) {
        // mValue is renewed only here. StoreValue() writes through it, so an item bound by
        // reference must be loaded before it is stored, and again after the screen points
        // elsewhere.
        mValue = *mValueRef;
    }
    if (mValue != nullptr) {
        SetValue(*mValue);
    } else {
        mControl->setText(QString());
    }
}

void CFloatEditItem::StoreValue() {
    if (mActive && mValue != nullptr) {
        *mValue = GetValue();
    }
}

QWidget* CFloatEditItem::GetControl() {
    return mControl;
}

void CFloatEditItem::SetVisible(bool visible) {
    if (mActive) {
        mControl->setVisible(visible);
    }
}

// The text is not redrawn; the flags show at the next SetValue() or key.
void CFloatEditItem::SetDisplayFlags(bool negativeEntry, bool zeroMinus) {
    mNegativeEntry = negativeEntry;
    mZeroMinus = zeroMinus;
}

// A value already shown is not checked against the new limits. The minimum also decides whether a
// plus is displayed, from the next redraw on.
void CFloatEditItem::SetLimits(float minimum, float maximum) {
    mMinimum = minimum;
    mMaximum = maximum;
}

void CFloatEditItem::SetHelpItems(CHintLine* hint, CHelpBox* help) {
    mHint = hint;
    mHelp = help;
}

// Leaves the binding as it is and runs no callback, but a StoreValue() after it writes unset.
void CFloatEditItem::ClearText() {
    if (mActive) {
        mControl->setText(QString());
    }
}

void CFloatEditItem::SetEnabled(bool enabled) {
    mControl->setEnabled(enabled);
}

bool CFloatEditItem::IsInRange() const {
    const float value = GetValue();
    return (mMinimum <= value && value <= mMaximum) || IsUnset(static_cast<double>(value));
}

// Activation discards the shown text in favour of the bound value.
void CFloatEditItem::SetActive(bool active) {
    mActive = active;
    if (active) {
        LoadValue();
    }
}
