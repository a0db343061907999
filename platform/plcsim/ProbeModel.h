#pragma once
// The probe: the unit that lowers over the workpiece, its two tips (upper on the upper face,
// lower on the lower face), their raw counts, and the recordings written to probe_data.txt in
// the NC folder.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/plcsim/PlcConfig.h"
#include "platform/plcsim/SwitchPart.h"
#include "platform/plcsim/Workpiece.h"

namespace plcsim {

// Machine axis positions: X, Y, Z (mm), B and C (degrees).
struct MachinePosition {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double b = 0.0;
    double c = 0.0;
};

struct ProbeReading {
    int32_t upper = 0;
    int32_t lower = 0;
    double upperDeflection = 0.0;
    double lowerDeflection = 0.0;
    bool closedOnNothing = false;  // both tips closed and meeting
    bool unreachable = false;      // a closed tip's surface lies beyond its travel
};

class ProbeModel {
public:
    explicit ProbeModel(const PlcConfig& config);

    // Tips: 1 open, 0 closed. Unit: 1 lowered, 0 raised.
    SwitchPart& UpperTip() { return mUpper; }
    SwitchPart& LowerTip() { return mLower; }
    SwitchPart& Unit() { return mUnit; }
    const SwitchPart& UpperTip() const { return mUpper; }
    const SwitchPart& LowerTip() const { return mLower; }
    const SwitchPart& Unit() const { return mUnit; }
    void Step(double nowMs);
    void ColdStart();

    // The counts the PLC's task publishes at every step.
    ProbeReading Read(const MachinePosition& position, const Workpiece& workpiece);
    // The counts of a recorded row. Their noise comes from a draw of the recording's own, begun
    // afresh by each program: what a program records depends on the program and the positions
    // of its rows alone, never on how many steps the task took before it (that number follows
    // the link's timing, so it changes from run to run).
    ProbeReading ReadRow(const MachinePosition& position, const Workpiece& workpiece);
    // Raw values fixed by the control port until cleared.
    void SetOverride(std::optional<int32_t> upper, std::optional<int32_t> lower);
    void SetNoise(double counts) { mNoise = counts; }
    // A tip whose reading wanders: from the task at `startMs` on, its raw counts move by
    // `countsPerSecond` for every second of PLC time (the fault "tip-drift"). Both rates 0 end
    // it.
    void SetDrift(double startMs, double upperCountsPerSecond, double lowerCountsPerSecond);
    // A lens left between the tips (the fault "lens-between-tips"): wherever the unit stands,
    // closed tips rest on its two faces, `thickness` mm apart about the unit's centre, so they
    // never meet. Empty: nothing between them.
    void SetTrapped(std::optional<double> thickness) { mTrapped = thickness; }
    std::optional<double> Trapped() const { return mTrapped; }
    double Noise() const { return mNoise; }
    const PlcConfig& Config() const { return mConfig; }
    PlcConfig& MutableConfig() { return mConfig; }

    // Recordings. The first recording of a program starts the file afresh, later ones append.
    void BeginProgram();
    void StartContinuous(double nowMs, double samplesPerSecond);
    void StartStations();
    void PauseContinuous(bool paused) { mPaused = paused; }
    void EndStations() { mStations = false; }
    // Stops recording and writes probe_data.txt (through a .part file renamed over it).
    bool Finish(const std::string& ncDir, std::string& error);
    bool Recording() const { return mContinuous || mStations; }
    bool Continuous() const { return mContinuous && !mPaused; }
    bool Stations() const { return mStations; }
    double NextSampleAt() const { return mNextSample; }
    double SamplePeriodMs() const { return mPeriodMs; }
    void AdvanceSample() { mNextSample += mPeriodMs; }
    // One row: X, C (or Y with the column flag), Z, lower raw, upper raw.
    void AddRow(const MachinePosition& position, const ProbeReading& reading, bool yColumn);
    size_t RowsThisProgram() const { return mRows.size(); }

private:
    static constexpr std::mt19937::result_type kSeed = 20240601;
    ProbeReading ReadWith(const MachinePosition& position, const Workpiece& workpiece,
                          std::mt19937& random);

    PlcConfig mConfig;
    SwitchPart mUpper;
    SwitchPart mLower;
    SwitchPart mUnit;
    std::optional<int32_t> mOverrideUpper;
    std::optional<int32_t> mOverrideLower;
    double mNoise = 1.0;
    std::mt19937 mRandom{kSeed};
    // The recorded rows' noise, and the number of programs begun since the cold start.
    std::mt19937 mRowRandom{kSeed};
    std::mt19937::result_type mPrograms = 0;
    // The drift of each tip's counts per PLC ms, and the time of the last task.
    double mDriftStartMs = 0.0;
    double mUpperDriftPerMs = 0.0;
    double mLowerDriftPerMs = 0.0;
    double mNowMs = 0.0;
    std::optional<double> mTrapped;

    bool mContinuous = false;
    bool mPaused = false;
    bool mStations = false;
    double mPeriodMs = 10.0;
    double mNextSample = 0.0;
    std::vector<std::string> mRows;
};

}  // namespace plcsim
