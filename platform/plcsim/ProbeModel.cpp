/*
 * Turns axis positions and a Workpiece into the raw counts of two probe tips, and gathers rows of
 * them for probe_data.txt. Step has to run before a reading, since it completes the motions of the
 * tips and the unit and sets the time up to which drift is reckoned. Read and ReadRow share
 * ReadWith and differ in the generator their noise comes from. BeginProgram empties the rows,
 * AddRow collects them in memory, and Finish writes them out in one go.
 */
#include "platform/plcsim/ProbeModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace plcsim {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The config is copied, but switch times and noise are taken from it once: a later change through
// MutableConfig does not reach the three parts or mNoise.
ProbeModel::ProbeModel(const PlcConfig& config)
    : mConfig(config),
      mUpper("tips", config.Duration("tips-open"), config.Duration("tips-close"), 8),
      mLower("tips", config.Duration("tips-open"), config.Duration("tips-close"), 8),
      mUnit("unit", config.Duration("unit-lower"), config.Duration("unit-raise"), 6),
      mNoise(config.noiseCounts) {
    ColdStart();
}

// Drift, noise level, a trapped lens and mRandom are left as they are.
void ProbeModel::ColdStart() {
    mUpper.SetState(1);
    mLower.SetState(1);
    mUnit.SetState(0);
    mOverrideUpper.reset();
    mOverrideLower.reset();
    mContinuous = mPaused = mStations = false;
    mRows.clear();
    mPrograms = 0;
    mRowRandom.seed(kSeed);
}

void ProbeModel::Step(double nowMs) {
    mNowMs = nowMs;
    mUpper.Step(nowMs);
    mLower.Step(nowMs);
    mUnit.Step(nowMs);
}

void ProbeModel::SetDrift(double startMs, double upperCountsPerSecond,
                          double lowerCountsPerSecond) {
    mDriftStartMs = startMs;
    mUpperDriftPerMs = upperCountsPerSecond / 1000.0;
    mLowerDriftPerMs = lowerCountsPerSecond / 1000.0;
}

void ProbeModel::SetOverride(std::optional<int32_t> upper, std::optional<int32_t> lower) {
    mOverrideUpper = upper;
    mOverrideLower = lower;
}

ProbeReading ProbeModel::Read(const MachinePosition& position, const Workpiece& workpiece) {
    return ReadWith(position, workpiece, mRandom);
}

ProbeReading ProbeModel::ReadRow(const MachinePosition& position, const Workpiece& workpiece) {
    return ReadWith(position, workpiece, mRowRandom);
}

ProbeReading ProbeModel::ReadWith(const MachinePosition& position, const Workpiece& workpiece,
                                  std::mt19937& random) {
    const PlcConfig& c = mConfig;
    const double px = position.x - c.x0;
    const double py = position.y - c.y0;
    // The B axis tilts the chuck, and with it what lies in the chuck; the pad is fixed. A B axis
    // beyond its level angle lowers the face away from the centre (the sense in which the B-axis
    // calibration adds the tilt it measures to "chuckBoffset").
    double tiltB = -px * std::tan((position.b - c.b0) * kPi / 180.0);

    // What lies under the tips, in the probe frame, and where the unit stands.
    Faces faces;
    double unitW = c.z0 - position.z;
    const bool onPad = position.x >= c.padXMin && position.x <= c.padXMax &&
                       position.y >= c.padYMin && position.y <= c.padYMax;
    // Only a unit that is down and at rest finds the pad or the workpiece; otherwise faces stay
    // empty, unless a lens is trapped.
    if (mUnit.State() == 1 && !mUnit.Moving()) {
        if (onPad) {
            faces.material = true;
            faces.upper = 0.0;
            faces.lower = -c.padThickness;
            unitW = c.padZ0 - position.z;
            tiltB = 0.0;
        } else {
            const double rho = std::hypot(px, py);
            // Undoes the C rotation to get the point in the workpiece's own frame. With px 10, py
            // 0 and C 90 degrees past c0, theta is -90 degrees and the point looked up is (0,
            // -10).
            const double theta = (c.c0 - position.c) * kPi / 180.0 + std::atan2(py, px);
            faces = workpiece.At(rho * std::cos(theta), rho * std::sin(theta));
        }
    }

    if (mTrapped) {
        // The lens between the tips goes with the unit: the tips close on it alone.
        faces.material = true;
        // unitW cancels out below, so a thickness of 2 puts closed tips at 1 and -1 wherever the
        // unit stands, travel allowing.
        faces.upper = unitW + *mTrapped / 2.0;
        faces.lower = unitW - *mTrapped / 2.0;
        tiltB = 0.0;
    }

    // A tip still on its way, or stuck there, counts as open and reads the end of its travel.
    const bool upperClosed = mUpper.State() == 0 && !mUpper.Moving();
    const bool lowerClosed = mLower.State() == 0 && !mLower.Moving();
    const double travel = c.tipTravel;
    ProbeReading reading;
    double pU = travel;
    double pL = -travel;
    if (upperClosed) {
        // Deflection is the face's height above the unit: faces at 0 and -4 with the unit at -2
        // and no tilt give 2 and -2. Without material, two closed tips meet half a tipGap to
        // either side, while a single closed one runs through to the far end.
        if (faces.material)
            pU = faces.upper + tiltB - unitW;
        else
            pU = lowerClosed ? c.tipGap / 2.0 : -travel;
    }
    if (lowerClosed) {
        if (faces.material)
            pL = faces.lower + tiltB - unitW;
        else
            pL = upperClosed ? -c.tipGap / 2.0 : travel;
    }
    // Tested before the clamp, which would hide that the surface was out of reach.
    if (std::fabs(pU) > travel || std::fabs(pL) > travel)
        reading.unreachable = true;
    pU = std::clamp(pU, -travel, travel);
    pL = std::clamp(pL, -travel, travel);
    reading.closedOnNothing = upperClosed && lowerClosed && !faces.material;

    auto noise = [this, &random]() {
        if (mNoise <= 0)
            return 0.0;
        std::uniform_int_distribution<int> spread(-static_cast<int>(std::lround(mNoise)),
                                                  static_cast<int>(std::lround(mNoise)));
        return static_cast<double>(spread(random));
    };
    reading.upperDeflection = pU;
    reading.lowerDeflection = pL;
    // No drift before mDriftStartMs. At 5 counts per second, 2000 ms after the start, it adds
    // 0.005 * 2000 = 10 counts.
    const double drifted = std::max(mNowMs - mDriftStartMs, 0.0);
    const double upperDrift = mUpperDriftPerMs * drifted;
    const double lowerDrift = mLowerDriftPerMs * drifted;
    // An override replaces the whole value, drift and noise included, and takes no draw from the
    // generator. The deflections above stay the geometric ones.
    reading.upper = mOverrideUpper ? *mOverrideUpper
                                   : static_cast<int32_t>(std::lround(
                                         c.upperZero + c.upperFactor * pU + upperDrift + noise()));
    reading.lower = mOverrideLower ? *mOverrideLower
                                   : static_cast<int32_t>(std::lround(
                                         c.lowerZero + c.lowerFactor * pL + lowerDrift + noise()));
    return reading;
}

void ProbeModel::BeginProgram() {
    mContinuous = mPaused = mStations = false;
    mRows.clear();
    // Each program its own draw, the same in every run that begins as many programs.
    mRowRandom.seed(kSeed + ++mPrograms);
}

void ProbeModel::StartContinuous(double nowMs, double samplesPerSecond) {
    mContinuous = true;
    mPaused = false;
    // The clamp rules out a division by zero and keeps the period between 0.5 and 1000 ms; 100
    // samples a second give 10 ms.
    mPeriodMs = 1000.0 / std::clamp(samplesPerSecond, 1.0, 2000.0);
    mNextSample = nowMs;
}

void ProbeModel::StartStations() {
    mStations = true;
}

void ProbeModel::AddRow(const MachinePosition& position, const ProbeReading& reading,
                        bool yColumn) {
    char line[160];
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f %d %d\n", position.x,
                  yColumn ? position.y : position.c, position.z, static_cast<int>(reading.lower),
                  static_cast<int>(reading.upper));
    mRows.emplace_back(line);
}

// The rows stay in mRows afterwards, so a second recording in the same program writes the earlier
// rows again ahead of its own.
bool ProbeModel::Finish(const std::string& ncDir, std::string& error) {
    mContinuous = mPaused = mStations = false;
    const std::filesystem::path folder(ncDir);
    const std::filesystem::path part = folder / "probe_data.txt.part";
    const std::filesystem::path done = folder / "probe_data.txt";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        for (const std::string& row : mRows)
            out << row;
        out.close();
        // Tested after close, because buffered rows may fail only when they are flushed.
        if (!out) {
            // A full folder: no half file is left behind.
            std::error_code unused;
            std::filesystem::remove(part, unused);
            error = "cannot write " + part.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, done, ec);
    if (ec) {
        std::error_code unused;
        std::filesystem::remove(part, unused);
        error = "cannot rename " + part.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace plcsim
