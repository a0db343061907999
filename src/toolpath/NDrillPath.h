#pragma once
// Drill paths: one drill feature of the finished lens becomes the short list of tool-tip points
// with which the drill-mill goes through the lens: an approach above the back surface, an entry,
// the drilling (one plunge or pecks with pullbacks) and a punch-through exit below the front
// surface. The kinds mill what a plunge cannot make: a rectangular shape as a pocket, a slot by a
// traverse from one end to the other, and holes and slots wider than the drill by widening
// circles and loops round the drilled centre.
//
// The geometry classes build the path from typed input (the drill-mill settings, the tool, the
// feature in the lens's centred coordinates and the lens's surfaces) and share the steps of the
// plain hole, each kind replacing the steps it changes. The processors (NFindDrillPath and its
// kinds) read that input from the phase's parameters and adapt the geometry to the chain.
//
// Heights are lens Z values (the drill comes from the back surface, which lies higher, and goes
// towards lower Z); lengths mm; feeds and spindle speeds are the settings' own values, written
// into each point (0 lets the conversion use the phase's).

#include <cstdint>
#include <memory>
#include <vector>

#include "src/toolpath/NPoint5DTaskProcessor.h"
#include "src/utils/core/NLog.h"
#include "src/utils/geometry/NPoint5D.h"

class NDrillFeature;
class NMaterialParams;
class NSurfaceHeights;

// The drill-mill values of the tool's material. The wide pullback distance and the wide feed are
// fractions of the tool diameter (as their getters give them).
struct NDrillSettings {
    double startDistance = 0.0;
    double entryDistance = 0.0;
    double entrySpeed = 0.0;
    double entryRPM = 0.0;
    double drillSpeed = 0.0;
    double drillRPM = 0.0;
    bool pullback = false;
    double pullbackDistance = 0.0;
    double pullbackSpeed = 0.0;
    double exitDistance = 0.0;
    double exitSpeed = 0.0;
    double exitRPM = 0.0;
    double punchThruDistance = 0.0;
    int32_t millingType = 0;
    int32_t widePullback = 0;
    double widePullbackDistance = 0.0;
    double widePullbackSpeed = 0.0;
    double slotEntrySpeed = 0.0;
    double wideFeed = 0.0;
    double wideSpeed = 0.0;
    double smoothingOffset = 0.0;
    double smoothingSpeed = 0.0;
};
NDrillSettings DrillSettingsOf(const NMaterialParams& params);

struct NDrillBit {
    double diameter = 0.0;
    double fluteLength = 0.0;
    double cutRadius = 0.0;
};

// The feature in the lens's centred coordinates. Depth modes: 0 through, 1 remove the depth
// value from the back, 2 leave the depth value above the front.
struct NDrillTarget {
    double startX = 0.0;
    double startY = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    double diameter = 0.0;
    int32_t depthMode = 0;
    double depthValue = 0.0;
    bool shelfReferenced = false;
};

struct NDrillInput {
    NDrillSettings settings;
    NDrillBit tool;
    NDrillTarget target;
    // Not owned; must outlive the geometry.
    const NSurfaceHeights* surfaces = nullptr;
};

// A plain round hole no wider than the drill, drilled at the feature's start point.
class NDrillPathGeometry {
public:
    // More pecks, pocket turns or widening passes than this are refused as a fault of the
    // settings.
    static constexpr int32_t kMaxRepeats = 10000;

    NDrillPathGeometry(const NDrillInput& input, const char* logName);
    virtual ~NDrillPathGeometry() = default;
    NDrillPathGeometry(const NDrillPathGeometry&) = delete;
    NDrillPathGeometry& operator=(const NDrillPathGeometry&) = delete;

    // The whole path. A feature without a position or with an unknown depth mode is refused
    // (NToolPathError::kCalculationFailed).
    std::vector<NPoint5D> Build();

    double GetX() const { return mX; }
    double GetY() const { return mY; }
    double GetBack() const { return mBack; }
    double GetFront() const { return mFront; }
    double GetStartHeight() const { return mStart; }
    double GetEntryHeight() const { return mEntry; }
    double GetExitHeight() const { return mExit; }
    double GetEndHeight() const { return mEnd; }
    double GetFinalDepth() const { return mFinalDepth; }
    int32_t GetPeckCount() const { return mPeckCount; }
    bool ShouldDrill() const { return mDrillStage; }
    bool ShouldExit() const { return mExitStage; }

protected:
    virtual void ComputeGeometry();
    virtual void ComputeDepths();
    virtual void ComputePullbacks();
    virtual void AddEntryMoves();
    virtual void AddDrillMoves();
    virtual void AddExitMoves();

    // Appends a point at (x, y) at the height with the move's feed and spindle speed.
    void Append(double x, double y, double z, double feed, double rpm);
    void AppendAtDrillPoint(double z, double feed, double rpm) { Append(mX, mY, z, feed, rpm); }
    // The back surface at the point, moved to the shelf's height for a shelf-referenced feature.
    double BackAt(double x, double y) const;
    // The final depth of the feature under a back and a front height, no deeper than the flute
    // reaches from the back.
    double FinalDepthUnder(double back, double front) const;
    // The wide pecks' step in mm: the wide pullback distance times the tool diameter. The tool
    // retracts by the same step after each peck.
    double WideStep() const;
    // The peck count of the wide kinds: |entry - exit| / the wide step, when wide pullbacks are on.
    void ComputeWidePullbacks();
    // floor(depth / step), 0 when the step does not divide a finite depth; too many are refused.
    static int32_t PeckCountOf(double depth, double step);
    // Where the tool-centre keeps off the feature's wall: half the diameter less the cut radius.
    double WideningRadius() const;
    // The offsets of the widening passes up to the limit in steps of the wide feed, the last
    // one exactly at the limit; a single pass when the wide feed is 0 or less. A step of 0 with a
    // wide feed above 0 (a tool of no diameter) is refused (NToolPathError::kInvalidSetting).
    std::vector<double> WideningOffsets() const;
    bool IsSmoothingOn() const;

    NDrillInput mIn;
    NLogSource mLog;
    std::vector<NPoint5D> mOut;
    double mX = 0.0;
    double mY = 0.0;
    double mBack = 0.0;
    double mFront = 0.0;
    double mStart = 0.0;
    double mEntry = 0.0;
    double mExit = 0.0;
    double mEnd = 0.0;
    double mFinalDepth = 0.0;
    int32_t mPeckCount = 0;
    bool mDrillStage = true;
    bool mExitStage = true;

private:
    void AddPeckMoves();
    void AddPlungeToExit();
};

// A rectangular shape milled as a pocket: a square spiral from the centre out to the box the
// tool centre may reach, at every peck depth and at the end; a shape at partial depth is
// milled at its final depth.
class NDrillShapeGeometry : public NDrillPathGeometry {
public:
    explicit NDrillShapeGeometry(const NDrillInput& input);

    double GetRightLimit() const { return mRight; }
    double GetLeftLimit() const { return mLeft; }
    double GetTopLimit() const { return mTop; }
    double GetBottomLimit() const { return mBottom; }

protected:
    void ComputeGeometry() override;
    void ComputePullbacks() override;
    void AddEntryMoves() override;
    void AddDrillMoves() override;
    void AddExitMoves() override;

private:
    // The square spiral at depth z; a step of 0 is refused (NToolPathError::kInvalidSetting).
    void MillPocket(double z);
    void AddPocketSegment(double fromX, double fromY, double toX, double toY, double z);

    double mRight = 0.0;
    double mLeft = 0.0;
    double mTop = 0.0;
    double mBottom = 0.0;
};

// A slot no wider than the drill: plunged at its end point, traversed to its start point (the
// far end) along the back surface.
class NDrillSlotGeometry : public NDrillPathGeometry {
public:
    explicit NDrillSlotGeometry(const NDrillInput& input,
                                const char* logName = "FindDrillPathSlot");

    double GetFarX() const { return mFarX; }
    double GetFarY() const { return mFarY; }
    double GetFarBack() const { return mFarBack; }
    double GetFarEntry() const { return mFarEntry; }
    double GetFarExit() const { return mFarExit; }
    double GetFarEnd() const { return mFarEnd; }

protected:
    void ComputeGeometry() override;
    void ComputeDepths() override;
    void ComputePullbacks() override;
    void AddEntryMoves() override;
    void AddDrillMoves() override;
    void AddExitMoves() override;
    // From the drill point to the far end, the floor following the back surface, at depth z at
    // the far end.
    void AddTraverse(double z);

    double mFarX = 0.0;
    double mFarY = 0.0;
    double mFarBack = 0.0;
    double mFarFront = 0.0;
    double mFarStart = 0.0;
    double mFarEntry = 0.0;
    double mFarExit = 0.0;
    double mFarEnd = 0.0;

private:
    void AddPeckMoves();
    void AddPlungeToExit();
};

// A hole wider than the drill: drilled at the centre, then widened by circles of growing radius
// to the wall, with a smoothing circle when the smoothing offset asks for one.
class NDrillWideGeometry : public NDrillPathGeometry {
public:
    explicit NDrillWideGeometry(const NDrillInput& input);

protected:
    void ComputePullbacks() override;
    void AddEntryMoves() override;
    void AddDrillMoves() override;
    void AddExitMoves() override;

private:
    void AddCircle(double radius, double feed, double z);
    void AddWideningPasses(double z);
    void AddSmoothingPass(double z);
    // The widening passes and (when on) the smoothing pass at the depth.
    void WidenAt(double z);
};

// A slot wider than the drill: drilled and traversed as a slot, then widened by closed loops
// round its centre line.
class NDrillSlotWideGeometry : public NDrillSlotGeometry {
public:
    explicit NDrillSlotWideGeometry(const NDrillInput& input);

protected:
    void AddEntryMoves() override;
    void AddDrillMoves() override;
    void AddExitMoves() override;

private:
    // One loop at the offset round the segment from the far end to the drill point.
    void AddLoop(double offset, double feed, double z);
    void AddWideningPasses(double z);
    void AddSmoothingPass(double z);
    // Traverse, widening passes and (when on) the smoothing pass at a far-end depth.
    void MillAtFarDepth(double z);
};

// The drill path processor of a plain hole; the kinds below take the same arguments. The input
// processor is kept and never read (the drilling phase passes none).
class NFindDrillPath : public NPoint5DTaskProcessor {
public:
    NFindDrillPath(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                   const NDrillFeature* feature);
    ~NFindDrillPath() override;

    void ProcessItem(uint32_t item) override;
    void Finish() override;
    bool IsItemReady(uint32_t) override { return true; }
    std::string GetName() const override { return mName; }

    // The geometry of the last run, null before it.
    const NDrillPathGeometry* GetGeometry() const { return mGeometry.get(); }

protected:
    using Maker = std::unique_ptr<NDrillPathGeometry> (*)(const NDrillInput&);
    NFindDrillPath(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                   const NDrillFeature* feature, const char* name, Maker maker);

private:
    NDrillInput ReadInput() const;

    NPoint5DTaskProcessor* mInput;
    const NDrillFeature* mFeature;
    const char* mName;
    Maker mMaker;
    std::unique_ptr<NSurfaceHeights> mSurfaces;
    std::unique_ptr<NDrillPathGeometry> mGeometry;
};

class NFindDrillPathShape : public NFindDrillPath {
public:
    NFindDrillPathShape(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                        const NDrillFeature* feature);
};

class NFindDrillPathSlot : public NFindDrillPath {
public:
    NFindDrillPathSlot(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                       const NDrillFeature* feature);
};

class NFindDrillPathWide : public NFindDrillPath {
public:
    NFindDrillPathWide(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                       const NDrillFeature* feature);
};

class NFindDrillPathSlotWide : public NFindDrillPath {
public:
    NFindDrillPathSlotWide(NPoint5DTaskProcessor* input, const NSpiralParameters* params,
                           const NDrillFeature* feature);
};

// The drill path a feature needs by its type (1 hole, 2 slot, 3 shape) and whether it is wider
// than the tool; none for any other type.
std::unique_ptr<NFindDrillPath> MakeDrillPath(const NSpiralParameters* params,
                                              const NDrillFeature* feature);
