/*
 * Keeps the English and translated texts of a control and puts the right one on it. Export, import
 * and lookup go through the Standard helpers of the base, and the result reaches the control
 * through the virtual Show, which the tab bar item replaces. Where several items share a control,
 * the managed flag decides which of them may write the caption. Sizes and default English texts
 * are read from the control once, in the constructors, so the control needs its size and English
 * caption before its item is made.
 */
#include "UI/Items/CaptionItems.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

CCaptionItem::CCaptionItem(const std::string& key, QWidget* control, const QString& english)
    : mControl(control), mEnglish(english), mSheetEnglish(english) {
    mKey = key;
}

// The sheet's English text is exported, not mEnglish; the two start out equal.
void CCaptionItem::ExportTexts(CLanguage& language, int& row) {
    StandardExport(language, row, mSheetEnglish, mTranslation);
}

void CCaptionItem::ImportTexts(CLanguage& language, int& row) {
    StandardImport(language, row, mEnglish, mSheetEnglish, mTranslation);
}

// Without a lookup the control keeps the caption it has.
void CCaptionItem::Translate(const TLookup& lookup) {
    if (lookup) {
        Show(StandardTranslate(lookup, mSheetEnglish, mTranslation));
    }
}

void CCaptionItem::Show(const QString& text) {
    NControls::SetCaption(mControl, text);
}

// Giving up the control leaves its caption as it is, until the item that takes over shows its own.
// An item without a translation falls back to the English text.
void CAlternateCaptionItem::SetAlternate(bool managed) {
    mManaged = managed;
    if (managed) {
        Show(mTranslation.isEmpty() ? mSheetEnglish : mTranslation);
    }
}

// --- Buttons ---------------------------------------------------------------------------------

CButtonItem::CButtonItem(const std::string& key, QAbstractButton* button, const QString& english)
    : CAlternateCaptionItem(key, button, english) {
    mWidth = button->width();
    mHeight = button->height();
}

CButtonItem::CButtonItem(const std::string& key, QAbstractButton* button, QWidget* captionSource)
    : CAlternateCaptionItem(key, button, QString()), mCaptionSource(captionSource) {
    mWidth = button->width();
    mHeight = button->height();
}

// Reads the caption at this moment, so an item made after the button was translated would take the
// translation for its English text.
CButtonItem::CButtonItem(const std::string& key, QAbstractButton* button)
    : CButtonItem(key, button, button->text()) {}

void CButtonItem::ExportTexts(CLanguage& language, int& row) {
    // A borrowed caption takes part in neither export nor import, so `row` stays where it was in
    // both.
    if (mCaptionSource == nullptr) {
        CAlternateCaptionItem::ExportTexts(language, row);
    }
}

void CButtonItem::ImportTexts(CLanguage& language, int& row) {
    if (mCaptionSource == nullptr) {
        CAlternateCaptionItem::ImportTexts(language, row);
    }
}

void CButtonItem::Translate(const TLookup& lookup) {
    if (mCaptionSource != nullptr) {
        // Copies the caption the source shows now, even without a lookup, so the source has to be
        // translated before this item.
        if (mManaged) {
            Show(NControls::CaptionOf(mCaptionSource));
        }
        return;
    }
    if (!lookup) {
        return;
    }
    // The lookup is made even while another item manages the button; only the showing depends on
    // mManaged.
    const QString text = StandardTranslate(lookup, mSheetEnglish, mTranslation);
    if (mManaged) {
        Show(text);
    }
}

CBitBtnItem::CBitBtnItem(const std::string& key, QAbstractButton* button, const QString& english)
    : CAlternateCaptionItem(key, button, english) {
    mWidth = button->width();
    mHeight = button->height();
}

CBitBtnItem::CBitBtnItem(const std::string& key, QAbstractButton* button)
    : CBitBtnItem(key, button, button->text()) {}

void CBitBtnItem::Translate(const TLookup& lookup) {
    if (!lookup) {
        return;
    }
    const QString text = StandardTranslate(lookup, mSheetEnglish, mTranslation);
    if (mManaged) {
        Show(text);
    }
}

// --- Labels, forms, boxes, panels, tabs ----------------------------------------------------------

CLabelItem::CLabelItem(const std::string& key, QLabel* label, const QString& english)
    : CAlternateCaptionItem(key, label, english) {
    mWidth = label->minimumWidth();
    mHeight = label->minimumHeight();
}

CLabelItem::CLabelItem(const std::string& key, QLabel* label)
    : CLabelItem(key, label, label->text()) {}

void CLabelItem::Translate(const TLookup& lookup) {
    // Unlike the buttons, an unmanaged label skips the lookup as well, so a later
    // SetAlternate(true) shows the texts as they stood before.
    if (mManaged) {
        CAlternateCaptionItem::Translate(lookup);
    }
}

void CLabelItem::SetVisible(bool visible) {
    mControl->setVisible(visible);
}

CFormItem::CFormItem(const std::string& key, QWidget* form, const QString& english)
    : CCaptionItem(key, form, english) {}

CFormItem::CFormItem(const std::string& key, QWidget* form)
    : CFormItem(key, form, form->windowTitle()) {}

CGroupBoxItem::CGroupBoxItem(const std::string& key, QGroupBox* box, const QString& english)
    : CCaptionItem(key, box, english) {
    mWidth = box->width();
    mHeight = box->height();
}

CGroupBoxItem::CGroupBoxItem(const std::string& key, QGroupBox* box)
    : CGroupBoxItem(key, box, box->title()) {}

void CGroupBoxItem::SetVisible(bool visible) {
    mControl->setVisible(visible);
}

CPanelItem::CPanelItem(const std::string& key, QLabel* panel)
    : CCaptionItem(key, panel, panel->text()) {
    mWidth = panel->minimumWidth();
}

CTabSheetItem::CTabSheetItem(const std::string& key, QWidget* page, const QString& english)
    : CCaptionItem(key, page, english) {
    mWidth = page->minimumWidth();
}

CTabSheetItem::CTabSheetItem(const std::string& key, QWidget* page)
    : CTabSheetItem(key, page, NControls::CaptionOf(page)) {}

CTabControlItem::CTabControlItem(const std::string& key, QTabBar* tabs, const QString& english)
    : CCaptionItem(key, tabs, english) {
    mWidth = tabs->width();
    mHeight = tabs->height();
}

void CTabControlItem::Show(const QString& text) {
    // The cast holds because the constructor accepts nothing but a QTabBar.
    auto* tabs = static_cast<QTabBar*>(mControl);
    const QStringList lines = text.split('\n');
    // Surplus tabs go from the end, so the indexes of the others stay valid: with three tabs,
    // "A\nB" removes tab 2 and renames tabs 0 and 1. An empty text still splits into one empty
    // line and leaves one untitled tab.
    while (tabs->count() > lines.size()) {
        tabs->removeTab(tabs->count() - 1);
    }
    for (int i = 0; i < lines.size(); ++i) {
        if (i < tabs->count()) {
            tabs->setTabText(i, lines[i]);
        } else {
            tabs->addTab(lines[i]);
        }
    }
}
