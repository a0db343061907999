#pragma once
// Axis compensation tables: correction values at positions along one axis, for the positive and
// the negative direction of travel. Stored in ini files (sections "CompPositiv", "CompNegativ":
// "Count" and keys "1".."Count" = "position;value;"), downloaded to the PLC as binary modules
// (i32 count, then count pairs of float32: position and value, each times 1000).

#include <string>
#include <vector>

#include "server/base/procs.h"

namespace Corvan {

enum tBRKorrDir { kd_positiv = 0, kd_negativ = 1 };

class tBRAchsKomp {
public:
    explicit tBRAchsKomp(const std::string& fileName);
    virtual ~tBRAchsKomp() = default;

    int PosCount(tBRKorrDir dir) const { return static_cast<int>(fAchsKorr[dir].size()); }
    const std::vector<TVec2Kar>& Points(tBRKorrDir dir) const { return fAchsKorr[dir]; }
    // Appends and sorts by position; points of equal position keep their order.
    void Add(tBRKorrDir dir, const TVec2Kar& point);
    void Clear();
    virtual void LoadFromFile();
    void StoreToFile();
    // Writes the module file of that direction beside the ini file ("_P.tmp", "_N.tmp") and
    // answers its name; empty when it could not be written.
    std::string ConvertToBRAxisCompensationFile(tBRKorrDir dir) const;

    const std::string& FileName() const { return fFileName; }
    double PosFaktor() const { return fPosFaktor; }

private:
    std::string fFileName;
    std::vector<TVec2Kar> fAchsKorr[2];
    double fPosFaktor = 1000.0;
};

}  // namespace Corvan
