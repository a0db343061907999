#pragma once
// The base of every language-aware item of a screen. A screen keeps one ordered list of items:
// one per translatable text (captions, hint lines, message and help boxes, texts used by code,
// list choices) and one per edited value (number, text, list, combo and check items). The
// language manager walks that list: it translates every item, exports and imports the texts of
// the translation workbooks, loads and stores the values, moves the keypad focus and hands keys
// to the focused item. Items are made, used and deleted on the GUI thread only.
//
// Texts are UTF-8 outside the screens; items keep them as QString.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CHelpBox;
class CLanguage;
class QWidget;

// A translation table's lookup: (section, key) -> the text in its language, empty when the
// language has none. An empty function is the null lookup.
using TLookup = std::function<std::string(const std::string& section, const std::string& key)>;

// What an edit item calls after every value it shows and every key it handles.
using TChangeCallback = std::function<void(QWidget* control, uint16_t key)>;

class CTextItem {
public:
    CTextItem() = default;
    virtual ~CTextItem();
    CTextItem(const CTextItem&) = delete;
    CTextItem& operator=(const CTextItem&) = delete;

    // Writes the item's texts to the worksheet `language` has open at `row` and advances it by
    // the rows written.
    virtual void ExportTexts(CLanguage& language, int& row) = 0;
    // Reads the item's English and translation back from that worksheet, searching from `row`.
    virtual void ImportTexts(CLanguage& language, int& row) = 0;
    // Shows the text of the current language; the null lookup does nothing.
    virtual void Translate(const TLookup& lookup) = 0;
    // True when the item can take the keypad focus now.
    virtual bool IsFocused() = 0;
    virtual void BeginEdit() = 0;
    // The focus wants to leave; true lets it.
    virtual bool Validate() = 0;
    virtual void StopEdit() = 0;
    virtual void KeyPress(uint16_t key) = 0;
    virtual void LoadValue() = 0;
    virtual void StoreValue() = 0;
    // The control the operator touches for this item, or none.
    virtual QWidget* GetControl() = 0;
    // The control that shows the item's caption (a label, a button, a check box), or none.
    virtual QWidget* GetCaptionControl() { return nullptr; }
    // A touch on the control of the item that is already current.
    virtual void Toggle() = 0;
    virtual void Highlight() = 0;
    virtual void SetVisible(bool visible) = 0;
    // 'R' or 'L': an item bound to a right/left pair switches to that eye.
    virtual void SetEye(char32_t eye) = 0;
    // 'R' or 'L', after the job under the items was replaced: an item bound to a right/left pair
    // takes that eye's binding without storing what it shows into either eye (a load shows the
    // new job's value next).
    virtual void TakeEye(char32_t) {}
    virtual void SetCopyToOtherEye(bool copy) = 0;
    virtual void CopyToOtherEye() {}
    // The kind's name for type tests; only the number item answers one.
    virtual std::string ClassName() const { return std::string(); }

    // The screen's section, set once right after the screen built its list.
    void SetSection(const std::string& section) { mSection = section; }
    const std::string& GetKey() const { return mKey; }
    const std::string& GetSection() const { return mSection; }
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }

protected:
    // Writes key, width, height, English and translation into columns A to E of the row of the
    // worksheet `language` has open, and names the E cell after the key.
    void WriteSheetRow(CLanguage& language, int row, const QString& english,
                       const QString& translation);
    // Searches column A for the key from `row` on (wrapping once to row 2); where found, reads
    // the English (D) and the translation (E). The translation is empty when not found. `row`
    // ends where the search ended.
    void ReadSheetRow(CLanguage& language, int& row, QString& english, QString& translation);

    // The text behaviour most caption kinds share.
    void StandardExport(CLanguage& language, int& row, const QString& sheetEnglish,
                        const QString& translation);
    void StandardImport(CLanguage& language, int& row, const QString& english,
                        QString& sheetEnglish, QString& translation);
    // Looks the key up; answers the text to show (the translation, or the sheet English).
    QString StandardTranslate(const TLookup& lookup, const QString& sheetEnglish,
                              QString& translation) const;

    std::string mKey;
    std::string mSection;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

using TItemList = std::vector<CTextItem*>;

// An item without a value: to the focus and key operations it answers as nothing focusable.
class CDisplayItem : public CTextItem {
public:
    bool IsFocused() override { return false; }
    void BeginEdit() override {}
    bool Validate() override { return true; }
    void StopEdit() override {}
    void KeyPress(uint16_t) override {}
    void LoadValue() override {}
    void StoreValue() override {}
    QWidget* GetControl() override { return nullptr; }
    void Toggle() override {}
    void Highlight() override {}
    void SetVisible(bool) override {}
    void SetEye(char32_t) override {}
    void SetCopyToOtherEye(bool) override {}
};

// An edited value without texts of its own.
class CValueItem : public CTextItem {
public:
    void ExportTexts(CLanguage&, int&) override {}
    void ImportTexts(CLanguage&, int&) override {}
    void Translate(const TLookup&) override {}
    void StopEdit() override {}
    void Toggle() override {}
    void Highlight() override {}

protected:
    // The control an edit item writes to: its size is the item's, it shows the arrow cursor, and
    // it takes neither the keyboard focus nor typing (the operator edits through key codes only).
    void TakeControl(QWidget* control);
    // The help key (111) shows the item's help box, when it has one; true for the help key.
    static bool HelpKey(uint16_t key, CHelpBox* help);

    // The switch between the eyes of an item bound per eye: only from 'R' to 'L' or back. The
    // value is stored, copied to the other eye (`copy`, which knows whether to), the new eye's
    // binding taken and its value shown.
    template <typename Binding, typename Copy>
    void SwitchEye(char32_t& eye, char32_t next, Binding& current, const Binding& right,
                   const Binding& left, Copy copy) {
        if (!((eye == 'R' && next == 'L') || (eye == 'L' && next == 'R'))) {
            return;
        }
        StoreValue();
        copy();
        current = next == 'R' ? right : left;
        LoadValue();
        eye = next;
    }
    // The binding of an item bound per eye set to that eye's, nothing stored or loaded.
    template <typename Binding>
    static void BindEye(char32_t& eye, char32_t next, Binding& current, const Binding& right,
                        const Binding& left) {
        if ((eye == 'R' || eye == 'L') && (next == 'R' || next == 'L')) {
            current = next == 'R' ? right : left;
            eye = next;
        }
    }
};

// Helpers for the controls items write to.
class QAbstractButton;
class QTabWidget;

namespace NControls {
// A control's caption: a button's or label's text, a group box's title, a window's title, an
// edit's text, a tab page's tab text.
QString CaptionOf(const QWidget* control);
// A caption writes "&&" for one ampersand: buttons, group boxes and tabs read it so themselves;
// labels without a buddy and window titles are shown with the one ampersand.
void SetCaption(QWidget* control, const QString& caption);
// A button's caption broken into lines at its blanks so that each line fits the button less
// `margin` pixels (a button draws no word wrap of its own), as a translation left it on one line;
// a word too wide for the button breaks after its hyphens (Chinese between any two characters).
// A caption that still does not fit then gets the button's font a little smaller (see FitCaption):
// a screen wraps a caption once the button has its place and size.
void WrapCaption(QAbstractButton* button, int margin = 12);
// The width `text` takes in `font` as a control draws it, its lines one under another.
int TextWidth(const QFont& font, const QString& text);
// Whether the button's caption, as it stands, fits the room the button draws it in.
bool CaptionFits(const QAbstractButton* button);
// A translated caption wider than its label or button (check boxes and radio buttons included),
// a drop-down list's entry wider than the list, or an edit's text wider than the edit: a label
// whose height holds more lines wraps at its blanks, and a text that still does not fit gets the
// control's font a point (a pixel for a font sized in pixels) at a time smaller, down to two thirds
// of its own size (not below 8 points), until it fits. A caption that fits keeps the control's own
// font and wrapping, so a screen calls it after each translation and gets them back. A button's
// caption keeps its line breaks. A group box's title takes the smaller font alone: the controls in
// the box keep the box's own.
void FitCaption(QWidget* control);
// The side of its place a button takes room from when its caption needs more.
enum class TWidenTo { Left, Right };
// The button at `place` with its caption fitted (FitCaption); a caption that even the smallest
// font leaves too wide takes the pixels it lacks, at most `most`, from the room on `side` of the
// button, which a screen keeps free for it. A caption that fits keeps the place as it is.
void FitCaptionAt(QAbstractButton* button, const QRect& place, TWidenTo side, int most);
// The tabs of `tabs` in a smaller font (as FitCaption's) where they are wider together than the
// tab widget, which would otherwise show its scroll buttons; tabs that fit keep their own font.
void FitTabs(QTabWidget* tabs);
// The font FitCaption gives a control whose texts must each fit `room` on their own lines:
// `base` when they fit it, else a point (a pixel) at a time smaller down to two thirds of it.
QFont FontToFit(const QFont& base, const QStringList& texts, const QSize& room);
// The edit highlight: yellow while editing, the window colour otherwise.
void SetEditing(QWidget* control, bool editing);
bool IsEditing(const QWidget* control);
// The text colour of an edit.
void SetTextColour(QWidget* control, bool red);
// The control and its parent and grandparent (where they exist) are not hidden.
bool IsShownWithParents(const QWidget* control);
}  // namespace NControls
