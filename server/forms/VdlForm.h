#pragma once
// TVdlForm: the base of the server library's own forms. Every time a form is shown it takes its
// caption and the texts of its controls from the language text files of the common data: a
// control's `Tag` is its text number in the form's section (the form's name, or the class names
// of its class chain). Forms are designed with placeholder texts and appear in the current
// language. Showing also resets the soft-key bars, selects the text of an active number field and
// fires OnFormReady 200 ms later.
//
// Keys of a section: "Caption"; the tag (caption or text); minus the tag (hint); tag "_" index
// (list items from 0, soft-key levels 1 to 3). Tags of 100000 and above read section
// "CommonText", 80000 to 89999 "CommonAppText" (captions and items; hints stay in the form's
// section). A text "?" keeps the designed caption, or means no hint.
//
// A developer mode writes the text files from the forms (EnableStoreText, then Ctrl+T); while it
// is on, forms read no texts.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace Corvan {

class TVdlForm : public QDialog {
    Q_OBJECT

public:
    explicit TVdlForm(QWidget* parent = nullptr);
    ~TVdlForm() override;

    bool TextSectionNameIsTypeName() const { return fTextSectionNameIsTypeName; }
    void SetTextSectionNameIsTypeName(bool value) { fTextSectionNameIsTypeName = value; }
    // The class name with TextSectionNameIsTypeName, else the form's name.
    QString TextSectionName() const;
    // The classes of the form's chain below TVdlForm, the nearest to TVdlForm first.
    QStringList ClassChain() const;

    virtual void SetupFormTexts(const QString& section);
    virtual void SetupForm();
    virtual void Show();
    virtual int ShowModal();

    // The text of key "Caption" in the section (the form's name without one); empty while the
    // text-file generation is on.
    QString ReadCaption(const QString& section) const;
    QString ReadCaption() const;

    // Fired once per show, 200 ms after it (the sender is the timer).
    std::function<void(QObject*)> OnFormReady;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ResetSoftkeyBars();
    void AfterShow();

    bool fTextSectionNameIsTypeName = false;
};

// The texts of one section applied to a control as the form base applies them (exposed for
// forms that hold controls outside their own children).
void ApplyControlTexts(QObject* control, const QString& section, bool typeNameSections,
                       const QString& formCaption);

// The text-file generation of the form base. EnableStoreText switches it on: a German file name
// and the other language files (bare names are taken in the data folder), sorting on or off.
void EnableStoreText(const std::string& germanTextFile,
                     const std::vector<std::string>* otherTextFiles, bool sort);
void DisableStoreText();
bool StoreTextActive();
// One generation run over every form of the application (what Ctrl+T does while it is on).
void GenerateTextFiles();

}  // namespace Corvan
