#pragma once
// The NC file on the motion route: each step's line into "<name>.cnc" in the NC folder, from
// which the PLC's CNC reads it. A file that could not be made or written is an error of the
// program; its steps then stop here (and are not counted by the stages after it).

#include <memory>
#include <string>

#include "src/machine/NMotionRoute.h"
#include "src/utils/core/NFile.h"
#include "src/utils/core/NLog.h"

class NNcFileWriter : public NMotionStage {
public:
    // Makes the NC folder when it is missing and opens the program's file.
    explicit NNcFileWriter(const std::string& name);
    ~NNcFileWriter() override;
    NNcFileWriter(const NNcFileWriter&) = delete;
    NNcFileWriter& operator=(const NNcFileWriter&) = delete;

    bool Take(const NMotionStep& step) override;
    // Closes the file and copies it to "last.cnc" in the temp folder; once only. A file not
    // written whole (the disk full) is an error (HasError) and is not copied.
    void Close();

    const std::string& GetPath() const { return mPath; }
    bool IsOpen() const { return mOpen; }
    bool HasError() const { return mError; }
    // The error is a full disk (or the user's quota used up).
    bool IsDiskFull() const { return mDiskFull; }

private:
    NLogSource mLog{"GCode generator"};
    std::string mPath;
    std::unique_ptr<NFileWriter> mWriter;
    bool mOpen = false;
    bool mError = false;
    bool mDiskFull = false;
};
