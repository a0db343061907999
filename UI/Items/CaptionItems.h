#pragma once
// Caption items: the translated caption of one control of a screen (a button, a bitmap button,
// a label, a form, a group box, a panel, a tab page, or the tabs of a tab bar). Buttons,
// bitmap buttons and labels can share one control between several items, of which one at a
// time is caption-managed (SetAlternate); a button can take its caption from another control.

#include "UI/Items/Textitemunit.h"

class QAbstractButton;
class QGroupBox;
class QLabel;
class QTabBar;
class QWidget;

// The shared text state of a caption item.
class CCaptionItem : public CDisplayItem {
public:
    void ExportTexts(CLanguage& language, int& row) override;
    void ImportTexts(CLanguage& language, int& row) override;
    void Translate(const TLookup& lookup) override;

    const QString& GetEnglish() const { return mEnglish; }
    QWidget* GetCaptionControl() override { return mControl; }
    const QString& GetTranslation() const { return mTranslation; }

protected:
    CCaptionItem(const std::string& key, QWidget* control, const QString& english);
    // Puts the text on the control (the tab bar item splits it into tabs).
    virtual void Show(const QString& text);

    QWidget* mControl;
    QString mEnglish;
    QString mSheetEnglish;
    QString mTranslation;
};

// A caption item that can hand its control to another item of the same control.
class CAlternateCaptionItem : public CCaptionItem {
public:
    // Makes the item caption-managed or not; managed, it shows its text at once.
    void SetAlternate(bool managed);
    bool IsCaptionManaged() const { return mManaged; }

protected:
    using CCaptionItem::CCaptionItem;
    bool mManaged = true;
};

class CButtonItem : public CAlternateCaptionItem {
public:
    CButtonItem(const std::string& key, QAbstractButton* button, const QString& english);
    // Takes the button's caption from another control; the item has no text of its own.
    CButtonItem(const std::string& key, QAbstractButton* button, QWidget* captionSource);
    // English text: the button's caption now.
    CButtonItem(const std::string& key, QAbstractButton* button);

    void ExportTexts(CLanguage& language, int& row) override;
    void ImportTexts(CLanguage& language, int& row) override;
    void Translate(const TLookup& lookup) override;

private:
    QWidget* mCaptionSource = nullptr;
};

class CBitBtnItem : public CAlternateCaptionItem {
public:
    CBitBtnItem(const std::string& key, QAbstractButton* button, const QString& english);
    CBitBtnItem(const std::string& key, QAbstractButton* button);
    void Translate(const TLookup& lookup) override;
};

class CLabelItem : public CAlternateCaptionItem {
public:
    CLabelItem(const std::string& key, QLabel* label, const QString& english);
    CLabelItem(const std::string& key, QLabel* label);
    // Does nothing at all while not caption-managed.
    void Translate(const TLookup& lookup) override;
    void SetVisible(bool visible) override;
};

class CFormItem : public CCaptionItem {
public:
    CFormItem(const std::string& key, QWidget* form, const QString& english);
    CFormItem(const std::string& key, QWidget* form);
};

class CGroupBoxItem : public CCaptionItem {
public:
    CGroupBoxItem(const std::string& key, QGroupBox* box, const QString& english);
    CGroupBoxItem(const std::string& key, QGroupBox* box);
    void SetVisible(bool visible) override;
};

// A panel is a framed label.
class CPanelItem : public CCaptionItem {
public:
    CPanelItem(const std::string& key, QLabel* panel);
};

// The tab text of a page of a QTabWidget.
class CTabSheetItem : public CCaptionItem {
public:
    CTabSheetItem(const std::string& key, QWidget* page, const QString& english);
    CTabSheetItem(const std::string& key, QWidget* page);
};

// All tabs of a tab bar, one per line of the text.
class CTabControlItem : public CCaptionItem {
public:
    CTabControlItem(const std::string& key, QTabBar* tabs, const QString& english);

protected:
    void Show(const QString& text) override;
};
