#pragma once
// Text items: short texts typed through key codes (the keypad's digits, the keyboard frame's
// letters, clear, back, Enter and Exit) into an edit control: a name bound to a text buffer or
// a text parameter, the host's IP address, and the job number; and the translated default text
// of an edit that carries no value.

#include <cstdint>

#include "UI/Items/Textitemunit.h"

class CHelpBox;
class CHintLine;
class NStringParam;
class QLineEdit;

// The shared state of the typed-text items.
class CTypedTextItem : public CValueItem {
public:
    bool Validate() override;
    void StopEdit() override;
    QWidget* GetControl() override;
    void SetVisible(bool visible) override;
    void SetEye(char32_t) override {}
    void SetCopyToOtherEye(bool) override {}

    // Writes the edit's text, at most the maximum length, into `buffer` (maximum + 1 bytes).
    void GetText(char* buffer) const;

protected:
    CTypedTextItem(const std::string& key, QLineEdit* edit, CHintLine* hint, CHelpBox* help,
                   int32_t maximumLength, TChangeCallback callback);
    std::string EditText() const;
    // One key: back, Enter, Exit and clear edit the text as every typed text does; otherwise
    // `typed` (0 for none) is typed, appended only while typing and shorter than the maximum.
    // With `startsTyping` the first character typed replaces the old text. The change callback
    // is given `reported`.
    void Edit(uint16_t key, char typed, bool startsTyping, uint16_t reported);
    void ShowBuffer(const char* buffer);
    // Saves the text for Exit (when not typing yet), empties it and starts typing.
    void StartTyping(std::string& text);

    QLineEdit* mEdit;
    CHintLine* mHint;
    CHelpBox* mHelp;
    int32_t mMaximumLength;
    QString mSavedText;
    bool mTyping = false;
    TChangeCallback mCallback;
};

class CNameEditItem : public CTypedTextItem {
public:
    CNameEditItem(const std::string& key, QLineEdit* edit, char* buffer, int32_t maximumLength,
                  CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});
    CNameEditItem(const std::string& key, QLineEdit* edit, NStringParam** param,
                  int32_t maximumLength, CHintLine* hint, CHelpBox* help,
                  TChangeCallback callback = {});

    bool IsFocused() override;
    void BeginEdit() override;
    void KeyPress(uint16_t key) override;
    void LoadValue() override;
    void StoreValue() override;

    void SetText(const std::string& text);

private:
    // The part of a text the edit shows: at most the maximum length.
    std::string Shown(const std::string& text) const;

    char* mBuffer = nullptr;
    NStringParam** mParam = nullptr;
};

class CIPAddress : public CTypedTextItem {
public:
    CIPAddress(const std::string& key, QLineEdit* edit, char** buffer, int32_t maximumLength,
               CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});

    bool IsFocused() override;
    void BeginEdit() override;
    void KeyPress(uint16_t key) override;
    void LoadValue() override;
    void StoreValue() override;
    void StopEdit() override {}

    void SetText(const std::string& text);

private:
    char** mBuffer;
};

class CJobNumber : public CTypedTextItem {
public:
    CJobNumber(const std::string& key, QLineEdit* edit, char* buffer, int32_t maximumLength,
               CHintLine* hint, CHelpBox* help, TChangeCallback callback = {});

    bool IsFocused() override;
    void BeginEdit() override;
    void KeyPress(uint16_t key) override;
    void LoadValue() override;
    // The job screen reads the edit itself when the operator presses Enter.
    void StoreValue() override {}

    void SetText(const std::string& text);

private:
    char* mBuffer;
};

// An edit's default text in the workbooks; the edit's text is never replaced.
class CEditItem : public CDisplayItem {
public:
    CEditItem(const std::string& key, QLineEdit* edit, const QString& english);
    void ExportTexts(CLanguage& language, int& row) override;
    void ImportTexts(CLanguage& language, int& row) override;
    void Translate(const TLookup&) override {}

private:
    QString mEnglish;
    QString mSheetEnglish;
    QString mTranslation;
};
