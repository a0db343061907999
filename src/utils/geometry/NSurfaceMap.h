#pragma once
// Surface maps: a height z for a position (x, y), interpolated in a square grid of measured
// heights. NHmfParser reads the grid from an HMF text file:
//
//   [properties]
//   count=3          samples along each side
//   interval=1       step of the cell search
//   [data]
//   0.10,0.20,0.30   one row per line, the first row on top (largest y)
//   ...
//
// The grid is centred on (0, 0) in sample units: column c of row r lies at (c - h, h - r) with
// h = (count - 1) / 2. Lines are read without regard to letter case.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class NSurfaceMap {
public:
    virtual ~NSurfaceMap() = default;

    // The height at (x, y), plus the offset.
    virtual double GetValue(double x, double y) const = 0;

    double GetOffset() const { return mOffset; }
    void SetOffset(double offset) { mOffset = offset; }

protected:
    double mOffset = 0.0;
};

class NHmfParser : public NSurfaceMap {
public:
    // Bounds on what a file may ask for, so that a damaged file cannot exhaust memory or time.
    static constexpr int32_t kMaxCount = 1024;
    static constexpr size_t kMaxCells = 1000000;

    // Reads the file. A missing or unreadable file reads as an empty map (count 0, every
    // position outside). A file that states a count below 0 or above kMaxCount, or an interval
    // that is not a positive number (or so small that the grid would need more than kMaxCells
    // cells), is refused: the map then holds no samples and GetError tells why.
    explicit NHmfParser(const std::string& fileName);

    // A new map read from the file, or null when the file is refused (the reason then goes to
    // error when one is given).
    static std::unique_ptr<NHmfParser> Create(const std::string& fileName,
                                              std::string* error = nullptr);

    // The bilinear interpolation of the samples at (x, y), minus the height at the centre, plus
    // the offset. A position outside the grid reads as the offset minus the centre height.
    double GetValue(double x, double y) const override;

    const std::string& GetFileName() const { return mFileName; }
    int32_t GetCount() const { return mCount; }
    double GetInterval() const { return mInterval; }
    double GetCenterValue() const { return mCenterValue; }
    // The sample stored under (x, y), or 0.
    double GetSample(double x, double y) const;
    const std::string& GetError() const { return mError; }

private:
    void Read();
    void ReadDataRow(const std::string& line, int32_t row);
    bool Refuse(const std::string& reason);
    // The cell [lo, hi) of the search that holds v; false when none does.
    bool FindCell(double v, double& lo, double& hi) const;
    double Interpolate(double x, double y) const;

    std::string mFileName;
    int32_t mCount = 0;
    double mInterval = 1.0;
    std::map<std::pair<double, double>, double> mSamples;
    double mCenterValue = 0.0;
    // The lower ends of the search's cells, from -h upwards by the interval while below h.
    std::vector<double> mCellStarts;
    std::string mError;
};
