/*
 * Counts cores, logical processors, packages, caches and NUMA nodes on Linux. ReadTopology turns
 * the tree under /sys into a flat list of records, merging what several processors share, and
 * Count adds the records up in the members. The second constructor feeds Count with given records,
 * so the counting can run without looking at the machine.
 */
#include "src/utils/core/NCpu.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace NUtils {

namespace {

namespace fs = std::filesystem;

bool ReadFirstLine(const fs::path& path, std::string& line) {
    std::ifstream in(path);
    return static_cast<bool>(std::getline(in, line));
}

bool ReadInt(const fs::path& path, int& value) {
    std::string line;
    if (!ReadFirstLine(path, line)) {
        return false;
    }
    // std::stoi throws when the text has no number or one out of range. The target is then left as
    // it was, so a default set by the caller survives.
    try {
        value = std::stoi(line);
    } catch (...) {
        return false;
    }
    return true;
}

// Needs at least one digit after the prefix and nothing else: "cpu12" passes, "cpu" and "cpufreq"
// do not. ReadTopology relies on this when it converts the rest of the name to a number.
bool IsIndexedName(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

NCpu::NCpu() {
    Count(ReadTopology());
}

NCpu::NCpu(const std::vector<Record>& records) {
    Count(records);
}

std::vector<NCpu::Record> NCpu::ReadTopology() {
    std::vector<Record> records;
    const fs::path cpuRoot = "/sys/devices/system/cpu";
    // The package belongs to the key because core numbers may repeat between packages: (0, 0) and
    // (1, 0) are two cores. Two processors that both report (0, 0) are one core with a logical
    // count of 2.
    std::map<std::pair<int, int>, int> logicalPerCore;  // (package, core) -> logical count
    std::set<int> packages;
    std::set<std::pair<int, std::string>> caches;  // (level, shared cpu list)
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(cpuRoot, ec)) {
        const std::string name = entry.path().filename().string();
        if (!IsIndexedName(name, "cpu")) {
            continue;
        }
        if (!fs::exists(entry.path() / "topology", ec)) {
            continue;  // offline processor
        }
        // These defaults hold when the files cannot be read: the processor then counts as a core
        // of its own in package 0.
        int package = 0;
        int core = std::stoi(name.substr(3));
        ReadInt(entry.path() / "topology" / "physical_package_id", package);
        ReadInt(entry.path() / "topology" / "core_id", core);
        ++logicalPerCore[{package, core}];
        packages.insert(package);
        // With an error code given, a folder that cannot be opened yields an empty walk instead of
        // an exception, so a processor without cache data still counts as a core.
        for (const auto& cache : fs::directory_iterator(entry.path() / "cache", ec)) {
            if (!IsIndexedName(cache.path().filename().string(), "index")) {
                continue;
            }
            int level = 0;
            std::string shared;
            if (ReadInt(cache.path() / "level", level) &&
                ReadFirstLine(cache.path() / "shared_cpu_list", shared)) {
                std::string type;
                ReadFirstLine(cache.path() / "type", type);
                // A cache is met once for each processor that shares it; the set keeps one entry
                // for equal level, list and type. The type keeps apart the data and instruction
                // caches of one core, which have the same level and list, so such a core adds two
                // to the level 1 count.
                caches.insert({level, shared + "/" + type});
            }
        }
    }
    if (logicalPerCore.empty()) {
        // No topology to read: take the processor count alone.
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        if (online > 0) {
            // Stands for one core that carries the whole processor count: with 8 online, Count
            // adds 1 core, 8 logical processors and 1 package, but no cache or NUMA node. If the
            // count is not available either, the list stays empty.
            records.push_back({kCore, static_cast<int32_t>(online), 0});
            records.push_back({kPackage, 0, 0});
        }
        return records;
    }
    for (const auto& [key, logical] : logicalPerCore) {
        records.push_back({kCore, logical, 0});
    }
    for (size_t i = 0; i < packages.size(); ++i) {
        records.push_back({kPackage, 0, 0});
    }
    for (const auto& [level, shared] : caches) {
        records.push_back({kCache, 0, level});
    }
    size_t nodes = 0;
    for (const auto& entry : fs::directory_iterator("/sys/devices/system/node", ec)) {
        if (IsIndexedName(entry.path().filename().string(), "node")) {
            ++nodes;
        }
    }
    // A system that shows no node folder is still recorded as one node.
    for (size_t i = 0; i < std::max<size_t>(nodes, 1); ++i) {
        records.push_back({kNumaNode, 0, 0});
    }
    return records;
}

// Logical processors are summed from core records alone. Caches of levels other than 1 to 3 and
// unknown relationships are passed over.
void NCpu::Count(const std::vector<Record>& records) {
    for (const Record& r : records) {
        switch (r.relationship) {
            case kCore:
                ++mCores;
                mLogicalProcessors += r.logicalProcessors;
                break;
            case kNumaNode:
                ++mNumaNodes;
                break;
            case kCache:
                if (r.cacheLevel == 1) {
                    ++mL1Caches;
                } else if (r.cacheLevel == 2) {
                    ++mL2Caches;
                } else if (r.cacheLevel == 3) {
                    ++mL3Caches;
                }
                break;
            case kPackage:
                ++mPackages;
                break;
            default:
                break;
        }
    }
}

}  // namespace NUtils
