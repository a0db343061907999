/*
 * Answers collision queries by moving one shared set of solids to the asked position and state,
 * then testing the spindle group against the B-axis group and the tool store. A query takes the
 * lock, runs Update, which changes only the parts whose state differs and then places everything,
 * and tests while still holding the lock. The solids keep the last query's placement, so a result
 * is meaningful only for an Update made under the same lock. MoveCollides is built on Collides and
 * takes no lock itself.
 */
#include "src/machine/NCollisionDetection.h"

#include <algorithm>
#include <cmath>

namespace CDS {

namespace {

// Releases the model's lock when the query ends, also by an exception of the primitives.
class NHeld {
public:
    explicit NHeld(NSemaphore& lock) : mLock(lock) { mLock.Wait(); }
    ~NHeld() { mLock.Release(); }
    NHeld(const NHeld&) = delete;
    NHeld& operator=(const NHeld&) = delete;

private:
    NSemaphore& mLock;
};

}  // namespace

NCollisionDetection::NCollisionDetection()
    : mSpindle(nullptr), mToolStore(std::make_unique<ozcollide::NCdsToolStore>()) {
    // These four codes equal the defaults of NCollisionConfig.
    mBaxis = std::make_unique<ozcollide::NCdsBaxis>(1, 0, 0, 0);
    mSpindle = std::make_unique<ozcollide::NCdsSpindle>();
}

NCollisionDetection::~NCollisionDetection() = default;

// The probing system is a child of the spindle, so the spindle's SetPosition moves it too; its own
// placement must come second or it would be overwritten. With the default offsets, the probe
// raised and the spindle at the origin, it stands at (-130.87, -105.53, 105.53). mProbeLift must
// be set before the call.
void NCollisionDetection::PlaceSpindle(const NCollisionPosition& position,
                                       const NCollisionConfig& config) {
    mSpindle->SetPosition({static_cast<float>(position.x), static_cast<float>(position.y),
                           static_cast<float>(position.z)});
    mSpindle->GetProbingSystem().SetPosition(
        {static_cast<float>(position.x + config.mProbeOffsetX),
         static_cast<float>(position.y - config.mProbeOffsetY),
         static_cast<float>(position.z - config.mProbeOffsetZ + mProbeLift)});
}

// The order matters: the B-axis assembly is rebuilt first, because a new one starts without the
// clamp height, clamp state and angles that the later steps give it. PlaceSpindle comes last,
// after the tool is attached and mProbeLift is set, so that both take effect in this query.
void NCollisionDetection::Update(const NCollisionPosition& position,
                                 const NCollisionConfig& config) {
    mSpindle->SetTool(config.mToolShape);

    const ozcollide::NCdsLensClamp& clamp = mBaxis->GetLensClamp();
    if (mBaxis->GetBAxisType() != config.mBAxisType ||
        clamp.GetVariant() != config.mLensClampVariant ||
        clamp.GetTopsideClampType() != config.mTopsideClampType ||
        mBaxis->GetLowerChuck().GetChuckType() != config.mChuckType) {
        mBaxis = std::make_unique<ozcollide::NCdsBaxis>(config.mLensClampVariant,
                                                        config.mTopsideClampType, config.mChuckType,
                                                        config.mBAxisType);
    }
    if (mBaxis->GetClampHeight() != config.mClampHeight) {
        mBaxis->SetClampHeight(config.mClampHeight);
    }

    if (config.mToolStoreOpen != mToolStore->IsOpen()) {
        config.mToolStoreOpen ? mToolStore->Open() : mToolStore->Close();
    }
    if (config.mToolStoreExtended != mToolStore->IsExtended()) {
        config.mToolStoreExtended ? mToolStore->Extend() : mToolStore->Retract();
    }
    // Fetched again, because the rebuild above may have replaced the assembly that clamp refers
    // to.
    ozcollide::NCdsLensClamp& lensClamp = mBaxis->GetLensClamp();
    if (config.mLensClampOpen != lensClamp.IsOpen()) {
        config.mLensClampOpen ? lensClamp.Open() : lensClamp.Close();
    }
    ozcollide::NCdsProbingSystem& probes = mSpindle->GetProbingSystem();
    if (config.mProbesOpen != probes.IsOpen()) {
        config.mProbesOpen ? probes.Open() : probes.Close();
    }
    mProbeLift = config.mProbeLowered ? 0.0 : kProbeLift;

    mBaxis->SetB(position.b);
    mBaxis->SetC(position.c);
    PlaceSpindle(position, config);
}

// The flags persist between tests, so they are cleared first. The test ends at the first hit: when
// the B-axis group is touched, the tool store is not tested and its flag stays clear, whether or
// not it is touched as well.
bool NCollisionDetection::TestLocked() {
    mSpindle->ClearCollided();
    mToolStore->ClearCollided();
    mBaxis->ClearCollided();
    if (mSpindle->Collides(*mBaxis)) {
        return true;
    }
    return mSpindle->Collides(*mToolStore);
}

bool NCollisionDetection::Collides(const NCollisionPosition& position,
                                   const NCollisionConfig& config) {
    // Tested before the lock is taken, so a disabled model never makes the caller wait for another
    // query.
    if (!IsEnabled()) {
        return false;
    }
    const NHeld held(mLock);
    Update(position, config);
    return TestLocked();
}

bool NCollisionDetection::StepOutOfCollision(NCollisionPosition& position,
                                             const NCollisionConfig& config, int direction) {
    if (!IsEnabled()) {
        return false;
    }
    // Held over the whole search: the loop moves only one axis per step and relies on everything
    // else staying as Update left it.
    const NHeld held(mLock);
    Update(position, config);
    bool collides = false;
    for (int test = 0; test < kMaxSteps; ++test) {
        collides = TestLocked();
        if (!collides) {
            break;
        }
        switch (direction) {
            case NStepDirection::kBUp:
            case NStepDirection::kBDown:
                position.b += direction == NStepDirection::kBUp ? 0.1 : -0.1;
                mBaxis->SetB(position.b);
                break;
            case NStepDirection::kZUp:
            case NStepDirection::kZDown:
                position.z += direction == NStepDirection::kZUp ? 0.5 : -0.5;
                // Not just the spindle's SetPosition, which would carry the probing system along
                // without its own offset and lift.
                PlaceSpindle(position, config);
                break;
            case NStepDirection::kCUp:
            case NStepDirection::kCDown:
                position.c += direction == NStepDirection::kCUp ? 0.1 : -0.1;
                mBaxis->SetC(position.c);
                break;
            default:
                break;
        }
    }
    return collides;
}

bool NCollisionDetection::MoveCollides(const NCollisionPosition& start, NCollisionPosition& target,
                                       double step, const NCollisionConfig& config) {
    // Written as a negation so that a step that is not a number is refused along with zero and
    // negative ones.
    if (!IsEnabled() || !(step > 0.0)) {
        return false;
    }
    const double dx = target.x - start.x;
    const double dy = target.y - start.y;
    const double dz = target.z - start.z;
    const double db = target.b - start.b;
    const double dc = target.c - start.c;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A pure B or C turn is scanned like a linear move: no step of either axis is larger than
    // the step, C turns along with the others, and the end position is tested too.
    const double steps = std::max({distance / step, std::fabs(db) / step, std::fabs(dc) / step});
    // A count beyond any real move (or not a number) is cut, so the cast stays defined.
    constexpr int kMaxScanSteps = 1000000;
    const int count = steps < kMaxScanSteps ? static_cast<int>(steps) : kMaxScanSteps;
    // Position i of the scan; the last one (the only one of a move shorter than a step) is the
    // target itself.
    for (int i = 0; i <= count; ++i) {
        // The last position is the target itself rather than an interpolated value, which avoids
        // rounding and, for a count of 0, the division by it. A count of 4 tests the fractions 0,
        // 0.25, 0.5 and 0.75, then the target, so the start is tested as well.
        NCollisionPosition tested = target;
        if (i < count) {
            const double f = static_cast<double>(i) / count;
            tested = {start.x + dx * f, start.y + dy * f, start.z + dz * f, start.b + db * f,
                      start.c + dc * f};
        }
        // Each call locks and places the model anew, so queries of other threads may run between
        // two positions without disturbing the scan.
        if (Collides(tested, config)) {
            target = tested;
            return true;
        }
    }
    return false;
}

NCollisionData NCollisionDetection::GetCollisionData(const NCollisionPosition& position,
                                                     const NCollisionConfig& config) {
    const NHeld held(mLock);
    Update(position, config);
    return NCollisionData();
}

void NCollisionDetection::Draw(const NCollisionPosition& position, const NCollisionConfig& config,
                               const std::function<void(const NPlacedModel&)>& draw) {
    const NHeld held(mLock);
    Update(position, config);
    // The callback runs with the lock held, so it must not query this model again: that query
    // would wait for the lock its own thread holds. If it throws, NHeld still releases the lock.
    draw(NPlacedModel{*mSpindle, *mToolStore, *mBaxis});
}

}  // namespace CDS
