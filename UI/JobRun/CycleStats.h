#pragma once
// What a finished cycle books: the machine's counters in the settings and the usage of each tool
// the cycle used, per tool and in the material statistics of (material, tool type, tool
// profile).
//
// The settings, the tool catalogue and the statistics come in through TCycleStatsBook, so the
// rule runs without them. GUI thread of the job screen; no lock.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class NJob;

class TCycleStatsBook {
public:
    struct TTool {
        int32_t type = 0;
        std::string typeName;
        std::string profileName;
    };

    virtual ~TCycleStatsBook() = default;
    // Adds one to a counter of the settings ("VacuumCount", "CycleTotalCount" ...).
    virtual void AddToSetting(const char* key) = 0;
    // The installed tool at a holder position; false when none is there.
    virtual bool ToolAt(int32_t position, TTool& tool) const = 0;
    virtual void AddToToolCount(int32_t position, int32_t amount) = 0;
    // Adds to "Count" and "TotalCount" of the statistics record of (material id, type name,
    // profile name, kind 1); false when there is no such record.
    virtual bool AddToMaterialStatistics(int32_t materialId, const std::string& typeName,
                                         const std::string& profileName, int32_t amount) = 0;
    virtual void SaveSettings() = 0;
};

struct TBookedTool {
    int32_t position = 0;
    int32_t amount = 0;
    bool intoMaterialStatistics = false;
};

// What a cycle the operator stopped did to the lens: the holder positions whose tool cut it in
// a phase of its own, and whether it probed the lens or cut it at all. A stopped cycle books
// only that: each such tool's count, the probe tips' count when it probed, the vacuum bag's
// when it cut, and the cycle itself when it did either.
struct TStoppedCycleWork {
    std::set<int32_t> toolsRun;
    bool probed = false;
    bool cut = false;
};

// The holder positions (1-7, each once, in ascending order) a cycle of the job's active eye
// used. `fullRim` is the cycle parameters' frame kind.
std::vector<int32_t> UsedToolPositions(const NJob& job, bool fullRim, const TCycleStatsBook& book);

// Books a finished cycle of the job's active eye and saves the settings; answers what each tool
// got. A stopped cycle (stopped not null) books only what it did.
std::vector<TBookedTool> UpdateCycleStats(const NJob& job, bool fullRim, TCycleStatsBook& book,
                                          const TStoppedCycleWork* stopped = nullptr);
