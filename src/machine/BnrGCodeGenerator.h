#pragma once
// Writes one NC program file (G-code text) for the PLC's CNC, line by line, into the NC folder
// as "<name>.cnc"; the motion system then has the server run it by its name. The program's motion
// takes one route (NMotionRoute) with its pieces as stages, in this order: the limit and
// collision check (refuses moves outside the axes' limits, NException 31002, and moves into the
// collision model, NException 32000, before they are written), the file, the estimate of the
// program's duration in seconds, and any stage a caller adds (a trace in tests).
//
// The format is fixed character for character: no block numbers, no comments, no header; the
// first line is the feed line "F36000.000", the last "M30"; numbers with the stated decimals and
// a point, whatever the process locale. A program is built and closed on one thread.

#include <cstdint>
#include <memory>
#include <string>

#include "src/machine/NCollisionDetection.h"
#include "src/machine/NCoordinateSystemPosition.h"
#include "src/machine/NMotionCheck.h"
#include "src/machine/NMotionRoute.h"
#include "src/machine/NNcFileWriter.h"

class NCoordinateSystem;

class BnrGCodeGenerator {
public:
    static constexpr int32_t kOutOfLimits = NMotionCheck::kOutOfLimits;
    // The estimate every program starts with, seconds.
    static constexpr double kStartSeconds = NMotionTimeEstimate::kStartSeconds;
    // Moves shorter than this (X, Y, Z together, and each of B and C) are written unchecked
    // unless the caller asks for the check.
    static constexpr double kUncheckedMove = NMotionCheck::kUncheckedMove;

    // A numbered program "G%06lu" of the process-wide counter (0 to 999999, then 0 again).
    BnrGCodeGenerator(NCoordinateSystem* coordinateSystem, CDS::NCollisionConfig config);
    // A named program, such as "Reset".
    BnrGCodeGenerator(NCoordinateSystem* coordinateSystem, CDS::NCollisionConfig config,
                      const std::string& name);
    virtual ~BnrGCodeGenerator();
    BnrGCodeGenerator(const BnrGCodeGenerator&) = delete;
    BnrGCodeGenerator& operator=(const BnrGCodeGenerator&) = delete;

    const std::string& GetProgramName() const { return mName; }
    const std::string& GetFilePath() const { return mFile.GetPath(); }
    // The route the program's motion takes; a stage added here sees every later step after the
    // estimate (a trace in tests).
    void AddStage(NMotionStage* stage) { mRoute.AddStage(stage); }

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
    double GetEstimate() const { return mEstimate.GetSeconds(); }
    bool HasError() const { return mFile.HasError(); }
    // The file was not written whole because its disk is full.
    bool IsDiskFull() const { return mFile.IsDiskFull(); }
    const NCS_AxisPosition& GetLastPosition() const { return mRoute.GetLastPosition(); }
    const CDS::NCollisionConfig& GetCollisionConfig() const { return mCheck.GetConfig(); }
    double GetFeedValue() const { return mRoute.GetFeedValue(); }

    // The next number of the process-wide counter (tests set it).
    static void SetProgramCounter(uint32_t next);

private:
    void Start();

    NCoordinateSystem* mCoordinateSystem;
    std::string mName;
    NMotionCheck mCheck;
    NNcFileWriter mFile;
    NMotionTimeEstimate mEstimate;
    NMotionRoute mRoute;
};
