/*
 * Keeps the shown, English and translated forms of a screen's messages, hints and code texts. A
 * text setter fills the shown and English forms alike; Translate() then swaps the shown one,
 * falling back to English where a message box has no translated text. The export and import
 * methods pass each item's texts through a sheet row, and a box's import drops a translation whose
 * English no longer matches. Showing goes to the message service for boxes and to the status bar
 * for hints.
 */
#include "UI/Items/MessageItems.h"

#include "UI/Items/QtMessageService.h"
#include "UI/Items/StatusBar.h"

namespace {

// Splits at the first line feed: before it the title, after it the text; without one the title
// is empty.
void Split(const QString& joined, QString& title, QString& text) {
    // Only the first line feed divides, so a text of several lines survives: "A\nB\nC" gives title
    // "A" and text "B\nC". A title must therefore hold no line feed.
    const qsizetype at = joined.indexOf('\n');
    if (at < 0) {
        title.clear();
        text = joined;
    } else {
        title = joined.left(at);
        text = joined.mid(at + 1);
    }
}

}  // namespace

CMsgBox::CMsgBox(const std::string& key) {
    mKey = key;
}

void CMsgBox::SetTexts(const QString& title, const QString& text, uint32_t flags) {
    mShownTitle = mEnglishTitle = title;
    mShownText = mEnglishText = text;
    mFlags = flags;
    mTranslatedTitle.clear();
    mTranslatedText.clear();
}

int CMsgBox::Show(uint32_t flags) {
    return NUiMessages::Service().Show(mShownTitle.toStdString(), mShownText.toStdString(), flags);
}

void CMsgBox::ExportTexts(CLanguage& language, int& row) {
    const QString english = mEnglishTitle + "\n" + mEnglishText;
    QString translation;
    // A translation counts only when title and text are both there; otherwise the row is written
    // with an empty one.
    if (mTranslatedTitle.isEmpty() || mTranslatedText.isEmpty()) {
        mTranslatedText.clear();
    } else {
        translation = mTranslatedTitle + "\n" + mTranslatedText;
    }
    WriteSheetRow(language, row, english, translation);
    ++row;
}

void CMsgBox::ImportTexts(CLanguage& language, int& row) {
    QString english;
    QString translation;
    ReadSheetRow(language, row, english, translation);
    Split(english, mEnglishTitle, mEnglishText);
    Split(translation, mTranslatedTitle, mTranslatedText);
    // The row's translation is kept only if its English equals what the box shows now. Otherwise
    // the shown texts become the English ones and the translation is dropped, as it belongs to
    // other wording.
    if (mShownTitle == mEnglishTitle && mShownText == mEnglishText) {
        return;
    }
    mEnglishTitle = mShownTitle;
    mEnglishText = mShownText;
    mTranslatedTitle.clear();
    mTranslatedText.clear();
}

void CMsgBox::Translate(const TLookup& lookup) {
    if (!lookup) {
        return;
    }
    Split(QString::fromStdString(lookup(mSection, mKey)), mTranslatedTitle, mTranslatedText);
    // The text alone decides: an empty lookup result brings the English pair back, so a change of
    // language leaves no old translation on show.
    if (!mTranslatedText.isEmpty()) {
        mShownTitle = mTranslatedTitle;
        mShownText = mTranslatedText;
    } else {
        mShownTitle = mEnglishTitle;
        mShownText = mEnglishText;
    }
}

void CShownTextItem::ExportTexts(CLanguage& language, int& row) {
    StandardExport(language, row, mSheetEnglish, mTranslation);
}

void CShownTextItem::ImportTexts(CLanguage& language, int& row) {
    StandardImport(language, row, mShownText, mSheetEnglish, mTranslation);
}

void CShownTextItem::Translate(const TLookup& lookup) {
    if (lookup) {
        mShownText = StandardTranslate(lookup, mSheetEnglish, mTranslation);
    }
}

CHintLine::CHintLine(const std::string& key, TStatusBar* statusBar) : mStatusBar(statusBar) {
    mKey = key;
}

void CHintLine::SetText(const QString& text) {
    mShownText = mSheetEnglish = text;
    mTranslation.clear();
}

void CHintLine::Show() {
    if (mStatusBar != nullptr) {
        mStatusBar->SetPanelText(1, mShownText);
    }
}

// The note is not stored, so the next Show() puts the plain hint back.
void CHintLine::ShowNote(const QString& note) {
    if (mStatusBar != nullptr) {
        mStatusBar->SetPanelText(1, mShownText.isEmpty() ? note : mShownText + "  " + note);
    }
}

CStringItem::CStringItem(const std::string& key, const QString& english, int32_t width,
                         int32_t height) {
    mKey = key;
    mShownText = mSheetEnglish = mEnglish = english;
    mWidth = width;
    mHeight = height;
}

QString CStringItem::Format(const std::vector<NReportArg>& args) const {
    const std::string shown = mShownText.toStdString();
    const std::string english = mEnglish.toStdString();
    // The conversions are compared before filling, and a failed fill also falls through to the
    // English text below.
    if (shown != english && NUtils::KeepsConversionsOf(shown, english)) {
        const NUtils::NSafeFormatResult filled = NUtils::SafeFormatText(shown, args);
        if (filled.Ok()) {
            return QString::fromStdString(filled.text);
        }
    }
    return QString::fromStdString(NUtils::SafeFormatText(english, args).text);
}
