/*
 * Reader and writer each own one C stream, and a null mFile is their closed state, which the
 * operations test first. The constructors only store the path and choose the mode; nothing is
 * opened until Open is called. Sizes are asked by path through FileSize, so they work on a closed
 * object too.
 */
#include "src/utils/core/NFile.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return 0;
    }
    return static_cast<int64_t>(st.st_size);
}

}  // namespace

NFileReader::NFileReader(const std::string& path, uint32_t flags)
    : mPath(path), mMode((flags & kFileBinary) ? "rb" : "r") {}

NFileReader::~NFileReader() {
    Close();
}

void NFileReader::Open() {
    // Lets an open object be opened again without leaking its stream; reading then restarts at the
    // beginning.
    Close();
    if (!mPath.empty()) {
        mFile = std::fopen(mPath.c_str(), mMode);
    }
}

void NFileReader::Close() {
    if (mFile != nullptr) {
        std::fclose(mFile);
        mFile = nullptr;
    }
}

int NFileReader::ReadChar() {
    if (mFile == nullptr) {
        return 0;
    }
    const int c = std::fgetc(mFile);
    // Bytes come back as 0 to 255, so a 0xFF byte is not taken for the end.
    return c == EOF ? -1 : c;
}

std::string NFileReader::ReadUntil(char delimiter) {
    std::string text;
    if (mFile == nullptr) {
        return text;
    }
    for (;;) {
        const int c = std::fgetc(mFile);
        if (c == EOF) {
            break;
        }
        text.push_back(static_cast<char>(c));
        if (static_cast<char>(c) == delimiter) {
            break;
        }
    }
    return text;
}

std::string NFileReader::ReadLine() {
    std::string line = ReadUntil('\n');
    if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        // The carriage return goes only along with a line feed: "ab\r\n" gives "ab", but a last
        // line "ab\r" without one keeps it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return line;
}

size_t NFileReader::Read(void* buffer, size_t count) {
    if (mFile == nullptr) {
        return 0;
    }
    return std::fread(buffer, 1, count, mFile);
}

bool NFileReader::IsEof() const {
    // True only once a read has run into the end; having read exactly the last byte is not enough.
    return mFile == nullptr || std::feof(mFile) != 0;
}

int64_t NFileReader::GetPosition() const {
    if (mFile == nullptr) {
        return 0;
    }
    return static_cast<int64_t>(::ftello(mFile));
}

void NFileReader::SetPosition(int64_t position) {
    if (mFile != nullptr) {
        ::fseeko(mFile, static_cast<off_t>(position), SEEK_SET);
    }
}

int64_t NFileReader::GetSize() const {
    return FileSize(mPath);
}

NFileWriter::NFileWriter(const std::string& path, uint32_t flags)
    : mPath(path), mMode((flags & kFileAppend) ? "a" : ((flags & kFileBinary) ? "wb" : "w")) {}

NFileWriter::~NFileWriter() {
    // The result is dropped here, so a caller that must know whether the data was written calls
    // Close itself.
    Close();
}

void NFileWriter::Open() {
    Close();
    if (!mPath.empty()) {
        mFile = std::fopen(mPath.c_str(), mMode);
    }
}

bool NFileWriter::Close() {
    if (mFile == nullptr) {
        return true;
    }
    const bool written = std::fclose(mFile) == 0;
    // Cleared even on failure, because the stream may not be used after fclose.
    mFile = nullptr;
    return written;
}

bool NFileWriter::Write(const void* bytes, size_t count) {
    if (mFile == nullptr) {
        return false;
    }
    const size_t written = std::fwrite(bytes, 1, count, mFile);
    if (written < count) {
        // The bytes need not end in a null character, so the precision bounds what is printed, to
        // 1024 at most.
        std::printf("Unable to write %.*s\n", static_cast<int>(std::min<size_t>(count, 1024)),
                    static_cast<const char*>(bytes));
        return false;
    }
    return true;
}

bool NFileWriter::Flush() {
    return mFile != nullptr && std::fflush(mFile) == 0;
}

int64_t NFileWriter::GetSizeKB() const {
    // Rounds down: 1999 bytes give 1.
    return FileSize(mPath) / 1000;
}
