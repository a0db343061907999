#include "src/utils/geometry/NSurfaceMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "src/utils/core/NFile.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/core/NTextPieces.h"

NHmfParser::NHmfParser(const std::string& fileName) : mFileName(fileName) {
    Read();
}

std::unique_ptr<NHmfParser> NHmfParser::Create(const std::string& fileName, std::string* error) {
    auto map = std::make_unique<NHmfParser>(fileName);
    if (!map->GetError().empty()) {
        if (error != nullptr) {
            *error = map->GetError();
        }
        return nullptr;
    }
    return map;
}

bool NHmfParser::Refuse(const std::string& reason) {
    mError = "Surface map \"" + mFileName + "\" refused: " + reason;
    mSamples.clear();
    mCellStarts.clear();
    mCenterValue = 0.0;
    return false;
}

void NHmfParser::Read() {
    enum class Section { kNone, kProperties, kData };
    NFileReader reader(mFileName, 0);
    reader.Open();
    Section section = Section::kNone;
    int32_t row = 0;
    while (reader.IsOpen() && !reader.IsEof()) {
        // A read that moves no further ends the file too: a stream in error (a folder given as
        // the file, a failing medium) never reports its end.
        const int64_t before = reader.GetPosition();
        std::string line = reader.ReadLine();
        if (reader.GetPosition() == before) {
            break;
        }
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (line.find("[properties]") != std::string::npos) {
            section = Section::kProperties;
            continue;
        }
        if (line.find("[data]") != std::string::npos) {
            section = Section::kData;
            continue;
        }
        const size_t equals = line.find('=');
        const std::string_view value = equals == std::string::npos
                                           ? std::string_view(line)
                                           : std::string_view(line).substr(equals + 1);
        if (section == Section::kProperties) {
            if (line.find("count") != std::string::npos) {
                mCount = NUtils::ParseLeadingInt(value);
            } else if (line.find("interval") != std::string::npos) {
                mInterval = NUtils::ParseLeadingDouble(value);
            }
        } else if (section == Section::kData) {
            // A count out of bounds is refused before a row is spread over that many columns.
            if (mCount < 0 || mCount > kMaxCount) {
                Refuse(NUtils::FormatC("the count %d lies outside 0 to %d", mCount, kMaxCount));
                return;
            }
            // Rows beyond the count lie below the grid, where no lookup reaches; they are not
            // kept, so that a long file of short rows cannot fill memory with repeated pieces.
            if (row < mCount) {
                ReadDataRow(line, row);
            }
            ++row;
        }
    }
    if (mCount < 0 || mCount > kMaxCount) {
        Refuse(NUtils::FormatC("the count %d lies outside 0 to %d", mCount, kMaxCount));
        return;
    }
    if (!std::isfinite(mInterval) || mInterval <= 0.0) {
        Refuse(NUtils::FormatC("the interval %g is not a positive number", mInterval));
        return;
    }
    const double h = (mCount - 1) / 2.0;
    for (double lo = -h; lo < h; lo += mInterval) {
        if (mCellStarts.size() >= kMaxCells) {
            Refuse(
                NUtils::FormatC("the interval %g is too small for %d samples", mInterval, mCount));
            return;
        }
        mCellStarts.push_back(lo);
    }
    mCenterValue = Interpolate(0.0, 0.0);
}

void NHmfParser::ReadDataRow(const std::string& line, int32_t row) {
    const double h = (mCount - 1) / 2.0;
    NUtils::NPieceReader pieces(line, ',');
    for (int32_t column = 0; column < mCount; ++column) {
        const std::string_view piece = pieces.Next();
        mSamples[{column - h, h - row}] = NUtils::ParseLeadingDouble(piece);
    }
}

bool NHmfParser::FindCell(double v, double& lo, double& hi) const {
    // The cells are contiguous (each starts where the previous one ends), so the first cell that
    // holds v is the last one that starts at or below it.
    const auto above = std::upper_bound(mCellStarts.begin(), mCellStarts.end(), v);
    if (above == mCellStarts.begin()) {
        return false;
    }
    lo = *std::prev(above);
    hi = lo + mInterval;
    return lo <= v && v < hi;
}

double NHmfParser::GetSample(double x, double y) const {
    const auto found = mSamples.find({x, y});
    return found == mSamples.end() ? 0.0 : found->second;
}

double NHmfParser::Interpolate(double x, double y) const {
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    if (!FindCell(x, x0, x1) || !FindCell(y, y0, y1)) {
        return 0.0;
    }
    const double area = (x1 - x0) * (y1 - y0);
    if (area == 0.0) {
        return 0.0;
    }
    return (GetSample(x0, y0) * (x1 - x) * (y1 - y) + GetSample(x1, y0) * (x - x0) * (y1 - y) +
            GetSample(x0, y1) * (x1 - x) * (y - y0) + GetSample(x1, y1) * (x - x0) * (y - y0)) /
           area;
}

double NHmfParser::GetValue(double x, double y) const {
    return Interpolate(x, y) - mCenterValue + mOffset;
}
