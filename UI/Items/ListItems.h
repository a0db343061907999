#pragma once
// Choice items: one of a fixed set of translated choices (a list group), shown in an edit
// control (list item) or a combo box (combo item), stepped through with the keypad and written
// into a bound integer as the chosen entry's value. An integer that holds no valid choice
// carries NUtils::kUnsetInt (0x5A5A5A5A) and shows "?".

#include <cstdint>

#include "UI/Items/Textitemunit.h"

class CHelpBox;
class CHintLine;
class CListGroup;
class QComboBox;

struct TIntBinding {
    int32_t* value = nullptr;
    int32_t** valueRef = nullptr;
};

class CListEditItem : public CValueItem {
public:
    // `control` is a QLineEdit or a QTextEdit.
    CListEditItem(const std::string& key, QWidget* control, int32_t* value, CListGroup* group,
                  CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});
    CListEditItem(const std::string& key, QWidget* control, int32_t** value, CListGroup* group,
                  CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});
    CListEditItem(const std::string& key, QWidget* control, int32_t* right, int32_t* left,
                  CListGroup* group, CHintLine* hint, CHelpBox* help,
                  TChangeCallback callback = {});
    CListEditItem(const std::string& key, QWidget* control, int32_t** right, int32_t** left,
                  CListGroup* group, CHintLine* hint, CHelpBox* help,
                  TChangeCallback callback = {});

    bool IsFocused() override;
    void BeginEdit() override;
    bool Validate() override;
    void KeyPress(uint16_t key) override;
    void LoadValue() override;
    void StoreValue() override;
    QWidget* GetControl() override { return mControl; }
    void Toggle() override;
    void SetVisible(bool visible) override;
    void SetEye(char32_t eye) override;
    void SetCopyToOtherEye(bool copy) override { mCopyToOtherEye = copy; }
    void CopyToOtherEye() override;

    void SetListGroup(CListGroup* group);
    void SetValue(int32_t value);
    int32_t GetValue();
    void SetEnabled(bool enabled);
    void SetActive(bool active);
    bool GetActive() const { return mActive; }
    void SetBlank(bool blank);
    bool GetCopyToOtherEye() const { return mCopyToOtherEye; }
    // Shows a text of the screen's choosing in place of the choice (red in a plain edit).
    void ShowWarningText(const QString& text);

private:
    CListEditItem(const std::string& key, QWidget* control, CListGroup* group, CHintLine* hint,
                  CHelpBox* help, TChangeCallback callback);
    void ShowText(const QString& text, bool red = false);
    bool IsPlainEdit() const;

    QWidget* mControl;
    TIntBinding mCurrent;
    TIntBinding mRight;
    TIntBinding mLeft;
    CListGroup* mGroup;
    CHintLine* mHint;
    CHelpBox* mHelp;
    TChangeCallback mCallback;
    bool mActive = true;
    char32_t mEye = 'N';
    bool mCopyToOtherEye = false;
    bool mBlanked = false;
};

class CComboBoxItem : public CValueItem {
public:
    CComboBoxItem(const std::string& key, QComboBox* control, int32_t* value, CListGroup* group,
                  CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});
    CComboBoxItem(const std::string& key, QComboBox* control, int32_t* right, int32_t* left,
                  CListGroup* group, CHintLine* hint, CHelpBox* help,
                  TChangeCallback callback = {});

    bool IsFocused() override;
    void BeginEdit() override;
    bool Validate() override;
    void KeyPress(uint16_t key) override;
    void LoadValue() override;
    void StoreValue() override;
    QWidget* GetControl() override;
    // Takes the combo box's selection into the binding (the operator picked on the box).
    void Toggle() override;
    void SetVisible(bool visible) override;
    void SetEye(char32_t eye) override;
    void SetCopyToOtherEye(bool copy) override { mCopyToOtherEye = copy; }
    void CopyToOtherEye() override;

    void SetListGroup(CListGroup* group);
    void SetValue(int32_t value);
    int32_t GetValue();
    void SetEnabled(bool enabled);

private:
    // Removes a "?" the box shows for a value no entry has.
    void DropQuestionMark();

    QComboBox* mControl;
    TIntBinding mCurrent;
    TIntBinding mRight;
    TIntBinding mLeft;
    CListGroup* mGroup;
    CHintLine* mHint;
    CHelpBox* mHelp;
    TChangeCallback mCallback;
    char32_t mEye = 'N';
    bool mCopyToOtherEye = false;
};
