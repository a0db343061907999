#pragma once
// In-memory ini files. TVdlMemIniFile loads a whole file, answers reads and takes writes in
// memory, and writes the whole file back only in UpdateFile (atomically: a temporary file in the
// same folder, flushed to disk, then renamed over the old one). Besides strings it stores doubles
// (always with a decimal separator or an exponent), 64-bit integers, bit strings, arrays and 2-D
// vectors in fixed text forms. TVdlMemCommentIniFile is the same file with end-of-line comments:
// its reads ignore everything from the first ";" of a value and its typed writes keep the
// comment that stood behind the old value.
//
// Section and key names compare without regard to ASCII case. Lines end at LF, CR or CR LF; the
// UTF-8 signatures at the start of a file are read over (a save writes them back). A header is
// "[name]" and a value line "key=value", blanks (spaces and tabs) around the line, the name,
// the key and the value not being part of them; a line starting with ';' or '#' is a comment, and
// so is what follows a header's "]" from its ';' or '#' on. A file in UTF-16 or with a NUL is
// refused (std::runtime_error naming the file and the line), as the program's reader refuses it.
// The program's own reader (Misc/IntlIniFile) reads a file the same way. Lines before the first
// header are kept and written back first; a saved section keeps every line that is not blank,
// however short.
// An ini object is not synchronised: one object per use, or the caller's lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/base/procs.h"

namespace Corvan {

using TdoubleArr = std::vector<double>;
using TIntArray = std::vector<int32_t>;
using TBoolArr = std::vector<bool>;
using TVec2KarArr = std::vector<TVec2Kar>;

// (the section's lines, index 1, index 2) -> negative, 0 or positive
using TStringListSortCompare = std::function<int(const std::vector<std::string>&, size_t, size_t)>;

class TVdlMemIniFile {
public:
    explicit TVdlMemIniFile(const std::string& fileName, bool doTrim = false);
    virtual ~TVdlMemIniFile() = default;

    const std::string& FileName() const { return fFileName; }

    // Reads the file when it exists, else empties the object. A file that exists but cannot be
    // read raises std::runtime_error (the object is then empty).
    void LoadValues();
    void ReLoad();
    void Clear();
    void SetStrings(const std::vector<std::string>& lines);
    // Appends the file's lines to `list`.
    void GetStrings(std::vector<std::string>& list) const;
    // Writes the file atomically; raises std::runtime_error on failure, keeping the old file and
    // the content in memory.
    void UpdateFile();

    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& defaultValue) const;
    virtual void WriteString(const std::string& section, const std::string& ident,
                             const std::string& value);

    void ReadSection(const std::string& section, std::vector<std::string>& keys) const;
    void ReadSections(std::vector<std::string>& sections) const;
    void ReadSectionValues(const std::string& section, std::vector<std::string>& lines) const;
    void WriteSectionValues(const std::string& section, const std::vector<std::string>* lines);
    void EraseSection(const std::string& section);
    void ClearSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& ident);
    void AddEmptyLine(const std::string& section);
    bool ExistSection(const std::string& section) const;
    int SectionCount() const { return static_cast<int>(fSections.size()); }
    bool ValueExists(const std::string& section, const std::string& ident) const;
    void CustomSortSection(const std::string& section, const TStringListSortCompare& compare);
    void CustomSortAllSections(const TStringListSortCompare& compare);

    int32_t ReadInteger(const std::string& section, const std::string& ident,
                        int32_t defaultValue) const;
    virtual void WriteInteger(const std::string& section, const std::string& ident, int32_t value);
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value);
    double ReadFloat(const std::string& section, const std::string& ident,
                     double defaultValue) const;
    virtual void WriteFloat(const std::string& section, const std::string& ident, double value);

    double ReadDouble(const std::string& section, const std::string& ident, double defValue) const;
    virtual void WriteDouble(const std::string& section, const std::string& ident, double value);
    int64_t ReadInt64(const std::string& section, const std::string& ident, int64_t defValue) const;
    void WriteInt64(const std::string& section, const std::string& ident, int64_t value);
    int32_t ReadBinaer(const std::string& section, const std::string& ident, int32_t defValue,
                       int& bitCount) const;
    virtual void WriteBinaer(const std::string& section, const std::string& ident, int32_t value,
                             int bitCount);
    virtual void WriteBinaerBl(const std::string& section, const std::string& ident, int32_t value,
                               int bitCount, int blockSize);
    TdoubleArr ReadDoubleArr(const std::string& section, const std::string& ident,
                             const TdoubleArr& defValue) const;
    void WriteDoubleArr(const std::string& section, const std::string& ident,
                        const TdoubleArr& value);
    TIntArray ReadIntArr(const std::string& section, const std::string& ident,
                         const TIntArray& defValue) const;
    void WriteIntArr(const std::string& section, const std::string& ident, const TIntArray& value);
    TBoolArr ReadBoolArr(const std::string& section, const std::string& ident,
                         const TBoolArr& defValue) const;
    void WriteBoolArr(const std::string& section, const std::string& ident, const TBoolArr& value);
    TVec2Kar ReadVec2Kar(const std::string& section, const std::string& ident,
                         const TVec2Kar& defValue) const;
    void WriteVec2Kar(const std::string& section, const std::string& ident, const TVec2Kar& value);
    TVec2KarArr ReadVec2KarArr(const std::string& section, const std::string& ident,
                               const TVec2KarArr& defValue) const;
    void WriteVec2KarArr(const std::string& section, const std::string& ident,
                         const TVec2KarArr& value);

    // The text forms, shared with the callers that build values themselves.
    static std::string FormatDouble(double value);       // 15 significant digits, ".0" added
    static std::string FormatDoublePlain(double value);  // the same without the ".0"
    static std::string BinaerText(int32_t value, int bitCount, int blockSize);

protected:
    // The raw value of the first line with that key, without the comment handling of a
    // derived class.
    std::string RawValue(const std::string& section, const std::string& ident,
                         const std::string& defaultValue) const;

private:
    struct Section {
        std::string name;
        std::vector<std::string> lines;
        // What followed the header's "]": blanks and a comment, written back with it.
        std::string comment;
    };

    const Section* FindSection(const std::string& name) const;
    Section* FindSection(const std::string& name);
    static std::string KeyOf(const std::string& line);
    static std::vector<std::string> SplitFields(const std::string& value);

    std::string fFileName;
    bool fDoTrim = false;
    // The UTF-8 signatures the file began with: a save writes them again.
    int fSignatures = 0;
    std::vector<std::string> fPreamble;  // lines before the first header, as read
    std::vector<Section> fSections;
};

class TVdlMemCommentIniFile : public TVdlMemIniFile {
public:
    using TVdlMemIniFile::TVdlMemIniFile;

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) const override;
    void WriteInteger(const std::string& section, const std::string& ident, int32_t value) override;
    void WriteBool(const std::string& section, const std::string& ident, bool value) override;
    void WriteFloat(const std::string& section, const std::string& ident, double value) override;
    void WriteDouble(const std::string& section, const std::string& ident, double value) override;
    void WriteBinaer(const std::string& section, const std::string& ident, int32_t value,
                     int bitCount) override;
    void WriteBinaerBl(const std::string& section, const std::string& ident, int32_t value,
                       int bitCount, int blockSize) override;

    // The comment of the key's value: the blanks and tabs directly before its first ";", the
    // ";" and the rest; empty without a ";" or a key.
    std::string GetComment(const std::string& section, const std::string& ident) const;

private:
    void WriteKeepingComment(const std::string& section, const std::string& ident,
                             const std::string& comment);
};

// Writes `content` to `path` atomically: a temporary file in the same folder, flushed to disk,
// then renamed over the old file. Raises std::runtime_error and leaves the old file on failure.
void WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace Corvan
