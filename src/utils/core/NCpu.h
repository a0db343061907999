#pragma once
// Processor counts of this machine, taken once when the object is built.

#include <cstdint>
#include <vector>

namespace NUtils {

class NCpu {
public:
    enum Relationship : int32_t { kCore = 0, kNumaNode = 1, kCache = 2, kPackage = 3 };

    // One entry of the machine's processor topology.
    struct Record {
        int32_t relationship = kCore;
        int32_t logicalProcessors = 0;  // for a core: the logical processors it runs
        int32_t cacheLevel = 0;         // for a cache: 1, 2 or 3
    };

    // Counts this machine's processors from the operating system's topology.
    NCpu();
    // Counts the given topology.
    explicit NCpu(const std::vector<Record>& records);
    virtual ~NCpu() = default;

    // The topology of this machine as the operating system describes it.
    static std::vector<Record> ReadTopology();

    int32_t GetTotal() const { return mLogicalProcessors; }
    int32_t GetNumaNodes() const { return mNumaNodes; }
    int32_t GetCores() const { return mCores; }
    int32_t GetL1Caches() const { return mL1Caches; }
    int32_t GetL2Caches() const { return mL2Caches; }
    int32_t GetL3Caches() const { return mL3Caches; }
    int32_t GetPackages() const { return mPackages; }

private:
    void Count(const std::vector<Record>& records);

    int32_t mLogicalProcessors = 0;
    int32_t mNumaNodes = 0;
    int32_t mCores = 0;
    int32_t mL1Caches = 0;
    int32_t mL2Caches = 0;
    int32_t mL3Caches = 0;
    int32_t mPackages = 0;
};

}  // namespace NUtils
