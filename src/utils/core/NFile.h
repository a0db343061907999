#pragma once
// Thin owners of one C standard-library file each, for plain files outside the XML layers.
// Failures are quiet: a file that cannot be opened leaves the object closed, and operations on
// a closed object do nothing.

#include <cstdint>
#include <cstdio>
#include <string>

// Opening flags of both classes.
constexpr uint32_t kFileAppend = 1;  // writer only
constexpr uint32_t kFileBinary = 4;

class NFileReader {
public:
    NFileReader(const std::string& path, uint32_t flags);
    virtual ~NFileReader();

    NFileReader(const NFileReader&) = delete;
    NFileReader& operator=(const NFileReader&) = delete;

    void Open();
    void Close();
    bool IsOpen() const { return mFile != nullptr; }

    // The next character, -1 at the end of the file, 0 when closed.
    int ReadChar();
    // Characters up to and including the delimiter, or to the end of the file.
    std::string ReadUntil(char delimiter);
    // One line without its line feed (and a carriage return before it).
    std::string ReadLine();
    size_t Read(void* buffer, size_t count);
    bool IsEof() const;
    int64_t GetPosition() const;
    void SetPosition(int64_t position);
    // The size of the file at the path, asked of the file system; 0 when it cannot be examined.
    int64_t GetSize() const;

    const std::string& GetPath() const { return mPath; }
    const char* GetMode() const { return mMode; }

private:
    std::string mPath;
    const char* mMode;
    std::FILE* mFile = nullptr;
};

class NFileWriter {
public:
    NFileWriter(const std::string& path, uint32_t flags);
    virtual ~NFileWriter();

    NFileWriter(const NFileWriter&) = delete;
    NFileWriter& operator=(const NFileWriter&) = delete;

    void Open();
    // Closes the file; false when what was still buffered could not be written (a full disk).
    bool Close();
    bool IsOpen() const { return mFile != nullptr; }
    bool IsOpenCheck() const { return IsOpen(); }

    // Writes the bytes; a short write is reported on the standard output and answered false.
    bool Write(const void* bytes, size_t count);
    bool WriteString(const std::string& text) { return Write(text.data(), text.size()); }
    // Flushes the C library's buffer to the operating system; false on failure.
    bool Flush();

    std::string GetPath() const { return mPath; }
    const char* GetMode() const { return mMode; }
    // The size of the file at the path in thousands of bytes; 0 when it cannot be examined.
    int64_t GetSizeKB() const;

private:
    std::string mPath;
    const char* mMode;
    std::FILE* mFile = nullptr;
};
