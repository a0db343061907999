#pragma once
// Texts that belong to no control's caption: a screen's message boxes, the help box and hint
// line of an edit item, and texts that code uses. In the workbook a box takes one row with its
// title and text joined by a line feed.

#include <cstdint>
#include <vector>

#include "UI/Items/Textitemunit.h"
#include "src/utils/core/NSafeFormat.h"

class TStatusBar;

class CMsgBox : public CDisplayItem {
public:
    explicit CMsgBox(const std::string& key);

    void SetTexts(const QString& title, const QString& text, uint32_t flags = 0);
    // Shows the box through the program's message service with the given flags and answers the
    // button pressed (1 OK, 2 Cancel, 6 Yes, 7 No …).
    int Show(uint32_t flags);
    int ShowDefault() { return Show(mFlags); }

    const QString& GetTitle() const { return mShownTitle; }
    const QString& GetText() const { return mShownText; }

    void ExportTexts(CLanguage& language, int& row) override;
    void ImportTexts(CLanguage& language, int& row) override;
    void Translate(const TLookup& lookup) override;

private:
    QString mShownTitle;
    QString mShownText;
    QString mEnglishTitle;
    QString mEnglishText;
    QString mTranslatedTitle;
    QString mTranslatedText;
    uint32_t mFlags = 0;
};

// The help box of an edit item: a message box by another name.
class CHelpBox : public CMsgBox {
public:
    using CMsgBox::CMsgBox;
};

// The shared behaviour of hint lines and string items.
class CShownTextItem : public CDisplayItem {
public:
    const QString& GetText() const { return mShownText; }

    void ExportTexts(CLanguage& language, int& row) override;
    void ImportTexts(CLanguage& language, int& row) override;
    void Translate(const TLookup& lookup) override;

protected:
    QString mShownText;
    QString mSheetEnglish;
    QString mTranslation;
};

// The one-line hint of an edit item, written to panel 1 of the screen's status bar when the
// item begins editing.
class CHintLine : public CShownTextItem {
public:
    CHintLine(const std::string& key, TStatusBar* statusBar);
    void SetText(const QString& text);
    void Show();
    // Shows `note` after the hint (in its place while the hint is empty): what the field just
    // refused, said where the operator reads the field's hint.
    void ShowNote(const QString& note);

private:
    TStatusBar* mStatusBar;
};

// A text that code uses (a caption the screen sets itself, a part of a message).
class CStringItem : public CShownTextItem {
public:
    CStringItem(const std::string& key, const QString& english, int32_t width = 0,
                int32_t height = 0);

    // The shown text with its conversions filled from `args` by the checked formatter. A shown
    // text that cannot take them (a translation with other conversions, a value of the wrong
    // kind) gives way to the English text, filled the same way.
    QString Format(const std::vector<NReportArg>& args) const;

private:
    QString mEnglish;
};
