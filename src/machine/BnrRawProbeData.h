#pragma once
// The raw probe data of one probing program: while the program runs the PLC records the axis
// positions and both probes' analog readings into "probe_data.txt" in the NC folder, one sample
// per line: X, C (or Y), Z, the lower and the upper probe's reading. This reads the file back
// into rows and turns the rows into the probe data of one probe.
//
// A missing file gives no rows; a line that does not give five numbers is skipped.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NCoordinateSystem;
class NMachineProbeData;
class NProbe;

struct BnrRawProbePoint {
    double x = 0.0;
    double y = 0.0;
    double c = 0.0;
    double z = 0.0;
    int32_t upper = 0;
    int32_t lower = 0;
};

class BnrRawProbeData {
public:
    static constexpr const char* kFileName = "probe_data.txt";
    // Rows beyond this are not read (a file that large is not a probing pass).
    static constexpr size_t kMaxRows = 1000000;

    // Reads the file at once. With yMode the second column is the Y axis, else the C axis. With
    // archive the file is then copied to "last.prb" in the temp folder and deleted.
    BnrRawProbeData(bool yMode, bool archive);
    // Reads the given file instead (tests and diagnostics).
    BnrRawProbeData(bool yMode, bool archive, const std::string& path);
    virtual ~BnrRawProbeData() = default;

    size_t GetCount() const { return mRows.size(); }
    BnrRawProbePoint GetPoint(size_t index) const { return mRows.at(index); }
    const std::string& GetPath() const { return mPath; }
    bool IsYMode() const { return mYMode; }

    // One probe point per row, in row order, for the probe's reading and offsets; zOffset is a
    // Z correction in millimetres given by the caller. The caller owns the result.
    std::unique_ptr<NMachineProbeData> ToMachineProbeData(const NCoordinateSystem& coordinateSystem,
                                                          const NProbe& probe,
                                                          double zOffset) const;

    // One line of the file; false when it does not give five numbers.
    static bool ParseLine(const std::string& line, bool yMode, BnrRawProbePoint& row);

private:
    void Read();

    std::vector<BnrRawProbePoint> mRows;
    std::string mPath;
    bool mArchive;
    bool mYMode;
};
