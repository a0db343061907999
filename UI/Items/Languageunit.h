#pragma once
// The language manager: the list of languages with the lookups of their translation tables,
// and the operations the screens run on their item lists (translate, load, store, delete, focus
// and keys), and, in translation mode, the export of every screen's texts to one workbook per
// language that keeps the translations already made.
//
// The start-up makes one instance and publishes it (Current) for its own use; the screens,
// dialogs and shared pieces are handed it by the start-up or by their owner. Everything runs on
// the GUI thread.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UI/Items/Textitemunit.h"

class QWidget;
class TWorkbook;
class TWorksheet;

struct LanguageStruct {
    std::string name;
    int32_t id = 0;
    TLookup lookup;
};

// Where the manager finds the translation tables: one lookup per language name ("German" …).
// Until a table is installed its language answers nothing, so its screens show their English
// texts; English and Korean never have texts.
namespace NTranslationTables {
void Install(const std::string& language, TLookup lookup);
// Installs the built-in tables of Chinese, French, German, Italian, Portuguese and Spanish; the
// start-up calls it before it makes the manager, which takes each language's lookup when it is
// made.
void Install();
// The installed lookup, or one that always answers an empty text.
TLookup Find(const std::string& language);
// Takes every table out again (tests).
void Clear();
}  // namespace NTranslationTables

class CLanguage {
public:
    // `translationMode` adds the ninth language, whose only use is a workbook of its own.
    explicit CLanguage(bool translationMode = false);
    ~CLanguage();
    CLanguage(const CLanguage&) = delete;
    CLanguage& operator=(const CLanguage&) = delete;

    static CLanguage* Current();
    static void SetCurrent(CLanguage* language);

    // Where the current language comes from (the settings' "Language", read at every
    // translate); without a source, English.
    void SetLanguageSource(std::function<int()> source);
    // The folder of the workbooks; by default "Language" beside the data folder's parent, as
    // the translators' folder has always been placed.
    void SetWorkbookFolder(const std::string& folder) { mWorkbookFolder = folder; }
    std::string GetWorkbookFolder() const;

    const std::vector<LanguageStruct>& GetLanguages() const { return mLanguages; }
    // The lookup of the first language with that id; English's for an id that none has.
    TLookup LookupFor(int32_t id) const;

    void TranslateItems(const std::string& section, TItemList& list);
    // Exports the screen's items to the sheet named `sheetName` of every language's workbook,
    // keeping the translations whose English still matches, and fills the statistics sheet.
    // Throws TWorkbookError when a workbook cannot be made, read or written.
    void ExportForm(const std::string& sheetName, TItemList& list);
    // Between these two the exports keep every language's workbook open: each is read once,
    // every screen's export adds to it (a screen whose export fails leaves it as it was, and
    // one that would make it unwritable fails), and EndExports writes each once. Without them
    // every export reads and writes the workbooks itself. EndExports writes every workbook it
    // can and throws TWorkbookError naming those it could not; the open workbooks are closed
    // either way (the manager's deletion drops them unwritten).
    void BeginExports();
    void EndExports();
    int GetExportCount() const { return mExportCount; }

    static void SetFormFontSize(QWidget* form, int size);
    static void SetFrameFontSize(QWidget* frame, int size);
    // The captions of the items' labels, buttons and lists that do not fit them in a smaller font
    // or wrapped (NControls::FitCaption); a screen calls it after translating them and setting its
    // font size. Edits are left to their screens.
    static void FitCaptions(TItemList& list);

    // The list operations need no language; they are the same for every manager.
    // Deletes every item (empty entries are skipped) and empties the entries.
    static void DeleteItems(TItemList& list);
    static void LoadItems(TItemList& list);
    static void StoreItems(TItemList& list);

    static void FindFocusedItem(TItemList& list, CTextItem*& current, int& index);
    // A touch on a control: moves the focus to its item (when the current one lets go), toggles
    // a current combo box, and hands a touch on a check box or on the current item's own control
    // to the screen as the plus key (107), posted to the control's window. `pressedMs`: when
    // the touch was made (the input event's timestamp; 0 where none is known), carried by the key.
    static void FindItemOfControl(QWidget* control, TItemList& list, int& index,
                                  CTextItem*& current, uint32_t pressedMs = 0);
    static void SelectItemOfControl(QWidget* control, TItemList& list, int& index,
                                    CTextItem*& current);
    static void FocusItemOfControl(CTextItem* item, TItemList& list, int& index,
                                   CTextItem*& current);
    // Field down (40) and up (38) move the focus to the next item that can take it, wrapping at
    // the ends; every other key goes to the current item.
    static void DispatchKey(uint16_t key, TItemList& list, int& index, CTextItem*& current);

    // The worksheet of the export under way, or none.
    TWorksheet* GetCells() const { return mCells; }
    // Names a cell of the open worksheet.
    void NameCell(int row, int column, const std::string& name);

private:
    int CurrentLanguage() const;
    void ExportLanguage(const LanguageStruct& language, const std::string& sheetName,
                        TItemList& list);

    std::vector<LanguageStruct> mLanguages;
    int mExportCount = 0;
    std::function<int()> mLanguageSource;
    std::string mWorkbookFolder;
    // The workbook and sheet of the export under way.
    TWorkbook* mWorkbook = nullptr;
    TWorksheet* mCells = nullptr;
    // The workbooks kept open between BeginExports and EndExports, by path.
    bool mKeepOpen = false;
    std::map<std::string, std::unique_ptr<TWorkbook>> mOpen;
};
