#pragma once
// The processor frame of the spirals that take two paths and make all their points in one item
// (the shelving and segmented spirals): the geometry takes both paths' published points in
// Begin, makes its points in the one item, and the output is published in Finish. Their debug
// rows and the transition file of their two-phase variants are written here too.

#include <memory>
#include <string>
#include <vector>

#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/geometry/NPoint5D.h"

// One row of a spiral's CSV: X, Y, Z, angle, radius, final X and final Y.
std::string SpiralCsvRow(const NPoint5D& p);
// The rows of a transition file: "X,Y,radius,angle," per point.
std::string TransitionCsv(const std::vector<NPoint5D>& path);

// Geometry: Begin(first path, second path) and Make(out).
template <typename Geometry>
class NPathSpiralProcessor : public NPoint5DTaskProcessor {
public:
    void Begin() override {
        mGeometry->Begin(mFirst->GetOutput().GetPoints(), mSecond->GetOutput().GetPoints());
    }
    void ProcessItem(uint32_t) override { mGeometry->Make(GetOutput().GetWorkingPoints()); }
    void Finish() override {
        GetOutput().Publish();
        SetItemCount(GetOutput().GetCount());
    }
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "SpiralToolPath"; }
    std::string GetCsvValues(uint32_t row) const override {
        return row < GetOutput().GetWorkingCount() ? SpiralCsvRow(GetOutput().GetWorkingPoint(row))
                                                   : std::string();
    }

    const Geometry& GetGeometry() const { return *mGeometry; }

protected:
    NPathSpiralProcessor(NPoint5DTaskProcessor* first, NPoint5DTaskProcessor* second,
                         const NSpiralParameters* params, std::unique_ptr<Geometry> geometry)
        : NPoint5DTaskProcessor(params),
          mFirst(first),
          mSecond(second),
          mGeometry(std::move(geometry)) {
        SetEnabled(true);
    }

private:
    NPoint5DTaskProcessor* mFirst;
    NPoint5DTaskProcessor* mSecond;
    std::unique_ptr<Geometry> mGeometry;
};
