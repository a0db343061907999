#pragma once
// The one reader and writer of the program's own settings file ("setup/optoparams.ini"). The
// whole file is read into memory when the wrapper is made; reads and writes work on that copy
// and UpdateFile writes all of it back, atomically, keeping every line the program does not
// interpret. Lines end at LF, CR or CR LF; UTF-8 signatures at the start are read over and
// written back; a file in UTF-16 or with a NUL character is refused (see IsOpen), never read as
// empty. Headers, keys and values are read as CorvanServer's ini reader reads them, so both
// read the same value of every key of a file. It adds four things to a plain ini file:
//  - a file that is briefly locked (another process holds an exclusive lock on it, or it cannot
//    be opened) is tried five times, 100 ms apart, before error 1005 is reported;
//  - a write that fails is tried five times before error 1006 is reported;
//  - reals read the same whether they were written with "," or "." as the decimal point;
//  - when opening failed every read answers its default and every write does nothing, so the
//    file on disk is never replaced by defaults.
//
// Users make one wrapper per operation on the thread that runs it and drop it at the end; two
// wrappers open on the same file each hold their own copy and the last UpdateFile wins.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// A real value that is not a number after the decimal-separator handling ("1,234.5", a word).
class TIniConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIntlIniFile {
public:
    // The source the error reports name.
    static constexpr const char* kSource = "Misc/IntlIniFile";
    static constexpr int kAttempts = 5;
    static constexpr uint32_t kRetryMs = 100;
    static constexpr int32_t kOpenError = 1005;
    static constexpr int32_t kUpdateError = 1006;

    // Reads the file; a missing file is an empty one. See the class comment for a locked file.
    explicit TIntlIniFile(const std::string& path);
    // Frees the copy without writing it.
    ~TIntlIniFile();
    TIntlIniFile(const TIntlIniFile&) = delete;
    TIntlIniFile& operator=(const TIntlIniFile&) = delete;

    // False when opening failed or the file was refused (the wrapper then answers defaults and
    // writes nothing); Error then says why, naming the file (and the line of a refused file).
    bool IsOpen() const { return mFile != nullptr; }
    const std::string& Error() const { return mError; }

    bool SectionExists(const std::string& section) const;
    void EraseSection(const std::string& section);
    // Writes the whole copy back when it differs from what was read (a file whose values did
    // not change is left as it is). Answers true when the file holds the copy.
    bool UpdateFile();

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // Decimal, or hexadecimal after "0x"; a malformed or out-of-range value gives the default,
    // and a warning naming the file, section, key and value is logged.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const;
    // Blanks are dropped and the first "," read as the decimal point; an empty or missing value
    // gives the default. Throws TIniConvertError for a value that is still not a number.
    double ReadFloat(const std::string& section, const std::string& key, double fallback) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    // The general format with up to 15 significant digits and "." as the decimal point.
    void WriteFloat(const std::string& section, const std::string& key, double value);

    // The text a real is written as (also used by tests).
    static std::string FormatFloat(double value);

    // Test hook: the next `count` attempts to open a file fail as if it were locked.
    static void InjectLockedOpens(int count);

    class TMemIniFile;

private:
    int32_t NotANumber(const std::string& section, const std::string& key, const std::string& value,
                       const std::string& shown, int32_t fallback) const;

    std::string mPath;
    std::string mError;
    std::unique_ptr<TMemIniFile> mFile;
    // The copy's text as read, and whether there was a file to read.
    std::string mReadText;
    bool mRead = false;
};
