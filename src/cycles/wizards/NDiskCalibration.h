#pragma once
// The calibration-disk wizards' common base: a wizard that works on the calibration disk (or the
// probe pad) clamped in the chuck. It asks the calibration cycle for the disk, keeps the probe
// height offset the disk programs probe at, and carries the routines several of them share: the
// recorded probing programs, the search for the disk's angular reference (a raised pad on the
// disk's face that spans a quarter turn) and the two-radius face-tilt measurement that corrects
// "chuckBoffset".
//
// Steps run on the calibration cycle's thread; the stop flag set from the screen's thread is
// polled between machine actions.

#include <optional>
#include <vector>

#include "src/cycles/wizards/NCalibrationWizard.h"
#include "src/machine/BnrRawProbeData.h"
#include "src/machine/NCoordinateSystemPosition.h"

class NDiskCalibration : public NCalibrationWizard {
public:
    // The clamp height the disk wizards set (the cycle sets it back to 0).
    static constexpr double kDiskClampHeight = 4.0;
    static constexpr int32_t kDiskClampPressure = 100;
    // A change of the upper probe's reading by more than this, in counts, is an edge of the pad.
    static constexpr int32_t kPadEdgeCounts = 10;

    NDiskCalibration(NCycleMachine* parts, int32_t wizardId);

    // Runs the disk-reference program and answers the reference angle (degrees of the C axis);
    // 0 when the wizard was stopped. NCycleException 6400 when the disk's pad is not found.
    double FindDiskAngle();

    // The reference angle from the rows of a sweep, C given as the sweep's rising angle: the
    // first drop of the upper reading by more than 10 counts, the first rise after it; the pad
    // must span more than 80 and less than 100 degrees. Nothing when it does not.
    static std::optional<double> EvaluateDiskAngle(const std::vector<BnrRawProbePoint>& rows);
    // The first drop and the first rise after it (-1 when there is none), as the notch check logs.
    static void FindDropAndRise(const std::vector<BnrRawProbePoint>& rows, double& drop,
                                double& rise);

protected:
    // A recording program: to the park position, lower the unit, to `start`, close the tips,
    // record while passing through `pass` at `passFeed`, end the recording, back to the park
    // position and raise the unit. Answers the rows of the recording, or nothing when the wizard
    // was stopped before or after the run. A failed run is logged and its rows are used.
    std::optional<std::vector<BnrRawProbePoint>> RunRecording(
        const NCS_ProbePosition& start, const std::vector<NCS_ProbePosition>& pass,
        double passFeed);
    // The rows with C as the probe's angle of the sweep instead of the C axis's value.
    std::vector<BnrRawProbePoint> InSweepAngles(std::vector<BnrRawProbePoint> rows) const;
    // A one-and-a-quarter or full turn at the radius, C at the given angles in turn.
    std::optional<std::vector<BnrRawProbePoint>> RunSweep(double radius,
                                                          const std::vector<double>& angles);

    // The face tilt at radii 35 and 20 with C at `cAngle`, corrected into "chuckBoffset". With
    // `fromPark` the probe first goes to its park position over X, Y, then all axes; with
    // `calibrateBeforeReturn` the offset is written before the probe leaves the disk.
    void MeasureFaceTilt(double cAngle, bool fromPark, bool calibrateBeforeReturn);

    // Front door closed, all axes home, the disk clamped.
    void PrepareOnDisk();
    // A direct probe move with a fresh collision configuration; answers whether it arrived.
    bool MoveProbe(const NCS_ProbePosition& probe, double speed, int32_t mask);
    bool Stopped() const { return IsStopped(); }

    double mProbeHeightOffset = 0.0;

private:
    // Asks for the disk, keeps the probe height offset, sets the disk's clamp height.
    void PrepareDisk();
};

// Measures the B axis's tilt from the disk face at two radii and corrects "chuckBoffset",
// optionally with the run-out of the face over one turn at radius 44.
class NBaxisCalibration : public NDiskCalibration {
public:
    static constexpr int32_t kId = 11;
    static constexpr double kRunoutRadius = 44.0;
    NBaxisCalibration(NCycleMachine* machine, bool withRunout);

    // The run-out program and its B correction (degrees); 0 when stopped. NCycleException 6402
    // when the program left no data to measure.
    double MeasureRunout();
    void MeasureBAxisTilt();
    // The B correction from the upper probe's readings (mm) over one turn, the last taken at 0
    // degrees; nothing without readings.
    static std::optional<double> RunoutOffset(const std::vector<double>& upperMm);

    double GetDiskAngle() const { return mDiskAngle; }
    double GetRunoutBOffset() const { return mRunoutBOffset; }

private:
    double mDiskAngle = 0.0;
    double mRunoutBOffset = 0.0;
    bool mWithRunout;
};

// Probes a straight edge of the disk at two places and sets "chuckCoffset".
class NCaxisCalibration : public NDiskCalibration {
public:
    static constexpr int32_t kId = 10;
    explicit NCaxisCalibration(NCycleMachine* machine);
    // NCycleException 6403 when either edge is not found; nothing is stored then.
    void MeasureCAxis();

private:
    double mDiskAngle = 0.0;
};
