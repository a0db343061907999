#include "UI/JobRun/CycleStats.h"

#include <set>

#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"

namespace {

constexpr int32_t kCutter = 9;
constexpr int32_t kDrillTypes[] = {6, 7};

bool IsCutterAt(int32_t position, const TCycleStatsBook& book) {
    TCycleStatsBook::TTool tool;
    return book.ToolAt(position, tool) && tool.type == kCutter;
}

}  // namespace

std::vector<int32_t> UsedToolPositions(const NJob& job, bool fullRim, const TCycleStatsBook& book) {
    const NEye* eye = job.GetActiveEyeCode() == 'L' ? job.GetLeftEye() : job.GetRightEye();
    std::set<int32_t> used;
    auto flag = [&used](int32_t position) {
        if (position >= 1 && position <= 7) {
            used.insert(position);
        }
    };
    int32_t roughing = eye->GetRoughingTool();
    const int32_t cutter = eye->GetFinishingCutter();
    if (IsCutterAt(roughing, book) && cutter != roughing && IsCutterAt(cutter, book)) {
        roughing = cutter;
    }
    flag(roughing);
    flag(fullRim ? cutter : eye->GetFinishingTool());
    flag(eye->GetPolishingTool());
    flag(eye->GetPolishing2Tool());
    flag(eye->GetGroovingTool());
    flag(eye->GetShelvingTool());
    flag(eye->GetDrillingTool());
    flag(eye->GetSafetyBevelingTool());
    return {used.begin(), used.end()};
}

std::vector<TBookedTool> UpdateCycleStats(const NJob& job, bool fullRim, TCycleStatsBook& book,
                                          const TStoppedCycleWork* stopped) {
    const bool cut = stopped == nullptr || stopped->cut;
    const bool probed = stopped == nullptr || stopped->probed;
    if (cut) {
        book.AddToSetting("VacuumCount");
        book.AddToSetting("VacuumTotalCount");
    }
    if (probed) {
        book.AddToSetting("ProbeTipCount");
    }
    if (cut || probed) {
        book.AddToSetting("CycleTotalCount");
    }
    const NEye* eye = job.GetActiveEyeCode() == 'L' ? job.GetLeftEye() : job.GetRightEye();
    const int32_t features = eye->GetFinishedLens()->GetDrillFeatureCount();
    std::vector<TBookedTool> booked;
    for (int32_t position : UsedToolPositions(job, fullRim, book)) {
        TCycleStatsBook::TTool tool;
        if (!book.ToolAt(position, tool)) {
            continue;
        }
        if (stopped != nullptr && stopped->toolsRun.count(position) == 0) {
            continue;
        }
        const bool drill = tool.type == kDrillTypes[0] || tool.type == kDrillTypes[1];
        TBookedTool entry;
        entry.position = position;
        entry.amount = drill ? features : 1;
        book.AddToToolCount(position, entry.amount);
        if (eye->HasMaterial()) {
            entry.intoMaterialStatistics = book.AddToMaterialStatistics(
                eye->GetMaterial() + 1, tool.typeName, tool.profileName, entry.amount);
        }
        booked.push_back(entry);
    }
    book.SaveSettings();
    return booked;
}
