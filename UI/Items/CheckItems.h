#pragma once
// Check items: an on/off setting in a check box bound to a flag (0 off, anything else on; the
// item writes 0 or 1), a boolean parameter or an integer parameter, optionally per eye, toggled
// with the keypad or by a touch; and the translated caption of a check box.

#include <cstdint>

#include "UI/Items/Textitemunit.h"

class CHelpBox;
class CHintLine;
class NBoolParam;
class NIntParam;
class QCheckBox;

class CCheckEditItem : public CValueItem {
public:
    struct Binding {
        int32_t* flag = nullptr;
        NBoolParam* param = nullptr;
        int32_t** flagRef = nullptr;
        NIntParam** intParamRef = nullptr;
    };

    CCheckEditItem(const std::string& key, QCheckBox* box, int32_t* flag, CHintLine* hint,
                   CHelpBox* help, TChangeCallback callback = {});
    CCheckEditItem(const std::string& key, QCheckBox* box, NIntParam** param, CHintLine* hint,
                   CHelpBox* help, TChangeCallback callback = {});
    CCheckEditItem(const std::string& key, QCheckBox* box, int32_t* right, int32_t* left,
                   CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});
    CCheckEditItem(const std::string& key, QCheckBox* box, NBoolParam* right, NBoolParam* left,
                   CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});

    bool IsFocused() override;
    void BeginEdit() override;
    bool Validate() override;
    void KeyPress(uint16_t key) override;
    void LoadValue() override;
    void StoreValue() override;
    QWidget* GetControl() override;
    void Toggle() override;
    // Shows the inside of the box in yellow until the item is left.
    void Highlight() override;
    void SetVisible(bool visible) override;
    void SetEye(char32_t eye) override;
    void TakeEye(char32_t eye) override { BindEye(mEye, eye, mCurrent, mRight, mLeft); }
    void SetCopyToOtherEye(bool copy) override { mCopyToOtherEye = copy; }

    void SetChecked(int32_t flag);
    bool IsChecked() const;
    void SetEnabled(bool enabled);
    bool IsHighlighted() const;

private:
    CCheckEditItem(const std::string& key, QCheckBox* box, CHintLine* hint, CHelpBox* help,
                   TChangeCallback callback);

    QCheckBox* mBox;
    Binding mCurrent;
    Binding mRight;
    Binding mLeft;
    CHintLine* mHint;
    CHelpBox* mHelp;
    TChangeCallback mCallback;
    char32_t mEye = 'N';
    bool mCopyToOtherEye = false;
};

// The caption of a check box. The item owns the check box and destroys it with itself.
class CCheckBoxItem : public CDisplayItem {
public:
    CCheckBoxItem(const std::string& key, QCheckBox* box);
    ~CCheckBoxItem() override;

    void ExportTexts(CLanguage& language, int& row) override;
    void ImportTexts(CLanguage& language, int& row) override;
    void Translate(const TLookup& lookup) override;
    QWidget* GetCaptionControl() override;

private:
    QCheckBox* mBox;
    QString mEnglish;
    QString mSheetEnglish;
    QString mTranslation;
};
