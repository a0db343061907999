/*
 * Holds plain value blocks, one for each sort of work, and a base class that contains one of every
 * block and answers all getters from them. A kind of record differs only in which blocks its
 * constructor fills and in the type its Clone returns. Callers can therefore work through the base
 * class without knowing the kind, but a getter for a block the kind does not fill returns an
 * initial value and gives no other sign. Nothing here changes a value after construction, and the
 * getters do no work beyond two unit conversions.
 */
#pragma once
// The machining values one tool uses on one lens material during one edging cycle, copied out
// of the material's settings records when the cycle starts and read-only afterwards, so later
// edits of the settings do not reach a running cycle. One kind of record per tool family; a kind
// fills only the blocks of work its tools do, every other block keeps its initial values (0,
// false, and the spiral directions clockwise).
#include <cstdint>
#include <memory>

// What every pass of a wheel along the shape has: its feeds and speed, how it enters and leaves
// the spiral, and its two phases.
struct NPassValues {
    // Kept apart from feedRate: the cycle's feed rate limit is not applied to this value.
    double feed = 0.0;
    // For roughing, finishing, grooving and shelving this is already limited when the block is
    // built: a setting of 120 under a limit of 100 is stored as 100. Polishing and safety-bevel
    // blocks hold the setting unchanged.
    double feedRate = 0.0;
    double motorRPM = 0.0;
    double startDistance = 0.0;
    double startAngle = 0.0;
    double startSpeed = 0.0;
    double entryAngle = 0.0;
    double endDistance = 0.0;
    double endAngle = 0.0;
    double endSpeed = 0.0;
    double finalShapeBuffer = 0.0;
    // The speeds and feeds of both phases are copied as set, with no limit applied.
    double phaseOneSpeed = 0.0;
    double phaseOneFeed = 0.0;
    double phaseTwoSpeed = 0.0;
    double phaseTwoFeed = 0.0;
};

// A block of edging values: roughing, finishing (or grooving) and safety bevelling.
struct NEdgingValues : NPassValues {
    // True when the setting is anything other than 0.
    bool needMister = false;
    bool needAirOnly = false;
    int32_t spiralType = 0;
    // Starts as true, so a block that was never filled still reports clockwise; this value alone
    // does not show that a block is in use.
    bool spiralClockwise = true;
    // Used in the rough block only, although the value comes from the finishing settings. In the
    // other edging blocks it stays 0.
    double roughDifferential = 0.0;
    // Survives only in the rough block of a mill; the constructors of the other kinds set it to 0.
    int32_t carvingFragments = 0;
    // Survives only in the finishing block of a groover; the other kinds clear it.
    double wideningFeed = 0.0;
};

// The shelving block (no spiral direction; the spiral type is kept as a real).
struct NShelfValues : NPassValues {
    bool needMister = false;
    bool needAirOnly = false;
    // The edging and polishing blocks keep the same setting as an integer, so code that handles
    // all of them must allow for the different type.
    double spiralType = 0.0;
    double endZDistance = 0.0;
    // The two directions have their own feed and speed, separate from the feed of the pass values,
    // and none of these four is limited.
    double forwardFeed = 0.0;
    double backwardFeed = 0.0;
    double forwardSpeed = 0.0;
    double backwardSpeed = 0.0;
    double zFeed = 0.0;
    double finalShapeZBuffer = 0.0;
    double shelfEndExt = 0.0;
    // Filled from the same setting as needMister, but kept as a flag of its own with its own
    // getter.
    bool wet = false;
};

// A polishing block, dry or wet.
struct NPolishValues : NPassValues {
    // Only the polishing blocks have this value; unlike the edging blocks they have no mister or
    // air-only flag.
    double takeOff = 0.0;
    int32_t spiralType = 0;
    bool spiralClockwise = true;
};

// The drilling block. The wide pullback distance and the wide feed are stored in hundredths.
struct NDrillValues {
    // For a drill, this and motorRPM come from its drilling settings and the rest of the block
    // from its drilling-milling settings. For a drill-mill the whole block comes from the latter.
    double plungeFeed = 0.0;
    double motorRPM = 0.0;
    bool needMister = false;
    bool needAirOnly = false;
    // A field of its own: this block does not build on NPassValues, so it has no angles, phases or
    // feed rate.
    double startDistance = 0.0;
    double entrySpeed = 0.0;
    double entryRPM = 0.0;
    double entryDistance = 0.0;
    double drillSpeed = 0.0;
    double drillRPM = 0.0;
    bool pullback = false;
    double pullbackDistance = 0.0;
    double pullbackSpeed = 0.0;
    double exitSpeed = 0.0;
    double exitRPM = 0.0;
    double exitDistance = 0.0;
    double punchThruDistance = 0.0;
    int32_t millingType = 0;
    // A number, not a flag like pullback, so a caller must not assume that it is only 0 or 1.
    int32_t widePullback = 0;
    // The raw setting in hundredths; a stored 250 is read back as 2.5. Code that uses the field
    // directly has to convert it itself.
    double widePullbackDistance = 0.0;
    double widePullbackSpeed = 0.0;
    double slotEntrySpeed = 0.0;
    // Also raw hundredths, while wideSpeed next to it is stored and returned unscaled.
    double wideFeed = 0.0;
    double wideSpeed = 0.0;
    double smoothingOffset = 0.0;
    double smoothingSpeed = 0.0;
};

// Base of all the record kinds. Every record carries all seven blocks whatever its kind, which
// lets the getters be plain, non-virtual reads.
class NMaterialParams {
public:
    // Must be spelled out: declaring the copy constructor below stops the compiler from supplying
    // a default constructor, and the kinds' constructors rely on this one.
    NMaterialParams() = default;
    // Virtual because records are owned and destroyed through pointers to this base class.
    virtual ~NMaterialParams() = default;
    // Without assignment, here or in the kinds, the values of an existing record cannot be
    // replaced, nor can one kind be partly overwritten by another through base references.
    NMaterialParams& operator=(const NMaterialParams&) = delete;

    // Each kind's own preparation step; every kind has nothing to prepare.
    virtual void Prepare() = 0;
    // A copy of the record of the same kind.
    virtual std::unique_ptr<NMaterialParams> Clone() const = 0;

    // The rough getters carry real values for a cutter, a mill and a Corvan tool. For the other
    // kinds they return 0 or false, and true for the spiral direction.
    double GetRoughFeed() const { return mRough.feed; }
    // The limited rate, not necessarily the one in the settings.
    double GetRoughFeedRate() const { return mRough.feedRate; }
    double GetRoughMotorRPM() const { return mRough.motorRPM; }
    bool GetRoughNeedMister() const { return mRough.needMister; }
    bool GetRoughNeedAirOnly() const { return mRough.needAirOnly; }
    int32_t GetRoughSpiralType() const { return mRough.spiralType; }
    double GetRoughStartDistance() const { return mRough.startDistance; }
    double GetRoughStartAngle() const { return mRough.startAngle; }
    double GetRoughStartSpeed() const { return mRough.startSpeed; }
    double GetRoughEntryAngle() const { return mRough.entryAngle; }
    bool GetRoughSpiralClockwise() const { return mRough.spiralClockwise; }
    double GetRoughEndDistance() const { return mRough.endDistance; }
    double GetRoughEndAngle() const { return mRough.endAngle; }
    double GetRoughEndSpeed() const { return mRough.endSpeed; }
    // Reads the rough block despite its name, because the builder stores the finishing
    // differential there. Reading mFinish instead would return 0.
    double GetFinishRoughDifferential() const { return mRough.roughDifferential; }
    double GetRoughFinalShapeBuffer() const { return mRough.finalShapeBuffer; }
    double GetRoughPhaseOneSpeed() const { return mRough.phaseOneSpeed; }
    double GetRoughPhaseOneFeed() const { return mRough.phaseOneFeed; }
    double GetRoughPhaseTwoSpeed() const { return mRough.phaseTwoSpeed; }
    double GetRoughPhaseTwoFeed() const { return mRough.phaseTwoFeed; }
    // Nonzero for a mill at most; the cutter and Corvan constructors clear it.
    int32_t GetRoughCarvingFragments() const { return mRough.carvingFragments; }
    // The finish getters serve two uses: the finishing pass of a cutter, a mill or a Corvan tool,
    // and the grooving pass of a groover.
    double GetFinishFeed() const { return mFinish.feed; }
    double GetFinishFeedRate() const { return mFinish.feedRate; }
    double GetFinishMotorRPM() const { return mFinish.motorRPM; }
    bool GetFinishNeedMister() const { return mFinish.needMister; }
    bool GetFinishNeedAirOnly() const { return mFinish.needAirOnly; }
    int32_t GetFinishSpiralType() const { return mFinish.spiralType; }
    double GetFinishStartDistance() const { return mFinish.startDistance; }
    double GetFinishStartAngle() const { return mFinish.startAngle; }
    double GetFinishStartSpeed() const { return mFinish.startSpeed; }
    double GetFinishEntryAngle() const { return mFinish.entryAngle; }
    bool GetFinishSpiralClockwise() const { return mFinish.spiralClockwise; }
    double GetFinishEndDistance() const { return mFinish.endDistance; }
    double GetFinishEndAngle() const { return mFinish.endAngle; }
    double GetFinishEndSpeed() const { return mFinish.endSpeed; }
    double GetFinishFinalShapeBuffer() const { return mFinish.finalShapeBuffer; }
    double GetFinishPhaseOneSpeed() const { return mFinish.phaseOneSpeed; }
    double GetFinishPhaseOneFeed() const { return mFinish.phaseOneFeed; }
    double GetFinishPhaseTwoSpeed() const { return mFinish.phaseTwoSpeed; }
    double GetFinishPhaseTwoFeed() const { return mFinish.phaseTwoFeed; }
    // Taken from the finishing block, where the groover keeps its grooving values. It is 0 for
    // every other kind.
    double GetGrooveWideningFeed() const { return mFinish.wideningFeed; }
    // The shelf getters carry real values for a cutter and a mill only.
    double GetShelfFeed() const { return mShelf.feed; }
    double GetShelfFeedRate() const { return mShelf.feedRate; }
    double GetShelfMotorRPM() const { return mShelf.motorRPM; }
    bool GetShelfNeedMister() const { return mShelf.needMister; }
    bool GetShelfNeedAirOnly() const { return mShelf.needAirOnly; }
    // Returns a real, unlike the other spiral type getters, which return integers.
    double GetShelfSpiralType() const { return mShelf.spiralType; }
    double GetShelfStartDistance() const { return mShelf.startDistance; }
    double GetShelfStartAngle() const { return mShelf.startAngle; }
    double GetShelfStartSpeed() const { return mShelf.startSpeed; }
    double GetShelfEntryAngle() const { return mShelf.entryAngle; }
    double GetShelfEndDistance() const { return mShelf.endDistance; }
    double GetShelfEndAngle() const { return mShelf.endAngle; }
    double GetShelfEndSpeed() const { return mShelf.endSpeed; }
    double GetShelfEndZDistance() const { return mShelf.endZDistance; }
    double GetShelfForwardFeed() const { return mShelf.forwardFeed; }
    double GetShelfBackwardFeed() const { return mShelf.backwardFeed; }
    double GetShelfForwardSpeed() const { return mShelf.forwardSpeed; }
    double GetShelfBackwardSpeed() const { return mShelf.backwardSpeed; }
    double GetShelfZFeed() const { return mShelf.zFeed; }
    double GetShelfFinalShapeBuffer() const { return mShelf.finalShapeBuffer; }
    double GetShelfFinalShapeZBuffer() const { return mShelf.finalShapeZBuffer; }
    double GetShelfPhaseOneSpeed() const { return mShelf.phaseOneSpeed; }
    double GetShelfPhaseOneFeed() const { return mShelf.phaseOneFeed; }
    double GetShelfPhaseTwoSpeed() const { return mShelf.phaseTwoSpeed; }
    double GetShelfPhaseTwoFeed() const { return mShelf.phaseTwoFeed; }
    double GetShelfShelfEndExt() const { return mShelf.shelfEndExt; }
    // Gives the same answer as GetShelfNeedMister for records made by the builder, since both
    // flags come from one setting.
    bool GetShelfWet() const { return mShelf.wet; }
    // The dry and the wet polish getters carry real values for a polish wheel only.
    double GetDryPolishTakeOff() const { return mDryPolish.takeOff; }
    double GetDryPolishFeed() const { return mDryPolish.feed; }
    // The rate as set: polishing does not go through the feed rate limit.
    double GetDryPolishFeedRate() const { return mDryPolish.feedRate; }
    double GetDryPolishMotorRPM() const { return mDryPolish.motorRPM; }
    int32_t GetDryPolishSpiralType() const { return mDryPolish.spiralType; }
    double GetDryPolishStartDistance() const { return mDryPolish.startDistance; }
    double GetDryPolishStartAngle() const { return mDryPolish.startAngle; }
    double GetDryPolishStartSpeed() const { return mDryPolish.startSpeed; }
    double GetDryPolishEntryAngle() const { return mDryPolish.entryAngle; }
    bool GetDryPolishSpiralClockwise() const { return mDryPolish.spiralClockwise; }
    double GetDryPolishEndDistance() const { return mDryPolish.endDistance; }
    double GetDryPolishEndAngle() const { return mDryPolish.endAngle; }
    double GetDryPolishEndSpeed() const { return mDryPolish.endSpeed; }
    double GetDryPolishFinalShapeBuffer() const { return mDryPolish.finalShapeBuffer; }
    double GetDryPolishPhaseOneSpeed() const { return mDryPolish.phaseOneSpeed; }
    double GetDryPolishPhaseOneFeed() const { return mDryPolish.phaseOneFeed; }
    double GetDryPolishPhaseTwoSpeed() const { return mDryPolish.phaseTwoSpeed; }
    double GetDryPolishPhaseTwoFeed() const { return mDryPolish.phaseTwoFeed; }
    double GetWetPolishTakeOff() const { return mWetPolish.takeOff; }
    double GetWetPolishFeed() const { return mWetPolish.feed; }
    double GetWetPolishFeedRate() const { return mWetPolish.feedRate; }
    double GetWetPolishMotorRPM() const { return mWetPolish.motorRPM; }
    int32_t GetWetPolishSpiralType() const { return mWetPolish.spiralType; }
    double GetWetPolishStartDistance() const { return mWetPolish.startDistance; }
    double GetWetPolishStartAngle() const { return mWetPolish.startAngle; }
    double GetWetPolishStartSpeed() const { return mWetPolish.startSpeed; }
    double GetWetPolishEntryAngle() const { return mWetPolish.entryAngle; }
    bool GetWetPolishSpiralClockwise() const { return mWetPolish.spiralClockwise; }
    double GetWetPolishEndDistance() const { return mWetPolish.endDistance; }
    double GetWetPolishEndAngle() const { return mWetPolish.endAngle; }
    double GetWetPolishEndSpeed() const { return mWetPolish.endSpeed; }
    double GetWetPolishFinalShapeBuffer() const { return mWetPolish.finalShapeBuffer; }
    double GetWetPolishPhaseOneSpeed() const { return mWetPolish.phaseOneSpeed; }
    double GetWetPolishPhaseOneFeed() const { return mWetPolish.phaseOneFeed; }
    double GetWetPolishPhaseTwoSpeed() const { return mWetPolish.phaseTwoSpeed; }
    double GetWetPolishPhaseTwoFeed() const { return mWetPolish.phaseTwoFeed; }
    // The safety-bevel getters serve three kinds: the Corvan tool, the polish wheel and the
    // safety-bevel tool. The block is built from polishing settings but has the edging layout, so
    // it also has the mister and air-only flags.
    double GetSafetyBevelFeed() const { return mSafetyBevel.feed; }
    // The rate as set, without the limit that the rough and finish rates of the same Corvan record
    // went through.
    double GetSafetyBevelFeedRate() const { return mSafetyBevel.feedRate; }
    double GetSafetyBevelMotorRPM() const { return mSafetyBevel.motorRPM; }
    bool GetSafetyBevelNeedMister() const { return mSafetyBevel.needMister; }
    bool GetSafetyBevelNeedAirOnly() const { return mSafetyBevel.needAirOnly; }
    int32_t GetSafetyBevelSpiralType() const { return mSafetyBevel.spiralType; }
    double GetSafetyBevelStartDistance() const { return mSafetyBevel.startDistance; }
    double GetSafetyBevelStartAngle() const { return mSafetyBevel.startAngle; }
    double GetSafetyBevelStartSpeed() const { return mSafetyBevel.startSpeed; }
    double GetSafetyBevelEntryAngle() const { return mSafetyBevel.entryAngle; }
    bool GetSafetyBevelSpiralClockwise() const { return mSafetyBevel.spiralClockwise; }
    double GetSafetyBevelEndDistance() const { return mSafetyBevel.endDistance; }
    double GetSafetyBevelEndAngle() const { return mSafetyBevel.endAngle; }
    double GetSafetyBevelEndSpeed() const { return mSafetyBevel.endSpeed; }
    double GetSafetyBevelFinalShapeBuffer() const { return mSafetyBevel.finalShapeBuffer; }
    double GetSafetyBevelPhaseOneSpeed() const { return mSafetyBevel.phaseOneSpeed; }
    double GetSafetyBevelPhaseOneFeed() const { return mSafetyBevel.phaseOneFeed; }
    double GetSafetyBevelPhaseTwoSpeed() const { return mSafetyBevel.phaseTwoSpeed; }
    double GetSafetyBevelPhaseTwoFeed() const { return mSafetyBevel.phaseTwoFeed; }
    // These getters serve both the drill-mill and the drill, despite the name.
    double GetDrillMillPlungeFeed() const { return mDrill.plungeFeed; }
    double GetDrillMillMotorRPM() const { return mDrill.motorRPM; }
    bool GetDrillMillNeedMister() const { return mDrill.needMister; }
    bool GetDrillMillNeedAirOnly() const { return mDrill.needAirOnly; }
    double GetDrillMillStartDistance() const { return mDrill.startDistance; }
    double GetDrillMillEntrySpeed() const { return mDrill.entrySpeed; }
    double GetDrillMillEntryRPM() const { return mDrill.entryRPM; }
    double GetDrillMillEntryDistance() const { return mDrill.entryDistance; }
    double GetDrillMillDrillSpeed() const { return mDrill.drillSpeed; }
    double GetDrillMillDrillRPM() const { return mDrill.drillRPM; }
    bool GetDrillMillPullback() const { return mDrill.pullback; }
    double GetDrillMillPullbackDistance() const { return mDrill.pullbackDistance; }
    double GetDrillMillPullbackSpeed() const { return mDrill.pullbackSpeed; }
    double GetDrillMillExitSpeed() const { return mDrill.exitSpeed; }
    double GetDrillMillExitRPM() const { return mDrill.exitRPM; }
    double GetDrillMillExitDistance() const { return mDrill.exitDistance; }
    double GetDrillMillPunchThruDistance() const { return mDrill.punchThruDistance; }
    int32_t GetDrillMillMillingType() const { return mDrill.millingType; }
    int32_t GetDrillMillWidePullback() const { return mDrill.widePullback; }
    // Converts the stored hundredths: 250 gives 2.5. The field itself stays raw, so a clone
    // converts in the same way and the factor is applied once per read.
    double GetDrillMillWidePullbackDistance() const { return mDrill.widePullbackDistance * 0.01; }
    double GetDrillMillWidePullbackSpeed() const { return mDrill.widePullbackSpeed; }
    double GetDrillMillSlotEntrySpeed() const { return mDrill.slotEntrySpeed; }
    // Converted from hundredths as well: 150 gives 1.5. The wide speeds are returned as stored.
    double GetDrillMillWideFeed() const { return mDrill.wideFeed * 0.01; }
    double GetDrillMillWideSpeed() const { return mDrill.wideSpeed; }
    double GetDrillMillSmoothingOffset() const { return mDrill.smoothingOffset; }
    double GetDrillMillSmoothingSpeed() const { return mDrill.smoothingSpeed; }

protected:
    // For the kinds' Clone.
    NMaterialParams(const NMaterialParams&) = default;

    // Filled by the cutter, mill and Corvan constructors; it also holds the rough differential
    // taken from the finishing settings.
    NEdgingValues mRough;
    // Holds finishing values, or the grooving values in a groover's record. No kind has both, so
    // the two uses cannot collide.
    NEdgingValues mFinish;
    NShelfValues mShelf;
    NPolishValues mDryPolish;
    NPolishValues mWetPolish;
    // Filled by three kinds, always with both edging extras cleared.
    NEdgingValues mSafetyBevel;
    // Stored exactly as passed in, hundredths included.
    NDrillValues mDrill;
};

// Cutter (type 9): roughing without carving fragments, finishing without widening feed, shelving.
class NCutterMaterialParams : public NMaterialParams {
public:
    // Roughing comes before finishing and both have the same type, so the compiler would not
    // notice them swapped. The blocks are copied, so the arguments need not outlive the call.
    NCutterMaterialParams(const NEdgingValues& rough, const NEdgingValues& finish,
                          const NShelfValues& shelf);
    void Prepare() override {}
    std::unique_ptr<NMaterialParams> Clone() const override {
        // Copies through this kind's own copy constructor, which can reach the protected one of
        // the base. The blocks are plain values, so the copy shares nothing with its source. A new
        // kind needs its own Clone naming its own type; otherwise the copy would be of the wrong
        // kind.
        return std::make_unique<NCutterMaterialParams>(*this);
    }
};

// Mill (type 8): as the cutter, with the carving fragments.
class NMillMaterialParams : public NMaterialParams {
public:
    // Takes the same arguments as the cutter; the difference is that the carving fragments in the
    // rough block are kept, while those in the finishing block are cleared.
    NMillMaterialParams(const NEdgingValues& rough, const NEdgingValues& finish,
                        const NShelfValues& shelf);
    void Prepare() override {}
    std::unique_ptr<NMaterialParams> Clone() const override {
        return std::make_unique<NMillMaterialParams>(*this);
    }
};

// Corvan tool (type 12): roughing, finishing and safety bevel.
class NCorvanMaterialParams : public NMaterialParams {
public:
    // All three blocks have the same type, so only their order tells them apart. The shelving
    // block is left at its initial values.
    NCorvanMaterialParams(const NEdgingValues& rough, const NEdgingValues& finish,
                          const NEdgingValues& safetyBevel);
    void Prepare() override {}
    std::unique_ptr<NMaterialParams> Clone() const override {
        return std::make_unique<NCorvanMaterialParams>(*this);
    }
};

// Groover (type 5): the finishing block from the grooving settings, with the widening feed.
class NGrooveMaterialParams : public NMaterialParams {
public:
    // Explicit, so that a bare edging block is not silently turned into a groover's record. The
    // safety-bevel kind is built from the same block type, and the caller has to name the one it
    // means.
    explicit NGrooveMaterialParams(const NEdgingValues& grooving);
    void Prepare() override {}
    std::unique_ptr<NMaterialParams> Clone() const override {
        return std::make_unique<NGrooveMaterialParams>(*this);
    }
};

// Drill-mill (type 6) and drill (type 7): the drilling block.
class NDrillMaterialParams : public NMaterialParams {
public:
    // One kind serves both tool types, so the type of the record does not tell a drill from a
    // drill-mill.
    explicit NDrillMaterialParams(const NDrillValues& drilling);
    void Prepare() override {}
    std::unique_ptr<NMaterialParams> Clone() const override {
        return std::make_unique<NDrillMaterialParams>(*this);
    }
};

// Polish wheel (type 3): dry polish, wet polish and safety bevel.
class NPolishMaterialParams : public NMaterialParams {
public:
    // Dry comes first, then wet, both of the same type; the safety bevel uses the edging layout.
    NPolishMaterialParams(const NPolishValues& dryPolish, const NPolishValues& wetPolish,
                          const NEdgingValues& safetyBevel);
    void Prepare() override {}
    std::unique_ptr<NMaterialParams> Clone() const override {
        return std::make_unique<NPolishMaterialParams>(*this);
    }
};

// Safety-bevel tool (type 13): the safety-bevel block.
class NSafetyBevelMaterialParams : public NMaterialParams {
public:
    // Fills the safety-bevel block alone; the rough and finish getters of such a record return
    // initial values.
    explicit NSafetyBevelMaterialParams(const NEdgingValues& safetyBevel);
    void Prepare() override {}
    std::unique_ptr<NMaterialParams> Clone() const override {
        return std::make_unique<NSafetyBevelMaterialParams>(*this);
    }
};
