#pragma once
// Writes one NC program file (G-code text) for the PLC's CNC, line by line, into the NC folder
// as "<name>.cnc"; the motion system then has the server run it by its name. Besides writing, the
// writer keeps the position the program has reached, refuses moves outside the axes' limits
// (NException 31002), checks each move against the collision model before writing it
// (NException 32000), and adds up an estimate of the program's duration in seconds.
//
// The format is fixed character for character: no block numbers, no comments, no header; the
// first line is the feed line "F36000.000", the last "M30"; numbers with the stated decimals and
// a point, whatever the process locale. A program is built and closed on one thread.

#include <cstdint>
#include <memory>
#include <string>

#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/utils/core/NFile.h"
#include "src/utils/core/NLog.h"

class NCoordinateSystem;

class BnrGCodeGenerator {
public:
    static constexpr int32_t kOutOfLimits = 31002;
    // The estimate every program starts with, seconds.
    static constexpr double kStartSeconds = 15.0;
    // Moves shorter than this (X, Y, Z together, and each of B and C) are written unchecked
    // unless the caller asks for the check.
    static constexpr double kUncheckedMove = 1.0;

    // A numbered program "G%06lu" of the process-wide counter (0 to 999999, then 0 again).
    BnrGCodeGenerator(NCoordinateSystem* coordinateSystem, CDS::NCollisionConfig config);
    // A named program, such as "Reset".
    BnrGCodeGenerator(NCoordinateSystem* coordinateSystem, CDS::NCollisionConfig config,
                      const std::string& name);
    virtual ~BnrGCodeGenerator();
    BnrGCodeGenerator(const BnrGCodeGenerator&) = delete;
    BnrGCodeGenerator& operator=(const BnrGCodeGenerator&) = delete;

    const std::string& GetProgramName() const { return mName; }
    const std::string& GetFilePath() const { return mPath; }

    void WriteSpeed(double value);
    // In inverse-time mode the value is the next segment's time in seconds (F = 60 / value, at
    // most 100000, written with the next move); otherwise a feed in units per second (at least
    // 1), written at once as units per minute.
    void SetFeedRate(double value);
    void InverseTimeOn();
    void InverseTimeOff();
    void WriteSetPosition(const NCS_AxisPosition& position);
    void SetCurrentPosition(const NCS_AxisPosition& position);
    // Axis mask: 1 X, 2 Y, 4 Z, 8 B, 16 C; any combination but a single axis or X with Y writes
    // all five.
    void WriteMove(const NCS_AxisPosition& position, bool alwaysCheck, int32_t axisMask);
    void WriteAxisMove(double feed, const NCS_AxisPosition& position, bool alwaysCheck);
    void WriteSpindleMove(double feed, const NCS_SpindlePosition& tip, double zCorrection,
                          double xPivotOffset, double zPivotOffset, bool alwaysCheck);
    void WriteProbeMove(double feed, const NCS_ProbePosition& probe, bool alwaysCheck);
    void WriteM204();
    void WriteM205();
    void WriteM206();
    void WriteM207();
    void WriteM208();
    void WriteM209();
    void WriteM210();
    void WriteM212();
    void WriteM213();
    void WriteM214();
    void WriteM215();
    void WriteM216();
    void WriteM217();
    // Writes "M30", closes the file and copies it to "last.cnc" in the temp folder.
    void Close();

    // The estimate truncated to whole seconds.
    uint32_t GetEstimatedSeconds() const;
    double GetEstimate() const { return mEstimate; }
    bool HasError() const { return mError; }
    const NCS_AxisPosition& GetLastPosition() const { return mLastPosition; }
    const CDS::NCollisionConfig& GetCollisionConfig() const { return mConfig; }
    double GetFeedValue() const { return mFeed; }

    // The next number of the process-wide counter (tests set it).
    static void SetProgramCounter(uint32_t next);

private:
    void Open();
    void WriteLine(const std::string& text, double seconds);
    void CheckAxisLimits(const NCS_AxisPosition& position);
    void CheckMoveCollision(const NCS_AxisPosition& target, int32_t axisMask);
    void WriteMCode(int code, double seconds);

    NLogSource mLog{"GCode generator"};
    bool mOpen = false;
    std::unique_ptr<NFileWriter> mWriter;
    NCoordinateSystem* mCoordinateSystem;
    std::string mName;
    std::string mPath;
    bool mError = false;
    double mEstimate = kStartSeconds;
    double mFeed = 0.0;
    bool mInverseTime = false;
    NCS_AxisPosition mLastPosition;
    CDS::NCollisionConfig mConfig;
};
