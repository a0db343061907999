/*
 * Holds one process-wide set of common settings and the names of the settings, text and help
 * files, and looks up texts by section and number. A TCD object builds default names from its
 * folder and base name, then reads the "common" section, which may replace them. A new text file
 * name decides the language, pulls the common text file along, reloads the texts and calls the
 * forms handler. fLock guards the plain fields and is not recursive: most getters and setters take
 * it themselves, so code that holds it must use the fields directly. fIniLock guards the open
 * settings file and stays held from OpenIniFile to the matching CloseIniFile.
 */
#include "server/base/CommonData.h"

#include <unistd.h>

#include <filesystem>

namespace Corvan {

namespace {

// Indexed by the value of tLanguage, so the rows must keep the order of that enum. "en" stands in
// two rows, with codes 044 and 001: a search by abbreviation stops at the first, a search by code
// tells them apart.
const TLanguageInfo kLanguages[kLanguageCount] = {
    {"049", "de", 0x07}, {"044", "en", 0x09}, {"033", "fr", 0x0C}, {"039", "it", 0x10},
    {"034", "es", 0x0A}, {"031", "nl", 0x13}, {"351", "pt", 0x16}, {"045", "dk", 0x06},
    {"047", "no", 0x14}, {"048", "pl", 0x15}, {"046", "sv", 0x1D}, {"036", "hu", 0x0E},
    {"030", "gr", 0x08}, {"090", "tr", 0x1F}, {"007", "ru", 0x19}, {"001", "en", 0x09},
    {"086", "cn", 0x04}, {"359", "bg", 0x02}, {"040", "ro", 0x18}, {"081", "jp", 0x11},
};

// The literal is split because C is a hex digit: written in one piece, the escape would run on as
// \xB0C. The two bytes are the degree sign in UTF-8. The F of the next constant needs the same
// split.
const std::string kCelsius =
    "[\xC2\xB0"
    "C]";
const std::string kFahrenheit =
    "[\xC2\xB0"
    "F]";

// The extension keeps its dot, so stem + extension gives the name back: "commonde.txt" becomes
// "commonde" and ".txt". A dot before the last slash belongs to a folder: "v1.2/texts" has no
// extension.
std::string StripExtension(const std::string& name, std::string& extension) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        extension.clear();
        return name;
    }
    extension = name.substr(dot);
    return name.substr(0, dot);
}

std::string NamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for a folder as well, since F_OK asks just whether the path exists.
bool FileExists(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

}  // namespace

// The index is not checked: the value must be below kLanguageCount.
const TLanguageInfo& LanguageInfo(tLanguage language) {
    return kLanguages[static_cast<int>(language)];
}

TCD::TCD(const std::string& folder, const std::string& baseName) : fFolder(folder) {
    if (!fFolder.empty() && fFolder.back() != '/')
        fFolder += '/';
    // Must come before IniStdFN: SetTxtFn derives the common text file's name from the one already
    // set, and an empty name would leave it nothing but the language suffix.
    SetCommonTxtFn("common" + std::string("de") + ".txt");
    IniStdFN(baseName + ".ini", baseName + "de.txt", baseName + "de.hlp",
             tLngFileNameMode::lngfnm_Kuerzel);
    // The setters above have marked the object as modified; defaults and values just read are no
    // changes to save.
    std::lock_guard<std::mutex> guard(fLock);
    fModified = false;
}

TCD::~TCD() {
    try {
        if (SaveCommonDataOnExit())
            SaveCommonData();
    } catch (const std::exception&) {
        // A failed save at the end must not take the process with it.
    }
}

// A slash anywhere in the name makes it a path that is taken as it is, so "sub/a.txt" is not put
// below fFolder. Callers that want the file in fFolder pass the name through NamePart first.
std::string TCD::CompleteName(const std::string& name) const {
    if (name.find('/') != std::string::npos)
        return name;
    return fFolder + name;
}

std::string TCD::Suffix(tLanguage language) const {
    const TLanguageInfo& info = LanguageInfo(language);
    std::lock_guard<std::mutex> guard(fLock);
    return fLngFileNameMode == tLngFileNameMode::lngfnm_Code ? info.code : info.abbreviation;
}

// Compares and assigns under one lock, and marks the settings as modified just when the value
// differs, so setting the same value again causes no write.
template <typename T>
void TCD::SetField(T& field, const T& value) {
    std::lock_guard<std::mutex> guard(fLock);
    if (field != value) {
        field = value;
        fModified = true;
    }
}

// The locked blocks end before the setters are called, as these take fLock themselves. Loading
// comes last so that names in the settings file win over the standard ones.
void TCD::IniStdFN(const std::string& stdIniFN, const std::string& stdTxtFN,
                   const std::string& stdHlpFN, tLngFileNameMode mode) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fStdIniFN = stdIniFN;
        fStdTxtFN = stdTxtFN;
        fStdHlpFN = stdHlpFN;
    }
    SetIniFN(stdIniFN);
    SetTxtFn(stdTxtFN);
    SetHlpFN(stdHlpFN);
    {
        std::lock_guard<std::mutex> guard(fLock);
        fLngFileNameMode = mode;
    }
    LoadCommonData();
}

std::string TCD::TxtFn() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fTxtFn;
}
std::string TCD::CommonTxtFn() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fCommonTxtFn;
}
std::string TCD::IniFN() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fIniFN;
}
std::string TCD::HlpFN() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fHlpFN;
}

// An unchanged name ends the call early, without a reload or a call of the forms handler.
// Otherwise the language follows from the name: in abbreviation mode "appfr.txt" selects French
// and turns "commonde.txt" into "commonfr.txt".
void TCD::SetTxtFn(const std::string& name) {
    const std::string full = CompleteName(name);
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (full == fTxtFn)
            return;
        fTxtFn = full;
    }
    const tLanguage language = LanguageFromFileName(full);
    {
        std::lock_guard<std::mutex> guard(fLock);
        fLanguage = language;
    }
    const std::string common = SwitchFileLanguage(NamePart(CommonTxtFn()), language);
    SetCommonTxtFn(common);
    // SetCommonTxtFn reloads just when the common name changes; this call covers a new main file
    // whose language stays the same.
    ReloadTexts();
    SetupForms();
    std::lock_guard<std::mutex> guard(fLock);
    fModified = true;
}

void TCD::SetCommonTxtFn(const std::string& name) {
    const std::string full = CompleteName(name);
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (full == fCommonTxtFn)
            return;
        fCommonTxtFn = full;
        fModified = true;
    }
    ReloadTexts();
}

// Does not mark the settings as modified, and does not touch a settings file already open:
// OpenIniFile uses the new name when it next creates the file object.
void TCD::SetIniFN(const std::string& name) {
    const std::string full = CompleteName(name);
    std::lock_guard<std::mutex> guard(fLock);
    fIniFN = full;
}

void TCD::SetHlpFN(const std::string& name) {
    const std::string full = CompleteName(name);
    std::lock_guard<std::mutex> guard(fLock);
    if (full == fHlpFN)
        return;
    fHlpFN = full;
    fModified = true;
}

void TCD::ReloadTexts() {
    fTextTree.SetIniFiles(TxtFn(), CommonTxtFn());
}

void TCD::UpdateTextFile() {
    fTextTree.SetIniFiles(TxtFn(), CommonTxtFn());
    fTextTree.Update();
}

// The handler is copied under the lock and called after it is released, so it may call the getters
// and setters here without blocking on fLock.
void TCD::SetupForms() {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fAutoSetupForms)
            return;
        handler = fFormsSetup;
    }
    if (handler)
        handler();
}

void TCD::SetFormsSetupHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> guard(fLock);
    fFormsSetup = std::move(handler);
}

void TCD::SetBusyCursorHandler(std::function<void(bool busy)> handler) {
    fTextTree.SetBusyIndicator(std::move(handler));
}

void TCD::SetEmulation(bool value) {
    // The exchange returns the old value in one step, so of several threads setting the same new
    // value just one sees a change.
    if (fEmulation.exchange(value) != value) {
        std::lock_guard<std::mutex> guard(fLock);
        fModified = true;
    }
}

bool TCD::Debug() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fDebug;
}
void TCD::SetDebug(bool value) {
    SetField(fDebug, value);
}
std::string TCD::Sonderversion() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fSonderversion;
}
void TCD::SetSonderversion(const std::string& value) {
    SetField(fSonderversion, value);
}
int TCD::MaschinenTyp() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fMaschinenTyp;
}
void TCD::SetMaschinenTyp(int value) {
    SetField(fMaschinenTyp, value);
}
int TCD::MaschinenSubTyp() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fMaschinenSubTyp;
}
void TCD::SetMaschinenSubTyp(int value) {
    SetField(fMaschinenSubTyp, value);
}
int TCD::MaschinenNummer() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fMaschinenNummer;
}
void TCD::SetMaschinenNummer(int value) {
    SetField(fMaschinenNummer, value);
}
bool TCD::VirtualKeyboard() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fVirtualKeyboard;
}
void TCD::SetVirtualKeyboard(bool value) {
    SetField(fVirtualKeyboard, value);
}
std::string TCD::TempUnitStr() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fTempUnitStr;
}
// Changes the text alone; TempUnit keeps its value. Reading the settings sets both together.
void TCD::SetTempUnitStr(const std::string& value) {
    SetField(fTempUnitStr, value);
}
TTempUnit TCD::TempUnit() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fTempUnit;
}
void TCD::SetTempUnit(TTempUnit value) {
    SetField(fTempUnit, value);
}
bool TCD::SaveCommonDataOnExit() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fSaveCommonDataOnExit;
}
void TCD::SetSaveCommonDataOnExit(bool value) {
    SetField(fSaveCommonDataOnExit, value);
}
bool TCD::AutoSetupForms() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fAutoSetupForms;
}
// Bypasses SetField: switching this does not count as a change to be saved.
void TCD::SetAutoSetupForms(bool value) {
    std::lock_guard<std::mutex> guard(fLock);
    fAutoSetupForms = value;
}
bool TCD::Modified() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fModified;
}
tLanguage TCD::Language() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fLanguage;
}
tLngFileNameMode TCD::LngFileNameMode() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fLngFileNameMode;
}
int TCD::LanguageID() const {
    return LanguageInfo(Language()).languageId;
}

// Compares the end of the name before its extension with the suffixes of the current mode: two
// letters for abbreviations, three digits for codes. In code mode "app033.txt" has the tail "033"
// and gives row 2. A name too short or with an unknown ending counts as German.
tLanguage TCD::LanguageFromFileName(const std::string& fileName) const {
    std::string extension;
    const std::string stem = StripExtension(fileName, extension);
    const size_t length = Suffix(tLanguage::lng_deutsch).size();
    if (stem.size() < length)
        return tLanguage::lng_deutsch;
    const std::string tail = stem.substr(stem.size() - length);
    const bool codes = LngFileNameMode() == tLngFileNameMode::lngfnm_Code;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (SameText(tail, codes ? kLanguages[i].code : kLanguages[i].abbreviation)) {
            return static_cast<tLanguage>(i);
        }
    }
    return tLanguage::lng_deutsch;
}

std::string TCD::SwitchFileLanguage(const std::string& fileName, tLanguage language) const {
    std::string extension;
    std::string stem = StripExtension(fileName, extension);
    const std::string suffix = Suffix(language);
    // Drops as many characters as the new suffix has, without looking at them, so the name must
    // already end in a suffix of the current mode: "commonde.txt" becomes "commonen.txt", but
    // "common.txt" would become "commen.txt". The min keeps a stem shorter than the suffix from
    // wrapping the unsigned difference, for which erase would throw.
    stem.erase(stem.size() - std::min(stem.size(), suffix.size()));
    return stem + suffix + extension;
}

void TCD::SetLanguage(tLanguage value) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        // fLanguageSet lets the first call through even when the language equals the current one,
        // so the file names are brought in line with it once.
        if (value == fLanguage && fLanguageSet)
            return;
    }
    SetCommonTxtFn(SwitchFileLanguage(NamePart(CommonTxtFn()), value));
    SetHlpFN(SwitchFileLanguage(NamePart(HlpFN()), value));
    // Last of the three, because it calls the forms handler, which then finds the new common text
    // and help names in place.
    SetTxtFn(SwitchFileLanguage(NamePart(TxtFn()), value));
    std::lock_guard<std::mutex> guard(fLock);
    // SetTxtFn guesses the language from the name, or returns early when the name is unchanged.
    // For the row with code 001 in abbreviation mode the name ends in "en" and the guess is the
    // row with 044; this puts the requested value back.
    fLanguage = value;
    fLanguageSet = true;
    fModified = true;
}

// Looks for the main text file alone; the common text and help files of that language may still be
// missing.
bool TCD::LanguageInstalled(tLanguage language) const {
    return FileExists(CompleteName(SwitchFileLanguage(NamePart(TxtFn()), language)));
}

// Returns with fIniLock held, so other threads wait until this one has closed the file. The lock
// is recursive: nested calls on one thread share a single object and are counted. Each successful
// call needs one CloseIniFile on the same thread.
TVdlMemIniFile& TCD::OpenIniFile() {
    fIniLock.lock();
    if (!fIniFile) {
        try {
            fIniFile = std::make_unique<TVdlMemIniFile>(IniFN(), false);
        } catch (...) {
            // The caller gets no file and so will not call CloseIniFile; the lock has to be
            // released here.
            fIniLock.unlock();
            throw;
        }
    }
    ++fOpenCount;
    return *fIniFile;
}

// Takes fIniLock once more for its own run; the Release object then gives back the hold of
// OpenIniFile. With no file open it returns before Release exists, so a surplus call on an
// unopened file unlocks no more than it locked.
void TCD::CloseIniFile(bool saveData) {
    std::unique_lock<std::recursive_mutex> guard(fIniLock);
    if (!fIniFile)
        return;
    // Releases the hold taken by the matching OpenIniFile whatever happens below.
    struct Release {
        std::recursive_mutex& lock;
        ~Release() { lock.unlock(); }
    } release{fIniLock};
    --fOpenCount;
    // Just the outermost close saves, and its saveData decides. After two opens, an inner
    // CloseIniFile(true) brings the count from 2 to 1 and writes nothing to the file.
    if (fOpenCount > 0)
        return;
    // Taken out of the member first, so that a failed write leaves no file marked as open and the
    // next OpenIniFile makes a new object. It is destroyed before the locks are released.
    std::unique_ptr<TVdlMemIniFile> ini = std::move(fIniFile);
    if (saveData) {
        // Changed settings go along with a save made for another section; after SaveCommonData the
        // flag is normally clear and the section is not written twice.
        if (Modified())
            WriteCommonSection(*ini);
        ini->UpdateFile();
    }
}

void TCD::LoadCommonData() {
    TVdlMemIniFile& ini = OpenIniFile();
    try {
        ReadCommonSection(ini);
    } catch (...) {
        CloseIniFile(false);
        throw;
    }
    CloseIniFile(false);
}

void TCD::SaveCommonData() {
    TVdlMemIniFile& ini = OpenIniFile();
    try {
        WriteCommonSection(ini);
    } catch (...) {
        CloseIniFile(false);
        throw;
    }
    CloseIniFile(true);
}

// Folders in the stored file names are dropped, so the files are taken from fFolder. Most other
// values use the current one as default, so a missing key changes nothing. "CommonTextFile" is not
// read, since SetTxtFn derives that name.
void TCD::ReadCommonSection(TVdlMemIniFile& ini) {
    const std::string text = ini.ReadString("common", "TextFile", "");
    if (!text.empty())
        SetTxtFn(NamePart(text));
    const std::string help = ini.ReadString("common", "HelpFile", "");
    if (!help.empty())
        SetHlpFN(NamePart(help));
    SetEmulation(ini.ReadBool("common", "Emulation", Emulation()));
    SetDebug(ini.ReadBool("common", "Debug", Debug()));
    SetSonderversion(ini.ReadString("common", "Special", Sonderversion()));
    SetMaschinenTyp(ini.ReadInteger("common", "MachineType", MaschinenTyp()));
    SetMaschinenSubTyp(ini.ReadInteger("common", "MachineSubTyp", MaschinenSubTyp()));
    SetMaschinenNummer(ini.ReadInteger("common", "MachineNumber", MaschinenNummer()));
    SetVirtualKeyboard(ini.ReadBool("common", "VirtualKB", VirtualKeyboard()));
    // Unlike the values above, a missing key does not keep the current unit but gives Celsius, as
    // does an unknown text such as "[K]". "[C]" and "[F]" without the degree sign are accepted and
    // replaced by the full form.
    const std::string unit = ini.ReadString("common", "TempUnit", kCelsius);
    // Held to the end of the method, so the fields are set directly: SetTempUnit would lock fLock
    // a second time.
    std::lock_guard<std::mutex> guard(fLock);
    if (unit == kCelsius || unit == "[C]") {
        fTempUnit = TTempUnit::Celsius;
        fTempUnitStr = kCelsius;
    } else if (unit == kFahrenheit || unit == "[F]") {
        fTempUnit = TTempUnit::Fahrenheit;
        fTempUnitStr = kFahrenheit;
    } else {
        fTempUnit = TTempUnit::Celsius;
        fTempUnitStr = kCelsius;
    }
    fModified = false;
}

// Puts the values into the file object; the disk is reached by UpdateFile in CloseIniFile.
// Emulation, Debug, Special and TempUnit are read from the section but not written here.
void TCD::WriteCommonSection(TVdlMemIniFile& ini) {
    // A settings file that does not exist is never created here.
    if (!FileExists(ini.FileName()))
        return;
    ini.WriteString("common", "TextFile", NamePart(TxtFn()));
    ini.WriteString("common", "CommonTextFile", NamePart(CommonTxtFn()));
    ini.WriteString("common", "HelpFile", NamePart(HlpFN()));
    ini.WriteInteger("common", "MachineType", MaschinenTyp());
    ini.WriteInteger("common", "MachineSubTyp", MaschinenSubTyp());
    ini.WriteInteger("common", "MachineNumber", MaschinenNummer());
    ini.WriteBool("common", "VirtualKB", VirtualKeyboard());
    std::lock_guard<std::mutex> guard(fLock);
    fModified = false;
}

// A missing text is asked for with an empty default, on which GetErrorText relies to fall back to
// the number.
std::string TCD::GetTextStr(const std::string& section, const std::string& key) const {
    return fTextTree.GetItem(section, key, "");
}

namespace {

// guards the instance pointer
std::mutex gCDLock;
std::unique_ptr<TCD> gCD;
// serialises the making of the first instance (taken before gCDLock, never while holding it)
std::mutex gCDMakeLock;

// Names the settings and text files after the running program; the fixed name is used when the
// link cannot be read.
std::string ExecutableBaseName() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("CorvanServer") : FileNameWithoutExt(exe.filename().string());
}

}  // namespace

TCD& CD() {
    {
        std::lock_guard<std::mutex> guard(gCDLock);
        if (gCD)
            return *gCD;
    }
    // The first object is made under a lock of its own, not under gCDLock: making it opens its
    // settings file, and a thread that has a settings file open may ask for CD() again.
    std::lock_guard<std::mutex> making(gCDMakeLock);
    {
        std::lock_guard<std::mutex> guard(gCDLock);
        if (gCD)
            return *gCD;
    }
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    auto made = std::make_unique<TCD>(ec ? std::string(".") : folder, ExecutableBaseName());
    std::lock_guard<std::mutex> guard(gCDLock);
    // ResetCD does not take gCDMakeLock, so it may have set an instance while this one was being
    // made. That one then stays, and the one made here is destroyed after gCDLock is released.
    if (!gCD)
        gCD = std::move(made);
    return *gCD;
}

// Built before gCDLock is taken, because making it reads the settings file. The assignment
// destroys the previous object, which may save its settings; references that CD() returned earlier
// must not be used afterwards.
void ResetCD(const std::string& folder, const std::string& baseName) {
    auto replacement = std::make_unique<TCD>(folder, baseName);
    std::lock_guard<std::mutex> guard(gCDLock);
    gCD = std::move(replacement);
}

std::string ReadTextStr(const std::string& section, const std::string& key) {
    return CD().GetTextStr(section, key);
}

// The number can override the section: 100000 and up reads "CommonText", 80000 to 89999
// "CommonAppText". 80012 is thus looked up there as key "80012", while 90000 stays in the section
// given.
std::string ReadTextNr(const std::string& section, int number) {
    std::string s = section;
    if (number >= 100000) {
        s = "CommonText";
    } else if (number >= 80000 && number <= 89999) {
        s = "CommonAppText";
    }
    return CD().GetTextStr(s, std::to_string(number));
}

// 5001 to 5999 need no text file: 5042 gives "Internal error: 42". Other numbers are looked up
// under "Msg", where "~" in a text stands for a line break. A missing or blank text gives the bare
// number, which FormatErrorText takes as the sign that no text was found.
std::string GetErrorText(int number) {
    if (number >= 5001 && number <= 5999) {
        return "Internal error: " + std::to_string(number - 5000);
    }
    const std::string raw = ReadTextNr("Msg", number);
    std::string text;
    for (char c : raw) {
        if (c == '~') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    if (Trim(text).empty())
        return std::to_string(number);
    return text;
}

std::string FormatErrorText(int number, const std::vector<TFormatArg>& args) {
    const std::string text = GetErrorText(number);
    if (text != std::to_string(number))
        return FormatText(text, args);
    // Without a text there are no placeholders to fill, so the arguments are appended to keep
    // their information: number 1234 with "X1" and 7 gives "1234 X1 7". Empty strings are skipped,
    // so they leave no double blanks.
    std::string joined = text;
    for (const TFormatArg& arg : args) {
        if (const auto* s = std::get_if<std::string>(&arg)) {
            if (!s->empty())
                joined += ' ' + *s;
        } else if (const auto* i = std::get_if<int64_t>(&arg)) {
            joined += ' ' + std::to_string(*i);
        } else {
            joined += ' ' + FloatToStrFixed(3, std::get<double>(arg));
        }
    }
    return joined;
}

}  // namespace Corvan
