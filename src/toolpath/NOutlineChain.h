#pragma once
// The processors of the outline chain that starts every phase's tool path: the start shape, the
// tool-centre path, the corner arcs, the damage removal and the re-spacing. A phase builds one
// chain for the outline the tool starts from and one for the outline it must reach. Each
// processor adapts a function of NOutlineGeometry to the chain: it takes its predecessor's
// published points in Begin, computes its items in order and publishes in Finish.

#include <vector>

#include "src/toolpath/NOutlineGeometry.h"
#include "src/toolpath/NPoint.h"
#include "src/toolpath/NPoint5DTaskProcessor.h"

// The outline, given as shape points, as the first list of the chain. An empty outline is refused
// in Begin (NToolPathError::kEmptyOutline) before any point is read.
class NStartShape : public NPoint5DTaskProcessor {
public:
    explicit NStartShape(std::vector<NPoint> outline);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "StartShape"; }

private:
    std::vector<NPoint> mOutline;
};

// The path of the tool's centre: every outline point moved by the phase's tool radius along the
// bisector of its neighbours.
class NFindToolPath : public NPoint5DTaskProcessor {
public:
    NFindToolPath(NPoint5DTaskProcessor* predecessor, const NSpiralParameters* params);

    // The outline is an open piece: the first and the last point are left out. Before the run.
    void SetOpenPath(bool open) { mOpenPath = open; }

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "FindToolPath"; }

private:
    NPoint5DTaskProcessor* mPredecessor;
    bool mOpenPath = false;
};

// Arcs of the tool radius around the sharp corners of the outline, and corner flags next to
// sharp turns.
class NAddCorners : public NPoint5DTaskProcessor {
public:
    NAddCorners(NPoint5DTaskProcessor* predecessor, NPoint5DTaskProcessor* startShape,
                const NSpiralParameters* params);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "AddCorners"; }

private:
    NPoint5DTaskProcessor* mPredecessor;
    NPoint5DTaskProcessor* mStartShape;
    std::vector<NPoint5D> mOutline;
};

// Drops the centre points that lie closer to the outline than the tool radius; the kept points'
// final points become their base points. With a result outline, the kept path is appended to it
// as shape points.
class NRemoveDamage : public NPoint5DTaskProcessor {
public:
    NRemoveDamage(NPoint5DTaskProcessor* predecessor, NPoint5DTaskProcessor* startShape,
                  const NSpiralParameters* params, std::vector<NPoint>* resultOutline);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "RemoveDamage"; }

private:
    NPoint5DTaskProcessor* mPredecessor;
    NPoint5DTaskProcessor* mStartShape;
    std::vector<NPoint>* mResultOutline;
    std::unique_ptr<NOutlineGeometry::NDamageTest> mTest;
};

// The path in polar steps of 0.9 degrees, taking the outermost radius at each angle, with the
// points at sharp turns flagged. One item does the whole work.
class NSpaceToolPath : public NPoint5DTaskProcessor {
public:
    explicit NSpaceToolPath(NPoint5DTaskProcessor* predecessor);

    void Begin() override;
    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return "Space ToolPath"; }

private:
    NPoint5DTaskProcessor* mPredecessor;
};
