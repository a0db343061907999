#pragma once
// The machine's collision model. It holds three solids in the collision frame (millimetres and
// degrees; the coordinate system converts axis positions into it): the spindle group (spindle
// body, probing system and the tool in the spindle), the B-axis group (the swivelling assembly
// with its lens clamp and lower chuck) and the tool-store group. Every query first brings them to
// the given five-axis position and to the given state of the machine's parts, then answers
// whether the spindle group touches the B-axis group or the tool store.
//
// Called from the machine's and the cycles' threads (through the coordinate system and the NC
// program writer), from the planning threads (through the tool-path collision checker) and from
// the collision display: every query holds the model's lock while it moves and tests the shared
// solids; a straight-move scan takes it once per tested position.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "src/machine/NCdsBaxis.h"
#include "src/machine/NCdsSpindle.h"
#include "src/utils/core/NSemaphore.h"

namespace CDS {

// X, Y, Z in millimetres, B and C in degrees, in the collision frame.
struct NCollisionPosition {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double b = 0.0;
    double c = 0.0;

    void Clear() { *this = NCollisionPosition(); }
};

// The machine state of a query. The machine fills a fresh record from its parts and its
// coordinate-system settings whenever a caller needs one; callers may change single fields.
struct NCollisionConfig {
    // First tool-store position relative to the chuck; not read by the model.
    double mFirstToolX = 0.0;
    double mFirstToolY = 0.0;
    double mFirstToolZ = 0.0;
    // Height of the industrial lens clamp, mm.
    double mClampHeight = 0.0;
    bool mLensClampOpen = false;
    bool mToolStoreOpen = false;
    bool mToolStoreExtended = false;
    // The automation arm is in; not read by the model.
    bool mArmIn = false;
    bool mProbesOpen = false;
    bool mProbeLowered = false;
    // Set false by the machine; not read by the model.
    bool mSpare = true;
    // Where the probing system stands relative to the spindle, mm.
    double mProbeOffsetX = -130.87;
    double mProbeOffsetY = 105.53;
    double mProbeOffsetZ = 69.47;
    int32_t mLensClampVariant = 1;
    int32_t mTopsideClampType = 0;
    int32_t mChuckType = 0;
    int32_t mBAxisType = 0;
    // The shape of the tool in the spindle, or none (shared, see NCdsSpindle::SetTool).
    std::shared_ptr<ozcollide::NCdsTool> mToolShape;
};

// One entry of the collision report; the model puts none into it.
struct NCollisionDataPolygon {};

class NCollisionData {
public:
    size_t Count() const { return mPolygons.size(); }
    const std::vector<NCollisionDataPolygon*>& GetPolygons() const { return mPolygons; }

private:
    std::vector<NCollisionDataPolygon*> mPolygons;
};

// Direction codes of StepOutOfCollision.
namespace NStepDirection {
inline constexpr int kBUp = 0;    // B + 0.1 degree
inline constexpr int kBDown = 1;  // B - 0.1 degree
inline constexpr int kZUp = 2;    // Z + 0.5 mm
inline constexpr int kZDown = 3;  // Z - 0.5 mm
inline constexpr int kCUp = 4;    // C + 0.1 degree
inline constexpr int kCDown = 5;  // C - 0.1 degree
}  // namespace NStepDirection

class NCollisionDetection {
public:
    static constexpr int kMaxSteps = 1000;
    // How high the probing system stands when the probe is not lowered, mm.
    static constexpr double kProbeLift = 175.0;

    NCollisionDetection();
    ~NCollisionDetection();
    NCollisionDetection(const NCollisionDetection&) = delete;
    NCollisionDetection& operator=(const NCollisionDetection&) = delete;

    // While disabled every query answers no collision and touches nothing.
    void SetEnabled(bool enabled) { mEnabled.store(enabled); }
    bool IsEnabled() const { return mEnabled.load(); }

    // Whether the spindle group touches the B-axis group or the tool store.
    bool Collides(const NCollisionPosition& position, const NCollisionConfig& config);
    // Steps the axis of the direction code until the position is free, at most kMaxSteps tests;
    // the position is written back. True when still colliding after the last test.
    bool StepOutOfCollision(NCollisionPosition& position, const NCollisionConfig& config,
                            int direction);
    // Scans the straight move from start to target in steps of at most `step` of X, Y, Z
    // together, of B and of C, the end position included. On a collision the target is
    // overwritten with the first colliding position and the answer is true.
    bool MoveCollides(const NCollisionPosition& start, NCollisionPosition& target, double step,
                      const NCollisionConfig& config);
    NCollisionData GetCollisionData(const NCollisionPosition& position,
                                    const NCollisionConfig& config);

    // The three groups as a drawing sees them: placed, and valid only inside the call.
    struct NPlacedModel {
        const ozcollide::NCdsSpindle& spindle;
        const ozcollide::NCdsToolStore& toolStore;
        const ozcollide::NCdsBaxis& baxis;
    };
    // Places the model for the position and the configuration and hands the placed groups to
    // `draw`, all under the model's lock, so no query of another thread moves or rebuilds a part
    // while they are read. Places also while checking is switched off.
    void Draw(const NCollisionPosition& position, const NCollisionConfig& config,
              const std::function<void(const NPlacedModel&)>& draw);

    // The three groups as the last query left them; only for a caller that no other thread
    // queries beside.
    ozcollide::NCdsSpindle& GetSpindle() { return *mSpindle; }
    ozcollide::NCdsToolStore& GetToolStore() { return *mToolStore; }
    ozcollide::NCdsBaxis& GetBaxis() { return *mBaxis; }

private:
    // Brings the model to the position and the configuration; called with the lock held.
    void Update(const NCollisionPosition& position, const NCollisionConfig& config);
    // Clears the collided flags and tests; called with the lock held.
    bool TestLocked();
    void PlaceSpindle(const NCollisionPosition& position, const NCollisionConfig& config);

    std::atomic<bool> mEnabled{true};
    // The model's lock: guards the three groups and their state.
    NSemaphore mLock{"CDS semaphore", 1, 1};
    std::unique_ptr<ozcollide::NCdsSpindle> mSpindle;
    std::unique_ptr<ozcollide::NCdsToolStore> mToolStore;
    std::unique_ptr<ozcollide::NCdsBaxis> mBaxis;
    double mProbeLift = 0.0;
};

}  // namespace CDS
