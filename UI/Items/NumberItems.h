#pragma once
// Number edit items: a number shown in an edit control and edited only through key codes
// (digits shift in at the last decimal, increment and decrement step by one unit of it, clear,
// exit, plus/minus), bound to a double or a parameter, optionally per eye, with limits, a
// precision and an out-of-range warning. A number that is not set holds the largest
// single-precision value (NUtils::kUnsetReal), shown as "?" or as a blank.

#include <cstdint>

#include "UI/Items/Textitemunit.h"

class CHelpBox;
class CHintLine;
class CStringItem;
class NDoubleParam;
class QLineEdit;

class CDoubleEditItem : public CValueItem {
public:
    struct Binding {
        double* value = nullptr;
        double** valueRef = nullptr;
        NDoubleParam* param = nullptr;
        NDoubleParam** paramRef = nullptr;
    };

    // A reference to a double (re-read at every load).
    CDoubleEditItem(const std::string& key, QLineEdit* control, double** value, double minimum,
                    double maximum, uint8_t precision, CHintLine* hint, CHelpBox* help,
                    TChangeCallback callback = {});
    // A reference to a parameter.
    CDoubleEditItem(const std::string& key, QLineEdit* control, NDoubleParam** param,
                    double minimum, double maximum, uint8_t precision, CHintLine* hint,
                    CHelpBox* help, TChangeCallback callback = {});
    // Right and left references to parameters; the item starts on the right eye.
    CDoubleEditItem(const std::string& key, QLineEdit* control, NDoubleParam** right,
                    NDoubleParam** left, double minimum, double maximum, uint8_t precision,
                    CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});
    // Right and left parameters; the item starts on the right eye.
    CDoubleEditItem(const std::string& key, QLineEdit* control, NDoubleParam* right,
                    NDoubleParam* left, double minimum, double maximum, uint8_t precision,
                    CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});

    bool IsFocused() override;
    void BeginEdit() override;
    bool Validate() override;
    void KeyPress(uint16_t key) override;
    void LoadValue() override;
    void StoreValue() override;
    QWidget* GetControl() override;
    void SetVisible(bool visible) override;
    void SetEye(char32_t eye) override;
    void TakeEye(char32_t eye) override { BindEye(mEye, eye, mCurrent, mRight, mLeft); }
    void SetCopyToOtherEye(bool copy) override { mCopyToOtherEye = copy; }
    void CopyToOtherEye() override;
    std::string ClassName() const override { return "CDoubleEditItem"; }

    // Shows a value (not written to the binding).
    void SetValue(double value);
    // The value the control shows; the not-set value for "?", a blank or an empty text.
    double GetValue() const;
    void SetDisplayFlags(bool signedDisplay, bool negative);
    void AllowUnset() { mAllowUnset = true; }
    void AllowBlank() { mAllowBlank = true; }
    void SetActive(bool active);
    bool GetActive() const { return mActive; }
    void SetBlank(bool blank);
    void SetEnabled(bool enabled);
    bool IsEmpty() const;
    bool IsInRange() const;
    double GetMinimum() const { return mMinimum; }
    double GetMaximum() const { return mMaximum; }
    void SetMaximum(double maximum) { mMaximum = maximum; }
    uint8_t GetPrecision() const { return mPrecision; }
    bool GetCopyToOtherEye() const { return mCopyToOtherEye; }
    bool IsEditing() const { return mEditing; }
    // The title and message of the out-of-range warning; each "%%0.%df" of the message becomes
    // the value with the item's decimals, for the value, the minimum and the maximum in turn.
    void SetRangeTexts(CStringItem* title, CStringItem* message);

private:
    CDoubleEditItem(const std::string& key, QLineEdit* control, double minimum, double maximum,
                    uint8_t precision, CHintLine* hint, CHelpBox* help, TChangeCallback callback);
    QString TextOf(double value) const;

    QLineEdit* mControl;
    Binding mCurrent;
    Binding mRight;
    Binding mLeft;
    CHintLine* mHint;
    CHelpBox* mHelp;
    double mMinimum;
    double mMaximum;
    uint8_t mPrecision;
    QString mBuffer;
    bool mSignedDisplay = false;
    bool mDefaultSign = false;
    bool mTyping = false;
    bool mEditing = false;
    bool mNegative = false;
    double mValueBefore = 0.0;
    bool mAllowUnset = false;
    bool mAllowBlank = false;
    TChangeCallback mCallback;
    char32_t mEye = 'N';
    bool mCopyToOtherEye = false;
    bool mActive = true;
    bool mBlanked = false;
    CStringItem* mRangeTitle = nullptr;
    CStringItem* mRangeMessage = nullptr;
};

// The single-precision number item of the calibration and setup screens, bound to a float.
class CFloatEditItem : public CValueItem {
public:
    CFloatEditItem(const std::string& key, QLineEdit* control, float* value, float minimum,
                   float maximum, uint8_t precision, CHintLine* hint, CHelpBox* help,
                   TChangeCallback callback = {});
    CFloatEditItem(const std::string& key, QLineEdit* control, float** value, float minimum,
                   float maximum, uint8_t precision, CHintLine* hint, CHelpBox* help,
                   TChangeCallback callback = {});

    bool IsFocused() override;
    void BeginEdit() override;
    bool Validate() override;
    void KeyPress(uint16_t key) override;
    void LoadValue() override;
    void StoreValue() override;
    QWidget* GetControl() override;
    void SetVisible(bool visible) override;
    void SetEye(char32_t) override {}
    void SetCopyToOtherEye(bool copy) override { mCopyToOtherEye = copy; }

    void SetValue(float value);
    float GetValue() const;
    void SetDisplayFlags(bool negativeEntry, bool zeroMinus);
    void SetPrecision(uint8_t precision) { mPrecision = precision; }
    void SetLimits(float minimum, float maximum);
    void SetHelpItems(CHintLine* hint, CHelpBox* help);
    void ClearText();
    void SetEnabled(bool enabled);
    bool IsInRange() const;
    float GetMinimum() const { return mMinimum; }
    float GetMaximum() const { return mMaximum; }
    void SetActive(bool active);

private:
    QString TextOf(double value) const;
    // A key that would have left the range was dropped: the hint line says the range.
    void SayRange() const;

    QLineEdit* mControl;
    float* mValue = nullptr;
    float** mValueRef = nullptr;
    CHintLine* mHint;
    CHelpBox* mHelp;
    float mMinimum;
    float mMaximum;
    uint8_t mPrecision;
    bool mNegativeEntry = false;
    bool mTyping = false;
    bool mEditing = false;
    bool mZeroMinus = false;
    float mValueBefore = 0.0f;
    TChangeCallback mCallback;
    bool mCopyToOtherEye = false;
    bool mActive = true;
};
