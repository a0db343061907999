#pragma once
// TCD: the base library's common data, one process-wide instance (CD()). It knows the settings
// file (named after the host program's executable, in the data folder), the language text files
// and the help file, the current language, and the global switches; the PLC layer reads
// Emulation and opens the settings file through OpenIniFile/CloseIniFile. The free routines
// ReadTextStr, ReadTextNr and GetErrorText fetch texts from the loaded text files.
//
// Every member may be used from any thread: the switches are guarded by the object's lock, the
// text tree swaps in new texts under its own lock, and OpenIniFile/CloseIniFile hold the
// settings lock from the outermost open to its close (on the same thread).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "server/base/VdlFormat.h"
#include "server/base/procs.h"
#include "server/base/vdl_IniFiles.h"
#include "server/base/vdl_IniTree.h"

namespace Corvan {

enum class tLanguage {
    lng_deutsch,
    lng_englisch,
    lng_franzoesisch,
    lng_italienisch,
    lng_spanisch,
    lng_niederlaendisch,
    lng_portugisisch,
    lng_daenisch,
    lng_norwegisch,
    lng_polnisch,
    lng_schwedisch,
    lng_ungarisch,
    lng_griechisch,
    lng_tuerkisch,
    lng_russisch,
    lng_amerikanisch,
    lng_chinesisch,
    lng_bulgarisch,
    lng_rumaenisch,
    lng_japanisch,
};
constexpr int kLanguageCount = 20;

enum class tLngFileNameMode { lngfnm_Code, lngfnm_Kuerzel };

struct TLanguageInfo {
    const char* code;
    const char* abbreviation;
    int languageId;
};
const TLanguageInfo& LanguageInfo(tLanguage language);

class TCD {
public:
    // Builds the object for the given folder and base name (the host executable's name without
    // extension): reads "common" + "de" + ".txt", then IniStdFN(BASE.ini, BASEde.txt,
    // BASEde.hlp).
    TCD(const std::string& folder, const std::string& baseName);
    ~TCD();
    TCD(const TCD&) = delete;
    TCD& operator=(const TCD&) = delete;

    // The folder that bare file names are completed with (the data folder), with a trailing "/".
    const std::string& Folder() const { return fFolder; }

    void IniStdFN(const std::string& stdIniFN, const std::string& stdTxtFN,
                  const std::string& stdHlpFN, tLngFileNameMode mode);

    std::string TxtFn() const;
    void SetTxtFn(const std::string& name);
    std::string CommonTxtFn() const;
    void SetCommonTxtFn(const std::string& name);
    std::string IniFN() const;
    void SetIniFN(const std::string& name);
    std::string HlpFN() const;
    void SetHlpFN(const std::string& name);

    bool Emulation() const { return fEmulation.load(); }
    void SetEmulation(bool value);
    bool Debug() const;
    void SetDebug(bool value);
    std::string Sonderversion() const;
    void SetSonderversion(const std::string& value);
    int MaschinenTyp() const;
    void SetMaschinenTyp(int value);
    int MaschinenSubTyp() const;
    void SetMaschinenSubTyp(int value);
    int MaschinenNummer() const;
    void SetMaschinenNummer(int value);
    bool VirtualKeyboard() const;
    void SetVirtualKeyboard(bool value);
    std::string TempUnitStr() const;
    void SetTempUnitStr(const std::string& value);
    TTempUnit TempUnit() const;
    void SetTempUnit(TTempUnit value);
    bool SaveCommonDataOnExit() const;
    void SetSaveCommonDataOnExit(bool value);
    bool AutoSetupForms() const;
    void SetAutoSetupForms(bool value);
    bool Modified() const;

    tLanguage Language() const;
    void SetLanguage(tLanguage value);
    tLngFileNameMode LngFileNameMode() const;
    int LanguageID() const;
    bool LanguageInstalled(tLanguage language) const;

    // Nested opens share one object; only the outermost close saves, and only when asked.
    TVdlMemIniFile& OpenIniFile();
    void CloseIniFile(bool saveData);

    void LoadCommonData();
    void SaveCommonData();

    std::string GetTextStr(const std::string& section, const std::string& key) const;
    void UpdateTextFile();

    // What "set up all forms" does after a text change while AutoSetupForms is set; installed
    // by the forms layer.
    void SetFormsSetupHandler(std::function<void()> handler);
    // Shows the wait cursor while the text files are read (true) and ends it (false); installed
    // by the forms layer.
    void SetBusyCursorHandler(std::function<void(bool busy)> handler);

    // The language of a file name by its suffix; lng_deutsch when none matches.
    tLanguage LanguageFromFileName(const std::string& fileName) const;
    // The file name with its language suffix replaced by the language's.
    std::string SwitchFileLanguage(const std::string& fileName, tLanguage language) const;

private:
    std::string CompleteName(const std::string& name) const;
    std::string Suffix(tLanguage language) const;
    void ReadCommonSection(TVdlMemIniFile& ini);
    void WriteCommonSection(TVdlMemIniFile& ini);
    void ReloadTexts();
    void SetupForms();
    template <typename T>
    void SetField(T& field, const T& value);

    std::string fFolder;

    mutable std::mutex fLock;  // guards every field below but the ini objects and Emulation
    std::string fTxtFn, fCommonTxtFn, fIniFN, fHlpFN;
    std::string fStdIniFN, fStdTxtFN, fStdHlpFN;
    bool fDebug = false;
    std::string fSonderversion;
    int fMaschinenTyp = 0, fMaschinenSubTyp = 0, fMaschinenNummer = 0;
    bool fVirtualKeyboard = false;
    std::string fTempUnitStr =
        "[\xC2\xB0"
        "C]";
    TTempUnit fTempUnit = TTempUnit::Celsius;
    bool fSaveCommonDataOnExit = false;
    bool fAutoSetupForms = false;
    bool fModified = false;
    tLanguage fLanguage = tLanguage::lng_deutsch;
    bool fLanguageSet = false;
    tLngFileNameMode fLngFileNameMode = tLngFileNameMode::lngfnm_Kuerzel;
    std::function<void()> fFormsSetup;

    std::atomic<bool> fEmulation{false};

    std::recursive_mutex fIniLock;  // held from the outermost OpenIniFile to its CloseIniFile
    std::unique_ptr<TVdlMemIniFile> fIniFile;  // guarded by fIniLock
    int fOpenCount = 0;                        // guarded by fIniLock

    TIniTree fTextTree;  // has its own lock
};

// The process's common data, made on first use for the current folder and the executable's
// name. ResetCD replaces it (tests, and a host that moves its data folder).
TCD& CD();
void ResetCD(const std::string& folder, const std::string& baseName);

std::string ReadTextStr(const std::string& section, const std::string& key);
// Numbers of 100000 and above read section "CommonText", 80000..89999 "CommonAppText".
std::string ReadTextNr(const std::string& section, int number);
// The operator's text of an error number ("~" becomes a line break); the bare number when the
// text files have none. The text may hold conversions: fill it only with FormatText.
std::string GetErrorText(int number);
// GetErrorText filled with the values through the checked formatter. Where the text files have
// no text for the number, the number is followed by the values, so that no detail is lost.
std::string FormatErrorText(int number, const std::vector<TFormatArg>& args);

}  // namespace Corvan
