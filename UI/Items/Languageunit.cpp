#include "UI/Items/Languageunit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <filesystem>
#include <map>
#include <mutex>

#include "UI/Files/Workbook.h"
#include "UI/Items/KeyCodes.h"
#include "UI/Items/KeyEvents.h"
#include "UI/Items/KeypadUnit.h"
#include "UI/Items/Textitemunit.h"
#include "language/NTranslationTables.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"

namespace {

CLanguage* gCurrent = nullptr;

const NLogSource& Log() {
    static const NLogSource source("Language");
    return source;
}

// The translation tables installed so far; filled once at start-up on the GUI thread.
std::map<std::string, TLookup>& Tables() {
    static std::map<std::string, TLookup> tables;
    return tables;
}

std::string SheetQuoted(const std::string& name) {
    std::string quoted;
    for (char c : name) {
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted;
}

void Bold(TWorksheet& sheet, int row, const std::vector<std::string>& texts) {
    for (size_t c = 0; c < texts.size(); ++c) {
        sheet.SetText(row, static_cast<int>(c) + 1, texts[c]);
        sheet.SetBold(row, static_cast<int>(c) + 1, true);
    }
}

}  // namespace

namespace NTranslationTables {

void Install(const std::string& language, TLookup lookup) {
    Tables()[language] = std::move(lookup);
}

void Install() {
    const auto adapt = [](NTranslation::LookupFunction lookup) -> TLookup {
        return [lookup](const std::string& section, const std::string& key) {
            return std::string(lookup(section.c_str(), key.c_str()));
        };
    };
    Install("Chinese", adapt(&Chinese::Lookup));
    Install("French", adapt(&French::Lookup));
    Install("German", adapt(&German::Lookup));
    Install("Italian", adapt(&Italian::Lookup));
    Install("Portuguese", adapt(&Portuguese::Lookup));
    Install("Spanish", adapt(&Spanish::Lookup));
}

TLookup Find(const std::string& language) {
    const auto found = Tables().find(language);
    if (found != Tables().end() && found->second) {
        return found->second;
    }
    return [](const std::string&, const std::string&) { return std::string(); };
}

void Clear() {
    Tables().clear();
}

}  // namespace NTranslationTables

CLanguage::CLanguage(bool translationMode) {
    const std::pair<const char*, int32_t> languages[] = {
        {"English", 0}, {"German", 2},     {"French", 1},  {"Italian", 3},
        {"Spanish", 4}, {"Portuguese", 5}, {"Chinese", 6}, {"Korean", 7}};
    for (const auto& [name, id] : languages) {
        const bool empty = id == 0 || id == 7;
        mLanguages.push_back(
            {name, id, empty ? NTranslationTables::Find("") : NTranslationTables::Find(name)});
    }
    if (translationMode) {
        mLanguages.push_back({"Greek", 7, NTranslationTables::Find("")});
    }
}

CLanguage::~CLanguage() {
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

CLanguage* CLanguage::Current() {
    return gCurrent;
}

void CLanguage::SetCurrent(CLanguage* language) {
    gCurrent = language;
}

void CLanguage::SetLanguageSource(std::function<int()> source) {
    mLanguageSource = std::move(source);
}

int CLanguage::CurrentLanguage() const {
    return mLanguageSource ? mLanguageSource() : 0;
}

std::string CLanguage::GetWorkbookFolder() const {
    if (!mWorkbookFolder.empty()) {
        return mWorkbookFolder;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path current = fs::current_path(ec);
    return (current.parent_path() / ".." / "Language").string();
}

TLookup CLanguage::LookupFor(int32_t id) const {
    for (const LanguageStruct& language : mLanguages) {
        if (language.id == id) {
            return language.lookup;
        }
    }
    return mLanguages.front().lookup;
}

void CLanguage::TranslateItems(const std::string&, TItemList& list) {
    const TLookup lookup = LookupFor(CurrentLanguage());
    for (CTextItem* item : list) {
        if (item != nullptr) {
            item->Translate(lookup);
        }
    }
}

void CLanguage::NameCell(int row, int column, const std::string& name) {
    if (mWorkbook != nullptr && mCells != nullptr) {
        mWorkbook->NameCell(mCells->GetName(), row, column, name);
    }
}

void CLanguage::ExportForm(const std::string& sheetName, TItemList& list) {
    ++mExportCount;
    for (const LanguageStruct& language : mLanguages) {
        ExportLanguage(language, sheetName, list);
    }
}

void CLanguage::ExportLanguage(const LanguageStruct& language, const std::string& sheetName,
                               TItemList& list) {
    namespace fs = std::filesystem;
    const fs::path folder(GetWorkbookFolder());
    const fs::path path = folder / (language.name + ".xlsx");
    const fs::path blank = folder / "Blank.xlsx";
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (!fs::exists(blank, ec)) {
            throw TWorkbookError("the workbook template " + blank.string() + " is missing");
        }
        fs::copy_file(blank, path, ec);
    }
    // An open workbook is worked on in a copy, which replaces it only when the whole export
    // went through: what a failed export leaves is what a failed write left in the file. The
    // copy is settled as the file read again would be, so the workbooks come out as written
    // and read at every screen.
    TWorkbook book;
    if (const auto open = mOpen.find(path.string()); open != mOpen.end()) {
        book = open->second->Copy();
        book.Settle();
    } else {
        book = TWorkbook::Load(path.string());
    }
    TWorksheet* sheet = book.FindSheet(sheetName);
    if (sheet == nullptr) {
        sheet = &book.AddSheet(sheetName);
    }
    mWorkbook = &book;
    mCells = sheet;
    struct Close {
        CLanguage& language;
        ~Close() {
            language.mWorkbook = nullptr;
            language.mCells = nullptr;
        }
    } close{*this};

    int row = 1;
    for (CTextItem* item : list) {
        if (item != nullptr) {
            item->ImportTexts(*this, row);
        }
    }
    row = 2;
    for (CTextItem* item : list) {
        if (item != nullptr) {
            item->ExportTexts(*this, row);
        }
    }
    Bold(*sheet, 1, {"Label", "Width", "Height", "English", language.name});
    for (int c = 1; c <= 4; ++c) {
        sheet->AutoFitColumn(c);
    }

    // The template carries the statistics sheet; one is made where it does not.
    TWorksheet* statistics = book.FindSheet("Statistics");
    if (statistics == nullptr) {
        statistics = &book.AddSheet("Statistics");
    }
    mCells = statistics;
    Bold(*statistics, 1, {"Screen", "Total Strings", "Translated", "Percent"});
    const int r = mExportCount + 2;
    const std::string quoted = SheetQuoted(sheetName);
    statistics->SetText(r, 1, sheetName);
    statistics->SetFormula(r, 2, "=COUNTA('" + quoted + "'!D2:D65535)");
    statistics->SetFormula(r, 3, "=COUNTA('" + quoted + "'!E2:E65535)");
    statistics->SetFormula(r, 4, NUtils::FormatC("=if(B%d=0,\"N/A\",C%d/B%d)", r, r, r));
    statistics->SetNumberFormat(r, 4, "0.0%");
    for (int c = 1; c <= 4; ++c) {
        statistics->AutoFitColumn(c);
    }
    if (mKeepOpen) {
        book.CheckStorable(path.string());
        mOpen[path.string()] = std::make_unique<TWorkbook>(std::move(book));
    } else {
        book.Save(path.string());
    }
    NLog::Write(Log(), NLogCategory::Ui, 4, "Exported %s to %s", sheetName.c_str(),
                path.string().c_str());
}

void CLanguage::BeginExports() {
    mOpen.clear();
    mKeepOpen = true;
}

void CLanguage::EndExports() {
    std::map<std::string, std::unique_ptr<TWorkbook>> open;
    open.swap(mOpen);
    mKeepOpen = false;
    std::string failures;
    for (const auto& [path, book] : open) {
        try {
            book->Save(path);
            NLog::Write(Log(), NLogCategory::Ui, 4, "Wrote %s", path.c_str());
        } catch (const TWorkbookError& e) {
            failures += (failures.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    if (!failures.empty()) {
        throw TWorkbookError(failures);
    }
}

void CLanguage::SetFormFontSize(QWidget* form, int size) {
    // A size in points, as the screens' fonts are sized (12 points are 16 pixels on the touch
    // screen's 96 dots per inch).
    if (form != nullptr) {
        QFont font = form->font();
        font.setPointSize(size);
        form->setFont(font);
    }
}

void CLanguage::SetFrameFontSize(QWidget* frame, int size) {
    SetFormFontSize(frame, size);
}

void CLanguage::FitCaptions(TItemList& list) {
    for (CTextItem* item : list) {
        if (item == nullptr) {
            continue;
        }
        // An edit's value changes as it is edited: a screen fits the edits it chooses itself.
        QWidget* control = item->GetCaptionControl();
        if (control == nullptr && qobject_cast<QLineEdit*>(item->GetControl()) == nullptr) {
            control = item->GetControl();
        }
        NControls::FitCaption(control);
    }
}

void CLanguage::DeleteItems(TItemList& list) {
    for (CTextItem*& item : list) {
        delete item;
        item = nullptr;
    }
}

void CLanguage::LoadItems(TItemList& list) {
    for (CTextItem* item : list) {
        if (item != nullptr) {
            item->LoadValue();
        }
    }
}

void CLanguage::StoreItems(TItemList& list) {
    for (CTextItem* item : list) {
        if (item != nullptr) {
            item->StoreValue();
        }
    }
}

void CLanguage::FindFocusedItem(TItemList& list, CTextItem*& current, int& index) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] != nullptr && list[i]->IsFocused()) {
            current = list[i];
            index = static_cast<int>(i);
            return;
        }
    }
    current = nullptr;
    index = static_cast<int>(list.size());
}

void CLanguage::SelectItemOfControl(QWidget* control, TItemList& list, int& index,
                                    CTextItem*& current) {
    for (index = 0; index < static_cast<int>(list.size()); ++index) {
        CTextItem* item = list[static_cast<size_t>(index)];
        if (item != nullptr && item->GetControl() == control && item->IsFocused()) {
            current = item;
            return;
        }
    }
}

void CLanguage::FocusItemOfControl(CTextItem* item, TItemList& list, int& index,
                                   CTextItem*& current) {
    if (current == nullptr || item == nullptr) {
        return;
    }
    current->Validate();
    SelectItemOfControl(item->GetControl(), list, index, current);
    current->BeginEdit();
}

void CLanguage::FindItemOfControl(QWidget* control, TItemList& list, int& index,
                                  CTextItem*& current, uint32_t pressedMs) {
    QWidget* previous = current != nullptr ? current->GetControl() : nullptr;
    const bool checkBox = qobject_cast<QCheckBox*>(control) != nullptr;
    const bool same = control == previous;
    if (!(same && !checkBox)) {
        if (current != nullptr && current->Validate()) {
            SelectItemOfControl(control, list, index, current);
            if (current != nullptr) {
                current->BeginEdit();
            }
        }
    }
    const bool combo = same && qobject_cast<QComboBox*>(control) != nullptr;
    if (!combo && !same && !checkBox) {
        return;
    }
    // The touch changes a value: it asks the access lock as a keypad key that changes one does,
    // before anything changes (a refusal leaves the value as it is).
    if (control != nullptr) {
        // The keypad class has no meta-object of its own: found by its name.
        auto* keypad =
            dynamic_cast<TKeypadFrame*>(control->window()->findChild<QWidget*>("Keypad"));
        if (keypad != nullptr && !keypad->PassesLock()) {
            return;
        }
    }
    if (combo) {
        current->Toggle();
        return;
    }
    // The touch goes to the screen as the plus key, as a key press would; it stays inside the
    // program rather than passing through the system's input queue. It carries the touch's time:
    // a screen that tells typed keys from a scan by the gap between presses must not measure the
    // gap to a key typed after the touch by when a busy screen got round to both.
    if (control != nullptr) {
        PostKeyCode(control->window(), NKeyCode::Plus, pressedMs);
    }
}

void CLanguage::DispatchKey(uint16_t key, TItemList& list, int& index, CTextItem*& current) {
    if (current == nullptr) {
        return;
    }
    if (key != NKeyCode::FieldDown && key != NKeyCode::FieldUp) {
        current->KeyPress(key);
        return;
    }
    if (!current->Validate()) {
        return;
    }
    const int size = static_cast<int>(list.size());
    if (size == 0) {
        return;
    }
    const int step = key == NKeyCode::FieldDown ? 1 : -1;
    // One round of the list at most: a list where nothing can take the focus leaves none current.
    for (int tried = 0; tried < size; ++tried) {
        index += step;
        if (index >= size) {
            index = 0;
        } else if (index < 0) {
            index = size - 1;
        }
        CTextItem* item = list[static_cast<size_t>(index)];
        if (item != nullptr && item->IsFocused()) {
            current = item;
            current->BeginEdit();
            return;
        }
    }
    current = nullptr;
    index = size;
}
