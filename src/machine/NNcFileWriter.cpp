/*
 * Writes each motion step as one line of an NC file through a buffered writer. The constructor
 * opens the file, Take() appends to it, and Close() must follow the last step, since it flushes
 * the buffer and makes the copy. Failures are kept in mError and mDiskFull for the caller to read.
 */
#include "src/machine/NNcFileWriter.h"

#include <cerrno>
#include <filesystem>

#include "src/machine/NMachineFolders.h"
#include "src/utils/core/NClock.h"

NNcFileWriter::NNcFileWriter(const std::string& name)
    : mPath(NMachineFolders::GetNcFolder() + name + ".cnc") {
    // The NC folder is made when it is missing; the PLC runtime only reads from it.
    std::error_code ec;
    // A failure here is not tested; it shows when Open() fails on the missing folder.
    std::filesystem::create_directories(NMachineFolders::GetNcFolder(), ec);
    mWriter = std::make_unique<NFileWriter>(mPath, 0);
    mWriter->Open();
    if (mWriter->IsOpen()) {
        mOpen = true;
        NLog::Write(mLog, NLogCategory::Sys, 5, "File %s opened", mPath.c_str());
    } else {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to create the file %s", mPath.c_str());
        mError = true;
    }
}

NNcFileWriter::~NNcFileWriter() = default;

bool NNcFileWriter::Take(const NMotionStep& step) {
    if (!mOpen || mWriter == nullptr || !mWriter->IsOpen()) {
        mError = true;
        return false;
    }
    // Cleared first, so that an ENOSPC left by an earlier call is not taken for this write's.
    errno = 0;
    if (!mWriter->WriteString(FormatNcLine(step) + "\n")) {
        mError = true;
        mDiskFull = mDiskFull || errno == ENOSPC || errno == EDQUOT;
    }
    return true;
}

void NNcFileWriter::Close() {
    if (!mOpen) {
        return;
    }
    // Cleared before the work, so a second Close() returns at once and a later Take() is refused.
    mOpen = false;
    // A full disk shows only here: the lines went into the buffer, the buffer does not go out.
    errno = 0;
    bool written = mWriter->Flush();
    // Kept before Close() can overwrite it; the close's own errno counts only if the flush left 0.
    int error = errno;
    if (!mWriter->Close()) {
        written = false;
        error = error != 0 ? error : errno;
    }
    if (!written) {
        mError = true;
        mDiskFull = mDiskFull || error == ENOSPC || error == EDQUOT;
    }
    if (mError) {
        NLog::Write(mLog, NLogCategory::Sys, 1, "Unable to write the file %s: is the disk full?",
                    mPath.c_str());
        return;
    }
    NUtils::NClock::Sleep(50);
    std::error_code ec;
    const std::string copy = NMachineFolders::GetTempFolder() + "last.cnc";
    std::filesystem::create_directories(NMachineFolders::GetTempFolder(), ec);
    std::filesystem::copy_file(mPath, copy, std::filesystem::copy_options::overwrite_existing, ec);
}
