// The text-file generation of the form base: walks every form of the application, collects the
// designed texts of their tagged controls and brings the German master text file and the other
// language files up to date. New texts are added, changed ones stay beside their new version
// ("_Modified"), texts without a control are set aside ("_Unused"), and every change goes to a
// log file. Language files get new texts as the German text with "#" in front, for translation.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <memory>
#include <mutex>

#include "server/base/CommonData.h"
#include "server/base/ServerServices.h"
#include "server/base/VdlFormat.h"
#include "server/base/vdl_IniFiles.h"
#include "server/forms/RandformBox.h"
#include "server/forms/SoftkeyList.h"
#include "server/forms/VdlComboBox.h"
#include "server/forms/VdlCommon.h"
#include "server/forms/VdlEdit.h"
#include "server/forms/VdlForm.h"
#include "server/forms/VdlLabel.h"

namespace Corvan {

namespace {

constexpr char kTitle[] = "Generate Text Files";

// The process-wide state of the mode; used on the GUI thread, the flag read anywhere.
struct TStoreTextState {
    std::mutex lock;  // guards every field
    bool active = false;
    bool sort = false;
    std::string germanFile;
    std::string logFile = "Log.txt";
    std::vector<std::string> otherFiles;
};

TStoreTextState& State() {
    static TStoreTextState state;
    return state;
}

// Keeps the slash, so a file name can be appended directly: "lang/de.txt" gives "lang/", and a
// bare name gives an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithFolder(const std::string& name) {
    return name.find('/') == std::string::npos ? CD().Folder() + name : name;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Flagged keys are entries already set aside, so CrossLanguagePass neither copies them nor renames
// them again. "_New" counts as a flag in language files alone; in the German file such a key is
// handled like an ordinary one.
bool IsFlagged(const std::string& key, bool languageFile) {
    return EndsWith(key, "_Unused") || EndsWith(key, "_Modified") ||
           (languageFile && EndsWith(key, "_New"));
}

// A numeric key: n (a minus allowed), or n "_" i.
struct TNumericKey {
    bool ok = false;
    int64_t number = 0;
    bool hasIndex = false;
    int64_t index = 0;
};

// Splits a key at its first underscore: "12_3" gives number 12 with index 3, and "-12", the key of
// a hint, gives number 12 without an index, so text and hint lead to the same control tag. A
// suffix that is not a non-negative number, as in "12_Unused", leaves ok false, which is how
// OrphanCheck passes over entries it has renamed before.
TNumericKey ParseKey(const std::string& key) {
    TNumericKey k;
    const size_t underscore = key.find('_');
    const std::string head = key.substr(0, underscore);
    if (!TryStrToInt(head, k.number))
        return k;
    if (underscore != std::string::npos) {
        if (!TryStrToInt(key.substr(underscore + 1), k.index) || k.index < 0)
            return k;
        k.hasIndex = true;
    }
    k.number = k.number < 0 ? -k.number : k.number;
    k.ok = true;
    return k;
}

// What the collection takes of one control.
struct TDesignTexts {
    bool storesText = false;
    QString text;
    bool storesHint = false;
    QString hint;
    QStringList subTexts;  // soft-key levels 1..3, or the items from 0
    bool levels = false;   // sub-texts are soft-key levels (keys from 1)
    bool counted = false;  // the number of sub-texts limits the sub-keys (orphan check)
    int subTextCount = 0;
};

// The first matching cast wins, so the order matters: QPushButton and QToolButton come before
// their base QAbstractButton, and the plain widget test stands last because it would match menus,
// combo boxes and lists too. An object that matches nothing comes back with nothing to store.
TDesignTexts DesignTextsOf(QObject* c) {
    TDesignTexts t;
    auto* widget = dynamic_cast<QWidget*>(c);
    if (auto* soft = dynamic_cast<TSoftkeyButton*>(c)) {
        t.storesText = t.storesHint = true;
        t.text = soft->text();
        t.hint = soft->toolTip();
        for (int level = 1; level <= 3; ++level)
            t.subTexts << soft->CaptionFL(static_cast<tSkFktLevel>(level));
        t.levels = true;
        t.counted = true;
        // The levels' keys run from 1 to 3 and OrphanCheck compares index >= count, so 4 keeps
        // "12_3" and sets "12_4" aside.
        t.subTextCount = 4;
    } else if (auto* button = dynamic_cast<QPushButton*>(c)) {
        t.storesText = t.storesHint = true;
        t.text = button->text();
        t.hint = button->toolTip();
    } else if (auto* speed = dynamic_cast<QToolButton*>(c)) {
        t.storesText = t.storesHint = true;
        t.text = speed->text();
        t.hint = speed->toolTip();
    } else if (auto* panel = dynamic_cast<TVdlPanel*>(c)) {
        t.storesText = t.storesHint = true;
        t.text = panel->Caption();
        t.hint = panel->toolTip();
    } else if (auto* vdlLabel = dynamic_cast<TVdlLabel*>(c)) {
        // A label with any other value type gives its hint alone; its caption is not collected.
        t.storesText = vdlLabel->ValueType() == TValueType::vtNone;
        t.text = vdlLabel->Caption();
        t.storesHint = true;
        t.hint = vdlLabel->toolTip();
    } else if (auto* label = dynamic_cast<QLabel*>(c)) {
        t.storesText = t.storesHint = true;
        t.text = label->text();
        t.hint = label->toolTip();
    } else if (auto* check = dynamic_cast<QAbstractButton*>(c)) {
        t.storesText = t.storesHint = true;
        t.text = check->text();
        t.hint = check->toolTip();
    } else if (auto* edit = dynamic_cast<TVdlEdit*>(c)) {
        t.storesHint = true;
        t.hint = edit->toolTip();
    } else if (auto* action = dynamic_cast<QAction*>(c)) {
        t.storesText = t.storesHint = true;
        t.text = action->text();
        // QAction answers with its own text, without the ampersand, when no tool tip was set, so a
        // tool tip equal to that counts as no hint: "&Open" with "Open" gives an empty hint, which
        // Collect leaves out.
        t.hint = action->toolTip() == action->text().remove('&') ? QString() : action->toolTip();
    } else if (dynamic_cast<QMenu*>(c) != nullptr) {
        // A pop-up menu stores nothing itself.
    } else if (auto* dialog = dynamic_cast<QFileDialog*>(c)) {
        t.storesText = true;
        t.text = dialog->windowTitle();
    } else if (auto* combo = dynamic_cast<QComboBox*>(c)) {
        t.storesHint = true;
        t.hint = combo->toolTip();
        for (int i = 0; i < combo->count(); ++i)
            t.subTexts << combo->itemText(i);
        t.counted = true;
        t.subTextCount = combo->count();
    } else if (auto* group = dynamic_cast<QGroupBox*>(c)) {
        t.storesText = t.storesHint = true;
        t.text = group->title();
        t.hint = group->toolTip();
    } else if (auto* list = dynamic_cast<QListWidget*>(c)) {
        t.storesHint = true;
        t.hint = list->toolTip();
        for (int i = 0; i < list->count(); ++i)
            t.subTexts << list->item(i)->text();
        t.counted = true;
        t.subTextCount = list->count();
    } else if (auto* shape = dynamic_cast<TRandformBox*>(c)) {
        t.storesHint = true;
        t.hint = shape->toolTip();
    } else if (widget != nullptr) {
        // A tab page has no title of its own: QTabWidget keeps its pages in an inner
        // QStackedWidget and holds the titles itself, so the way to the tab text leads up two
        // parents. A widget placed elsewhere stores nothing.
        auto* stack = dynamic_cast<QStackedWidget*>(widget->parentWidget());
        auto* tabs = stack != nullptr ? dynamic_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs != nullptr) {
            t.storesText = t.storesHint = true;
            t.text = tabs->tabText(tabs->indexOf(widget));
            t.hint = tabs->tabToolTip(tabs->indexOf(widget));
        }
    }
    return t;
}

// Components for which a missing text is no fault: buttons, lists, panels, edits, page controls.
bool TextMayBeMissing(QObject* c) {
    return dynamic_cast<QPushButton*>(c) != nullptr || dynamic_cast<QListWidget*>(c) != nullptr ||
           dynamic_cast<QComboBox*>(c) != nullptr || dynamic_cast<TVdlPanel*>(c) != nullptr ||
           dynamic_cast<QLineEdit*>(c) != nullptr || dynamic_cast<QTabWidget*>(c) != nullptr;
}

// Gives the class names for the log. The first matching cast decides, so TVdlPEdit is asked before
// TVdlEdit; what is not listed gets its Qt meta-object name, which for a class without Q_OBJECT is
// that of its nearest base that has it.
QString ClassNameOf(QObject* c) {
    if (dynamic_cast<TSoftkeyButton*>(c))
        return "TSoftkeyButton";
    if (dynamic_cast<TSoftkeyList*>(c))
        return "TSoftkeyList";
    if (dynamic_cast<TVdlButton*>(c))
        return "TVdlButton";
    if (dynamic_cast<TVdlComboBox*>(c))
        return "TVdlComboBox";
    if (dynamic_cast<TVdlPEdit*>(c))
        return "TVdlPEdit";
    if (dynamic_cast<TVdlEdit*>(c))
        return "TVdlEdit";
    if (dynamic_cast<TVdlLabel*>(c))
        return "TVdlLabel";
    if (dynamic_cast<TVdlStringEdit*>(c))
        return "TVdlStringEdit";
    if (dynamic_cast<TRandformBox*>(c))
        return "TRandformBox";
    return c->metaObject()->className();
}

// Takes off at most one star at each end: "*Start*" becomes "Start" and "**A" becomes "*A". The
// second step tests for empty again because a lone "*" is already gone after the first.
std::string StripStars(std::string text) {
    if (!text.empty() && text.front() == '*')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '*')
        text.pop_back();
    return text;
}

// Store compares menu texts through this, so a moved shortcut mark alone is no change: "&Open" and
// "O&pen" both compare as "Open".
std::string WithoutFirstAmpersand(std::string text) {
    const size_t amp = text.find('&');
    if (amp != std::string::npos)
        text.erase(amp, 1);
    return text;
}

// Bytes from 0x80 up count as letters, so non-ASCII text passes while "12.5" or "---" does not.
// The loop variable has to be unsigned, because std::isalpha is undefined for negative values
// other than EOF.
bool HasLetter(const std::string& text) {
    for (unsigned char c : text) {
        if (std::isalpha(c) || c >= 0x80)
            return true;
    }
    return false;
}

// One generation run.
class TTextGeneration {
public:
    // Keeps the names alone; Run opens the files. An object serves a single run, because Run
    // appends to fOthers and fCounter is not set back.
    TTextGeneration(std::string germanFile, std::vector<std::string> otherFiles,
                    std::string logFile, bool sort)
        : fGermanName(std::move(germanFile)),
          fOtherNames(std::move(otherFiles)),
          fLogName(std::move(logFile)),
          fSort(sort) {}

    void Run();

private:
    struct TLanguageFile {
        std::string name;
        std::unique_ptr<TVdlMemIniFile> ini;
    };
    // What Store did with the German entry; it decides what happens to the same key in the
    // language files, and None leaves them as they are.
    enum class TGermanOutcome { None, New, Modified, SetAside };

    void Log(const std::string& fileName, const std::string& section, const std::string& text);
    void OrphanCheck(TVdlMemIniFile& file, const std::string& fileName, const std::string& section,
                     const std::vector<QObject*>& components);
    void Collect(TVdlForm& form, const std::string& section,
                 const std::vector<QObject*>& components);
    void Store(const std::string& section, const std::string& key, const std::string& design,
               bool inherited, bool menuItem, QObject* component);
    void CrossLanguagePass();
    bool Inherited(TVdlForm& form, QObject* component, int which, int subIndex,
                   const QString& text) const;

    std::string fGermanName;
    std::vector<std::string> fOtherNames;
    std::string fLogName;
    bool fSort = false;
    std::unique_ptr<TVdlMemIniFile> fGerman;
    std::vector<TLanguageFile> fOthers;
    std::unique_ptr<TVdlMemIniFile> fLog;
    int fCounter = 0;
};

// The counter stands in front, padded to four digits, so entries made within the same second still
// get different keys and sort in the order of writing. The seventh key is
// "0007_yyyy-MM-dd_hh:mm:ss" with the time filled in. The log section joins both names, as in
// "de.txt___TMainForm".
void TTextGeneration::Log(const std::string& fileName, const std::string& section,
                          const std::string& text) {
    ++fCounter;
    std::string key = std::to_string(fCounter);
    if (key.size() < 4)
        key.insert(0, 4 - key.size(), '0');
    key += " " + S(QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss"));
    for (char& c : key) {
        if (c == ' ')
            c = '_';
    }
    fLog->WriteString(NameOf(fileName) + "___" + section, key, text);
}

// Sets aside numeric keys whose control is gone or whose index lies beyond the control's present
// sub-texts. With a combo box of tag 12 and three items, "12_2" stays and "12_3" becomes
// "12_3_Unused". Keys such as "Caption" are not numeric and stay untouched.
void TTextGeneration::OrphanCheck(TVdlMemIniFile& file, const std::string& fileName,
                                  const std::string& section,
                                  const std::vector<QObject*>& components) {
    std::vector<std::string> keys;
    // The keys are copied first, since the loop deletes and adds entries in this same section.
    file.ReadSection(section, keys);
    for (const std::string& key : keys) {
        const TNumericKey k = ParseKey(key);
        // Plain numbers from 80000 up belong to the common texts and need no control on the form;
        // an indexed key is checked whatever its number.
        if (!k.ok || (!k.hasIndex && k.number > 79999))
            continue;
        QObject* owner = nullptr;
        for (QObject* c : components) {
            // If several controls share a tag, the first one found decides.
            if (VdlTag(c) == k.number) {
                owner = c;
                break;
            }
        }
        bool orphan = owner == nullptr;
        if (!orphan && k.hasIndex) {
            const TDesignTexts texts = DesignTextsOf(owner);
            orphan = texts.counted && k.index >= texts.subTextCount;
        }
        if (!orphan)
            continue;
        const std::string value = file.ReadString(section, key, "");
        file.DeleteKey(section, key);
        file.WriteString(section, key + "_Unused", value);
        Log(fileName, section, "Text unused: " + key + "=" + value);
    }
}

// Tells whether a text merely repeats that of the parent form class, so that Store need not keep
// it for the derived form too. The argument which selects the text (0), the hint (1) or a sub-text
// (2). subIndex is the position in subTexts, not the number in the key: the first level of a soft
// key is 0 here but "_1" in the file.
bool TTextGeneration::Inherited(TVdlForm& form, QObject* component, int which, int subIndex,
                                const QString& text) const {
    if (!form.TextSectionNameIsTypeName())
        return false;
    const QMetaObject* parentClass = form.metaObject()->superClass();
    // A form derived directly from TVdlForm has no designed parent whose texts it could repeat.
    if (parentClass == nullptr || parentClass == &TVdlForm::staticMetaObject)
        return false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* other = dynamic_cast<TVdlForm*>(top);
        // Needs a living top-level instance of exactly the immediate parent class; without one the
        // text counts as the form's own and is stored.
        if (other == nullptr || other->metaObject() != parentClass)
            continue;
        for (QObject* c : other->findChildren<QObject*>(component->objectName())) {
            if (VdlTag(c) != VdlTag(component))
                continue;
            const TDesignTexts t = DesignTextsOf(c);
            const QString theirs = which == 0                     ? t.text
                                   : which == 1                   ? t.hint
                                   : subIndex < t.subTexts.size() ? t.subTexts[subIndex]
                                                                  : QString();
            if (theirs == text)
                return true;
        }
    }
    return false;
}

// Brings one German entry up to date and passes the outcome on to the language files. A new text
// "Start" under key 12 gives "12=Start" in the German file and "12=#Start" in a language file that
// lacks the key. Changed to "Begin", the German file holds "12=Begin" and "12_Modified=Start", and
// an existing translation moves to "12_Modified" in its own file. An empty key stands for a
// control without a tag and leads to a log line at most.
void TTextGeneration::Store(const std::string& section, const std::string& key,
                            const std::string& design, bool inherited, bool menuItem,
                            QObject* component) {
    const std::string text = StripStars(design);
    if (key.empty()) {
        if (component != nullptr && HasLetter(text)) {
            Log(fGermanName, section,
                "Tag missing: Component: " + S(component->objectName()) + " (" +
                    S(ClassNameOf(component)) + ") Text: " + text);
        }
        return;
    }
    TVdlMemIniFile& german = *fGerman;
    TGermanOutcome outcome = TGermanOutcome::None;
    // Also records the outcome, by which the loop over the language files takes the key out there
    // too.
    const auto setAside = [&] {
        german.DeleteKey(section, key);
        german.WriteString(section, key + "_Unused", text);
        Log(fGermanName, section, "Text unused: " + key + "=" + text);
        outcome = TGermanOutcome::SetAside;
    };
    if (german.ValueExists(section, key)) {
        const std::string old = german.ReadString(section, key, "");
        const bool same =
            menuItem ? WithoutFirstAmpersand(old) == WithoutFirstAmpersand(text) : old == text;
        if (!same) {
            german.WriteString(section, key + "_Modified", old);
            Log(fGermanName, section, "Text modified: " + old);
            if (!text.empty()) {
                german.WriteString(section, key, text);
                outcome = TGermanOutcome::Modified;
            } else {
                setAside();
            }
        } else if (text.empty() || inherited) {
            // Even an unchanged text is set aside when it is empty or when the parent form
            // supplies the same text.
            setAside();
        }
    } else if (!text.empty() && !inherited) {
        german.WriteString(section, key, text);
        Log(fGermanName, section, "Text new: " + key + "=" + text);
        outcome = TGermanOutcome::New;
    }
    for (TLanguageFile& other : fOthers) {
        TVdlMemIniFile& file = *other.ini;
        if (outcome == TGermanOutcome::New || outcome == TGermanOutcome::Modified) {
            // A translation already present under a key that is new in German stays as it is; just
            // a missing one is filled in.
            if (!file.ValueExists(section, key)) {
                file.WriteString(section, key, "#" + text);
                if (outcome != TGermanOutcome::Modified)
                    Log(other.name, section, "Text new: " + key + "=" + text);
            } else if (outcome == TGermanOutcome::Modified) {
                const std::string value = file.ReadString(section, key, "");
                file.WriteString(section, key + "_Modified", value);
                Log(other.name, section, "Text modified: " + value);
                file.WriteString(section, key, "#" + text);
            }
        } else if (outcome == TGermanOutcome::SetAside) {
            file.DeleteKey(section, key);
        }
    }
    // Reported for main texts alone, since the calls for captions, hints and sub-texts pass a null
    // component.
    if (component != nullptr && text.empty() && !TextMayBeMissing(component)) {
        Log(fGermanName, section,
            "Text missing: Component: " + S(component->objectName()) + " (" +
                S(ClassNameOf(component)) + ")  Tag: " + key);
    }
}

// Stores the form's texts under keys built from the tags. For a combo box with tag 12 the hint
// goes to "-12" and the items to "12_0", "12_1" and so on; for a soft key the text goes to "12"
// and its levels to "12_1" up to "12_3". Controls with tags from 80000 up are passed over.
void TTextGeneration::Collect(TVdlForm& form, const std::string& section,
                              const std::vector<QObject*>& components) {
    if (VdlTag(&form) < 80000)
        Store(section, "Caption", S(form.windowTitle()), false, false, nullptr);
    for (QObject* c : components) {
        const int tag = VdlTag(c);
        if (tag >= 80000)
            continue;
        const TDesignTexts t = DesignTextsOf(c);
        const bool menuItem = dynamic_cast<QAction*>(c) != nullptr;
        // Tag 0 gives no key to store under; the empty key makes Store log the text as lacking a
        // tag, provided it contains a letter.
        if (tag == 0) {
            if (t.storesText)
                Store(section, "", S(t.text), false, false, c);
            continue;
        }
        const std::string number = std::to_string(tag);
        if (t.storesText) {
            Store(section, number, S(t.text), Inherited(form, c, 0, 0, t.text), menuItem, c);
        }
        if (t.storesHint && !t.hint.isEmpty()) {
            Store(section, "-" + number, S(t.hint), Inherited(form, c, 1, 0, t.hint), menuItem,
                  nullptr);
        }
        for (int k = 0; k < t.subTexts.size(); ++k) {
            const int index = t.levels ? k + 1 : k;
            Store(section, number + "_" + std::to_string(index), S(t.subTexts[k]),
                  Inherited(form, c, 2, k, t.subTexts[k]), false, nullptr);
        }
    }
    // Texts of the common ranges stay as the German file has them, so the language files get them.
    std::vector<std::string> keys;
    // The keys are copied before the loop because Store can change this same section. Indexed keys
    // such as "80001_2" are not taken.
    fGerman->ReadSection(section, keys);
    for (const std::string& key : keys) {
        const TNumericKey k = ParseKey(key);
        if (k.ok && !k.hasIndex && k.number >= 80000 && k.number <= 100000)
            Store(section, key, fGerman->ReadString(section, key, ""), false, false, nullptr);
    }
}

// Compares the files key by key once the forms are collected, and so also reaches sections for
// which no form is open. First, unflagged German texts that a language file lacks are added with
// "#" in front; then unflagged keys that the German file lacks are renamed to "_Unused". In a
// section known to the language file alone, the first step finds nothing and the second renames
// all unflagged keys.
void TTextGeneration::CrossLanguagePass() {
    std::vector<std::string> sections;
    fGerman->ReadSections(sections);
    for (TLanguageFile& other : fOthers) {
        TVdlMemIniFile& file = *other.ini;
        std::vector<std::string> otherSections;
        file.ReadSections(otherSections);
        std::vector<std::string> all = sections;
        for (const std::string& s : otherSections) {
            if (!fGerman->ExistSection(s))
                all.push_back(s);
        }
        for (const std::string& section : all) {
            std::vector<std::string> germanKeys;
            fGerman->ReadSection(section, germanKeys);
            for (const std::string& key : germanKeys) {
                if (key.empty() || IsFlagged(key, false) || file.ValueExists(section, key))
                    continue;
                const std::string text = fGerman->ReadString(section, key, "");
                if (text.empty())
                    continue;
                file.WriteString(section, key, "#" + text);
                Log(other.name, section, "Text new: " + key + "=" + text);
            }
            std::vector<std::string> keys;
            file.ReadSection(section, keys);
            for (const std::string& key : keys) {
                if (key.empty() || IsFlagged(key, true) || fGerman->ValueExists(section, key))
                    continue;
                const std::string value = file.ReadString(section, key, "");
                file.DeleteKey(section, key);
                file.WriteString(section, key + "_Unused", value);
                Log(other.name, section, "Text unused: " + key + "=" + value);
            }
        }
    }
}

// Sort order of a section's lines by key: names first (without case), numbers by number, then
// index; keys starting with a blank after those; empty lines last.
int CompareTextLines(const std::vector<std::string>& lines, size_t a, size_t b) {
    // Hint keys begin with a minus and so rank with the names, where they compare as text: "-10"
    // comes before "-9".
    const auto rank = [](const std::string& line, std::string& key) {
        const size_t eq = line.find('=');
        key = eq == std::string::npos ? line : line.substr(0, eq);
        if (Trim(line).empty())
            return 3;
        if (!key.empty() && key[0] == ' ')
            return 2;
        if (!key.empty() && key[0] >= '0' && key[0] <= '9')
            return 1;
        return 0;
    };
    std::string ka;
    std::string kb;
    const int ra = rank(lines[a], ka);
    const int rb = rank(lines[b], kb);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0) {
        const std::string la = LowerCase(ka);
        const std::string lb = LowerCase(kb);
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }
    // Lines with a leading blank, and empty lines, compare as equal among themselves.
    if (ra != 1)
        return 0;
    const TNumericKey na = ParseKey(ka);
    const TNumericKey nb = ParseKey(kb);
    // Gives the order "12", "12_2", "12_10", "12_Modified", "13"; compared as text, "12_10" would
    // come before "12_2". The leading digits are read here instead of being taken from ParseKey,
    // so that a key it rejects, such as "12a", still sorts under 12.
    const auto tuple = [](const TNumericKey& k, const std::string& key) {
        int64_t number = 0;
        size_t i = 0;
        while (i < key.size() && key[i] >= '0' && key[i] <= '9')
            number = number * 10 + (key[i++] - '0');
        return std::make_tuple(number, k.ok ? (k.hasIndex ? 1 : 0) : 2, k.ok ? k.index : 0,
                               key.substr(i));
    };
    const auto ta = tuple(na, ka);
    const auto tb = tuple(nb, kb);
    return ta < tb ? -1 : (tb < ta ? 1 : 0);
}

// Each form's section first loses its orphans and then takes in the current texts; after that
// CrossLanguagePass can compare the completed German file with the others. Sorting follows once
// all entries are in place, and the UpdateFile calls stand at the end, so an exception on the way
// skips them. Just forms that exist as top-level widgets at this moment are collected.
void TTextGeneration::Run() {
    fGerman = std::make_unique<TVdlMemIniFile>(fGermanName);
    for (const std::string& name : fOtherNames)
        fOthers.push_back({name, std::make_unique<TVdlMemIniFile>(name)});
    fLog = std::make_unique<TVdlMemIniFile>(fLogName);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* form = dynamic_cast<TVdlForm*>(top);
        if (form == nullptr)
            continue;
        const std::string section = S(form->TextSectionName());
        const QList<QObject*> children = form->findChildren<QObject*>();
        const std::vector<QObject*> components(children.begin(), children.end());
        OrphanCheck(*fGerman, fGermanName, section, components);
        for (TLanguageFile& other : fOthers)
            OrphanCheck(*other.ini, other.name, section, components);
        Collect(*form, section, components);
    }
    CrossLanguagePass();
    if (fSort) {
        fGerman->CustomSortAllSections(CompareTextLines);
        for (TLanguageFile& other : fOthers)
            other.ini->CustomSortAllSections(CompareTextLines);
    }
    fGerman->UpdateFile();
    for (TLanguageFile& other : fOthers)
        other.ini->UpdateFile();
    fLog->UpdateFile();
}

}  // namespace

// Switches the mode on and replaces the settings of an earlier call. Names without a slash are
// taken from the folder of CD(), the log goes beside the German file, and a null list means no
// language files.
void EnableStoreText(const std::string& germanTextFile,
                     const std::vector<std::string>* otherTextFiles, bool sort) {
    std::string message;
    {
        TStoreTextState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.active = true;
        s.sort = sort;
        s.germanFile = WithFolder(germanTextFile);
        s.logFile = FolderOf(s.germanFile) + "Log.txt";
        s.otherFiles.clear();
        if (otherTextFiles != nullptr) {
            for (const std::string& name : *otherTextFiles)
                s.otherFiles.push_back(WithFolder(name));
        }
        message =
            "Textfile generation is active: Press <CTRL> T to generate Textfiles!\r"
            "German Textfile is: \r" +
            s.germanFile + "\r" + "Language Textfiles are: " + "\r";
        for (const std::string& name : s.otherFiles)
            message += name + "\r";
    }
    // Shown after the lock is released, because the box may wait for the user and StoreTextActive
    // would block on the mutex meanwhile.
    ServerMessageBox(0, std::string(kTitle) + ": " + message, kMbIconInformation);
}

// Clears the flag alone; the file names stay until the next EnableStoreText.
void DisableStoreText() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().active = false;
}

bool StoreTextActive() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().active;
}

// Does nothing while the mode is off. The settings are copied under the lock and the run works on
// the copies, so other threads can still call StoreTextActive during a long run.
void GenerateTextFiles() {
    std::string german;
    std::vector<std::string> others;
    std::string log;
    bool sort = false;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        if (!State().active)
            return;
        german = State().germanFile;
        others = State().otherFiles;
        log = State().logFile;
        sort = State().sort;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TTextGeneration(german, others, log, sort).Run();
    } catch (...) {
        // Qt stacks override cursors, so the one set above has to be taken off on the error path
        // too before the exception goes on to the caller.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    ServerMessageBox(0, std::string(kTitle) + ": Textfile generation is done", kMbIconInformation);
}

}  // namespace Corvan
