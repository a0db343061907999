/*
 * Plans the radii and C angles at which a lens is probed, then turns the machine's answer into
 * probe data and curves on the lens. CheckCollisions calculates the path; WaitForMachine later
 * blocks until OnMachineDone, on the machine cycle's thread, has stored a result and released the
 * wait. That result sits behind a lock in the shared base. Failures are kept as flags, and
 * GetValueForNextPhase ranks them into one number, with zero meaning carry on. A following probing
 * phase reads this outcome in its HasWork to decide whether it must probe at all.
 */
#include "src/phases/NProbePhases.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "src/job/NEye.h"
#include "src/job/NLens.h"
#include "src/job/NLensCurve.h"
#include "src/job/NProbeData.h"
#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NPhaseConstants.h"
#include "src/phases/NSimplePhases.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/geometry/NAngle.h"

using namespace NShapeGeometry;

namespace {

constexpr double kMinimumProbeRadius = 11.0;

NProbePathPoint ProbePoint(double radius, double c, bool probe) {
    NProbePathPoint p;
    p.SetAll(radius, 0.0, 0.0, 0.0, 0.0, c, radius, 0.0);
    if (probe) {
        p.SetProbeFlag();
    } else {
        p.ClearProbeFlag();
    }
    return p;
}

// The point is judged against the last one kept, not the last one offered, so a refused point
// leaves no trace. The first point gets null as its predecessor.
void AppendIfAccepted(std::vector<NToolPathPoint>& path, NProbePathPoint point, double feed,
                      bool force) {
    const NToolPathPoint* previous = path.empty() ? nullptr : &path.back();
    if (point.ComputeSegment(previous, feed, force)) {
        path.push_back(point);
    }
}

}  // namespace

// Undoes the half turn of the path: NProbePhase probes shape angle a at C = a + pi, so adding pi
// again gives shape angles. A point received at C = 225 degrees with Y = 0 and X > 0 becomes 405,
// that is 45 degrees.
void FillProbeData(const std::vector<NProbePathPoint>& points, double storedValue,
                   NProbeData& data) {
    data.SetBasePoint(storedValue);
    for (const NProbePathPoint& p : points) {
        double angle = NormalizeRadians(p.GetC() * kDegree + std::atan2(p.GetY(), p.GetX()) + kPi);
        data.AddPoint(angle / kDegree, std::hypot(p.GetX(), p.GetY()), p.GetProbeValue());
    }
}

// ---- Shared ----

NProbingPhaseBase::NProbingPhaseBase(int32_t type, NEye* eye, NTool* tool,
                                     const NCycleParams* cycleParams, const char* logName)
    : mPhaseLog(logName) {
    mType = type;
    mEye = eye;
    mTool = tool;
    if (cycleParams != nullptr) {
        mFeedRate = cycleParams->GetVelScan();
        mBevelFlag = eye != nullptr && eye->IsFullRimFrame();
    }
}

int32_t NProbingPhaseBase::CheckProbePath(int32_t collisionError) {
    CalculateToolPath();
    // CalculateToolPath does not clear this flag itself. Clearing it here makes later calls return
    // early, except for a reprobe, which ignores it.
    mNeedsCalculation = false;
    if (CheckProbeCollision(mToolPathPoints)) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 2, "Collision detected during %s phase.",
                    GetDisplayName());
        return collisionError;
    }
    return 0;
}

// Stores first and releases second, so the planning thread finds the new result when it wakes,
// with the lock already dropped. A null source still ends the wait and leaves the earlier result
// in place.
void NProbingPhaseBase::TakeReceived(const NProbeDataSource* source) {
    if (source != nullptr) {
        std::lock_guard<std::mutex> hold(mReceivedLock);
        mReceived = source->GetProbeData();
    }
    mMachineWait.Release();
}

NProbeResult NProbingPhaseBase::Received() const {
    std::lock_guard<std::mutex> hold(mReceivedLock);
    return mReceived;
}

// ---- Initial probing ----

NInitialProbePhase::NInitialProbePhase(int32_t type, const NShape* finalShape, NEye* eye,
                                       const NCycleParams* cycleParams, NTool* tool, bool halfTurn)
    : NProbingPhaseBase(type, eye, tool, cycleParams, "InitialProbePhase"), mHalfTurn(halfTurn) {
    mFinalShape = finalShape;
}

// Behind another initial probing this is the second attempt, which runs when the first one
// deferred result 8. The first must have been through GetValueForNextPhase by then; its
// WaitForMachine sees to that.
bool NInitialProbePhase::HasWork() {
    if (mPreviousPhase != nullptr && mPreviousPhase->GetType() == NPhaseType::kInitialProbing) {
        const auto* first = dynamic_cast<const NInitialProbePhase*>(mPreviousPhase);
        mHasWork = first != nullptr && first->mDeferredResult == 8;
    }
    return mHasWork;
}

int32_t NInitialProbePhase::GetValueForNextPhase() {
    const NLens* lens = FinishedLens();
    if (mInconsistent) {
        const NLensCurve* front = lens != nullptr ? lens->GetProbedFrontCurve() : nullptr;
        const NLensCurve* back = lens != nullptr ? lens->GetProbedBackCurve() : nullptr;
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4,
                    "Inconsistent probe data (Front: %0.2f, %0.2f) (Back: %0.2f, %0.2f)",
                    front != nullptr ? front->GetBaseCurve() : 0.0,
                    front != nullptr ? front->GetCenterHeight() : 0.0,
                    back != nullptr ? back->GetBaseCurve() : 0.0,
                    back != nullptr ? back->GetCenterHeight() : 0.0);
        // A first attempt keeps the 8 to itself and reports 0, so the half-turn phase can probe
        // again before the operator is asked. If that fails too, 8 goes out.
        if (mHalfTurn) {
            return 8;
        }
        mDeferredResult = 8;
        return 0;
    }
    const NProbeResult received = Received();
    if (received.noLens) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Missing Lens");
        return 3;
    }
    if (received.lensTooThin) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Lens Too Thin");
        return 4;
    }
    if (received.probeFellOff && mType == NPhaseType::kInitialProbing) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Lens Too Small");
        return 5;
    }
    return 0;
}

int32_t NInitialProbePhase::CheckCollisions() {
    return CheckProbePath(NPhaseError::kInitialProbing);
}

void NInitialProbePhase::CalculateToolPath() {
    if (!mNeedsCalculation) {
        return;
    }
    CopyShapesFromPrevious();
    const NLens* lens = FinishedLens();
    // One entered value is not enough to save the probing; both must be there. The phase then
    // drops its work, so WaitForMachine goes on without waiting.
    if (lens != nullptr && !NUtils::IsUnset(lens->GetFrontCurve()->GetBaseCurve()) &&
        !NUtils::IsUnset(lens->GetCenterThickness())) {
        mFrontCurve = lens->GetFrontCurve()->GetBaseCurve();
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Using entered front curve:  %0.2f",
                    mFrontCurve);
        mThickness = lens->GetCenterThickness();
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Using entered center thickness:  %0.2f",
                    mThickness);
        mHasWork = false;
        return;
    }
    if (mType != NPhaseType::kInitialProbing) {
        return;
    }
    mToolPathPoints.clear();
    const double r0 = mCycleParams != nullptr ? mCycleParams->GetProbeRectangleWidth() / 2.0 : 0.0;
    // Shape angle pi lies under the probe at C = 0, because of the half turn that FillProbeData
    // adds. kFltMax means that no segment was found there.
    double s = mFinalShape != nullptr ? RadiusAtAngle(*mFinalShape, kPi) : kFltMax;
    if (s >= kFltMax) {
        s = r0 + 2.0;
    }
    const double c = mHalfTurn ? kPi : 0.0;
    if (mBevelFlag && mTool != nullptr) {
        s -= mTool->GetRadius() - mTool->GetBevelRadius();
    }
    if (std::fabs(s - r0) > 3.0) {
        s -= 0.5;
    }
    // Comes after the other corrections, so the run is at least 2 long whatever they took off.
    if (r0 + 2.0 > s) {
        s = r0 + 2.0;
    }
    // Four evenly spaced radii. With r0 = 10, a rim at 25 and no bevel, s is 24.5 and the points
    // lie at 10, 14.83, 19.67 and 24.5.
    for (double x : {r0, (2.0 * r0 + s) / 3.0, (r0 + 2.0 * s) / 3.0, s}) {
        AppendIfAccepted(mToolPathPoints, ProbePoint(x, c, true), mFeedRate, false);
    }
    if (mCycleParams != nullptr && mCycleParams->GetUseProbeBlankOffset()) {
        AppendIfAccepted(mToolPathPoints, ProbePoint(60.0, c, false), mFeedRate, false);
    }
    ComputeToolPathTiming();
    WriteToolPathData();
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Created tool path for initial probing.");
}

void NInitialProbePhase::OnMachineDone(const NProbeDataSource* source) {
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Received probe cycle completed message.");
    TakeReceived(source);
}

void NInitialProbePhase::WaitForMachine() {
    NLens* lens = FinishedLens();
    if (lens == nullptr) {
        return;
    }
    if (HasWork()) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Waiting for probe cycle to complete.");
        if (!mMachineWait.Wait()) {
            return;
        }
        const NProbeResult received = Received();
        if (received.noLens || received.lensTooThin ||
            (received.probeFellOff && mType == NPhaseType::kInitialProbing)) {
            return;
        }
        NProbeData front;
        NProbeData back;
        FillProbeData(received.front, mThickness, front);
        FillProbeData(received.back, 0.0, back);
        mInconsistent = !lens->BuildProbedCurves(front, back, received.probeOffset);
        if (mCycleParams != nullptr && mCycleParams->GetUseProbeBlankOffset()) {
            NLens* blank = mEye->GetBlankLens();
            if (blank != nullptr) {
                blank->SetDiameter(lens->GetDiameter());
                if (auto* blankPhase =
                        dynamic_cast<NBlankPhase*>(FindLinkedPhase(NPhaseType::kBlank))) {
                    blankPhase->SetBlankCircle(blank->GetDiameter() / 2.0, -lens->GetDx(),
                                               -lens->GetDy());
                }
                CopyShapesFromPrevious();
            }
        }
    }
    // Also reached without probing, so that entered values pass through. For an inconsistent first
    // attempt the call records the deferred 8 and answers 0, and the values below are still filled
    // in.
    if (GetValueForNextPhase() != 0) {
        return;
    }
    NLensCurve* frontCurve = lens->GetFrontCurve();
    if (NUtils::IsUnset(frontCurve->GetBaseCurve())) {
        frontCurve->SetBaseCurve(6.0);
        mFrontCurve = 6.0;
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Using measured front curve:  %0.2f",
                    mFrontCurve);
    } else {
        mFrontCurve = frontCurve->GetBaseCurve();
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Using entered front curve:  %0.2f",
                    mFrontCurve);
    }
    if (NUtils::IsUnset(lens->GetCenterThickness())) {
        lens->SetCenterThicknessOr(3.0, NUtils::kUnsetReal);
        mThickness = 3.0;
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Using measured center thickness:  %0.2f",
                    mThickness);
    } else {
        mThickness = lens->GetCenterThickness();
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Using entered center thickness:  %0.2f",
                    mThickness);
    }
}

// ---- Probing ----

NProbePhase::NProbePhase(int32_t type, const NShape& probeShape, const NShape* secondShape,
                         NTool* tool, NTool* roughingTool, NEye* eye,
                         const NCycleParams* cycleParams, bool reprobe)
    : NProbingPhaseBase(type, eye, tool, cycleParams, "ProbePhase"),
      mReprobe(reprobe),
      mRoughingTool(roughingTool),
      mProbeShape(probeShape),
      mSecondShape(secondShape != nullptr ? *secondShape : NShape()),
      mHasSecondShape(secondShape != nullptr) {
    // Points into this object. The mutex in the base rules out copying or moving a phase, so the
    // address holds for its lifetime.
    mFinalShape = &mProbeShape;
}

// After a full probing or a second half this phase is a repeat, needed when the earlier one
// reported a non-zero result. The second half runs exactly when the first half does.
bool NProbePhase::HasWork() {
    if (mPreviousPhase == nullptr) {
        return mHasWork;
    }
    const int32_t previous = mPreviousPhase->GetType();
    if (previous == NPhaseType::kProbing || previous == NPhaseType::kExecProbing2) {
        mHasWork = mPreviousPhase->GetValueForNextPhase() != 0;
    } else if (previous == NPhaseType::kExecProbing1) {
        mHasWork = mPreviousPhase->HasWork();
    }
    return mHasWork;
}

// The first match wins. WaitForMachine sets the three data flags after an answer without machine
// flags, so they hide none of those. Thickness comes last, once the measurement itself stands.
int32_t NProbePhase::GetValueForNextPhase() {
    if (!mHasWork) {
        return 0;
    }
    if (mInvalidData) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Invalid probe data");
        return 7;
    }
    if (mLargeDelta) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Invalid probe data - Large Delta");
        return 9;
    }
    if (mRadiusMismatch) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Invalid probe data - Radius Mismatch");
        return 10;
    }
    const NProbeResult received = Received();
    // An empty chuck is told as such at once: the probes met everywhere, which the fall-off
    // test sees as well, and a smaller probing would find no lens either.
    if (received.noLens) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Missing Lens");
        return 3;
    }
    const bool flagged = received.noLens || received.lensTooThin || received.probeFellOff;
    if (!flagged) {
        if (mTooThickToCarve) {
            NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Lens too thick to carve!");
            return NPhaseError::kTooThickToCarve;
        }
        return 0;
    }
    // Moving in is offered once: a phase that follows a probing, has no predecessor or is already
    // 2 mm in reports 13 instead of asking with 12.
    if (mPreviousPhase == nullptr || mPreviousPhase->GetBaseType() == NPhaseType::kProbing ||
        (mEye != nullptr && mEye->IsProbe2mmIn())) {
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Reprobe failure.");
        return 13;
    }
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Need to reprobe 2mm smaller.");
    return 12;
}

int32_t NProbePhase::CheckCollisions() {
    return CheckProbePath(NPhaseError::kProbing);
}

void NProbePhase::CalculateToolPath() {
    CopyShapesFromPrevious();
    if (!mNeedsCalculation && !mReprobe) {
        return;
    }
    const NLens* lens = FinishedLens();
    // Existing probe data on both sides spare the cycle, unless this is a reprobe, which must
    // measure anew.
    if (!mReprobe && lens != nullptr && lens->GetFrontProbeData() != nullptr &&
        lens->GetBackProbeData() != nullptr && lens->GetFrontProbeData()->GetCount() > 0 &&
        lens->GetBackProbeData()->GetCount() > 0) {
        mHasWork = false;
        NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Using previous probe data.");
        return;
    }
    mToolPathPoints.clear();
    // A reprobe and the eye's own setting do not add up: either or both give -2. The bevel
    // difference comes on top: tool radius 10 and bevel radius 9 make -3.
    double d = mReprobe || (mEye != nullptr && mEye->IsProbe2mmIn()) ? -2.0 : 0.0;
    if (mBevelFlag && mTool != nullptr) {
        d -= mTool->GetRadius() - mTool->GetBevelRadius();
    }
    NShape contour;
    if (mFinalShape != nullptr) {
        OffsetShape(*mFinalShape, contour, d, false, mCorners);
    }
    // With d = 0 each point coincides with its base, so no loop can arise. Otherwise points whose
    // offset lines cross would fold the path back and are dropped.
    if (d != 0.0) {
        CountPathCrossings(contour);
        RemoveMarkedPoints(contour);
    }
    const int32_t n = mCycleParams != nullptr ? mCycleParams->mProbePointCount : 0;
    mStartAngle = 0.0;
    mProbePointCount = 0;
    if (n <= 0 || contour.empty()) {
        return;
    }
    // The turn starts in the sampled direction with the largest radius, the first one among
    // equals. WaitForMachine shifts the data by the same angle.
    double largest = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double degrees = i * 360.0 / n;
        const double r = RadiusAtAngle(contour, degrees * kDegree);
        if (r < kFltMax && r > largest) {
            largest = r;
            mStartAngle = degrees;
        }
    }
    const double halfWidth =
        mCycleParams != nullptr ? mCycleParams->GetProbeRectangleWidth() / 2.0 : kFltMax;
    const double halfHeight =
        mCycleParams != nullptr ? mCycleParams->GetProbeRectangleHeight() / 2.0 : kFltMax;
    // Distance from the centre to the edge of the probe rectangle along theta. Half sizes 20 by 10
    // at 45 degrees give the smaller of 28.28 and 14.14. kFltMax replaces a division by zero, so
    // the other side decides.
    auto bound = [&](double theta) {
        const double s = std::sin(theta);
        const double c = std::cos(theta);
        const double byHeight = std::fabs(s) > 1e-12 ? std::fabs(halfHeight / s) : kFltMax;
        const double byWidth = std::fabs(c) > 1e-12 ? std::fabs(halfWidth / c) : kFltMax;
        return std::min(byHeight, byWidth);
    };
    // The index doubles as the probe mark, 1 for a measured point and 0 for a plain move;
    // toProbePoint reads it back.
    auto listPoint = [](double radius, double angle, int32_t index) {
        NPoint p;
        p.SetPolar(std::max(radius, kMinimumProbeRadius), angle);
        p.SetIndex(index);
        return p;
    };
    NShape list;
    int segment = 0;
    int previousSegment = 0;
    const int count = static_cast<int>(contour.size());
    // Runs to n inclusive: the last step returns to the start angle and gives WaitForMachine a
    // closing point to compare.
    for (int32_t step = 0; step <= n; ++step) {
        const double theta = (step * 360.0 / n + mStartAngle) * kDegree;
        const double m = RadiusAtAngle(contour, theta, &segment);
        if (m >= kFltMax) {
            continue;
        }
        if (step == 0) {
            list.push_back(listPoint(std::min(m, bound(theta)), theta, 0));
        } else {
            // Contour vertices passed since the last measurement become plain moves, so the path
            // follows the shape in between. From segment 4 to segment 7 these are vertices 5, 6
            // and 7; within one segment there are none.
            for (int v = (previousSegment + 1) % count, guard = 0;
                 guard < count && v != (segment + 1) % count; v = (v + 1) % count, ++guard) {
                list.push_back(listPoint(contour[static_cast<size_t>(v)].GetRadius(),
                                         contour[static_cast<size_t>(v)].GetAngle(), 0));
            }
        }
        list.push_back(listPoint(m, theta, 1));
        ++mProbePointCount;
        // The way back in also carries index 1. With 36 steps, all found, the closing point is
        // probed point 36 and this one is 37.
        if (step == n) {
            list.push_back(listPoint(std::min(m, bound(theta)), theta, 1));
        }
        previousSegment = segment;
    }
    if (mType == NPhaseType::kExecProbing1 || mType == NPhaseType::kExecProbing2) {
        // Turns the list until it starts at a non-negative and ends at a non-positive angle: -0.5,
        // 0.2, 1.0 becomes 0.2, 1.0, -0.5. The counters end a fruitless search.
        for (size_t k = 0; k < list.size() && list.front().GetAngle() < 0.0; ++k) {
            std::rotate(list.begin(), list.begin() + 1, list.end());
        }
        for (size_t k = 0; k < list.size() && list.back().GetAngle() > 0.0; ++k) {
            std::rotate(list.rbegin(), list.rbegin() + 1, list.rend());
        }
    }
    auto toProbePoint = [](const NPoint& p) {
        double c = p.GetAngle() + kPi;
        if (c > kTwoPi) {
            c -= kTwoPi;
        }
        return ProbePoint(std::hypot(p.GetX(), p.GetY()), c, p.GetIndex() == 1);
    };
    if (mType == NPhaseType::kExecProbing2) {
        // Keeps the half around angle 0, first the quarter above it, then the one below; 300
        // degrees counts as -60 and lands in the second group. The limits at pi/2 either way
        // belong to the first half.
        std::vector<NProbePathPoint> ordered;
        std::vector<NProbePathPoint> aside;
        for (const NPoint& p : list) {
            double a = p.GetAngle();
            if (a >= kPi) {
                a -= kTwoPi;
            }
            if (a >= 0.0 && a < kPi / 2.0) {
                ordered.push_back(toProbePoint(p));
            } else if (a > -kPi / 2.0 && a < 0.0) {
                aside.push_back(toProbePoint(p));
            }
        }
        ordered.insert(ordered.end(), aside.begin(), aside.end());
        for (const NProbePathPoint& p : ordered) {
            AppendIfAccepted(mToolPathPoints, p, mFeedRate, false);
        }
    } else {
        for (const NPoint& p : list) {
            if (mType == NPhaseType::kExecProbing1) {
                const double a = NormalizeRadians(p.GetAngle());
                if (a < kPi / 2.0 || a > 1.5 * kPi) {
                    continue;
                }
            }
            AppendIfAccepted(mToolPathPoints, toProbePoint(p), mFeedRate, true);
        }
    }
    ComputeToolPathTiming();
    WriteToolPathData();
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Created tool path for probing (%d points).",
                static_cast<int>(mToolPathPoints.size()));
}

void NProbePhase::OnMachineDone(const NProbeDataSource* source) {
    // WaitForMachine does not wait without work, so there is nothing to store or release.
    if (mHasWork) {
        TakeReceived(source);
    }
}

void NProbePhase::WaitForMachine() {
    NLens* lens = FinishedLens();
    if (!HasWork() || lens == nullptr) {
        return;
    }
    NLog::Write(mPhaseLog, NLogCategory::Tpl, 4, "Waiting for probe cycle to complete.");
    if (!mMachineWait.Wait()) {
        return;
    }
    const NProbeResult received = Received();
    if (received.noLens || received.lensTooThin || received.probeFellOff) {
        return;
    }
    NProbeData front;
    NProbeData back;
    FillProbeData(received.front, mThickness, front);
    FillProbeData(received.back, 0.0, back);
    const int32_t count = static_cast<int32_t>(front.GetCount());
    // The closing point is point N of a full turn; a half turn holds fewer points, and then
    // its last point closes it. The data are never read beyond their end.
    const int32_t perTurn = mCycleParams != nullptr ? mCycleParams->mProbePointCount : 0;
    const int32_t closing = std::min(perTurn, count - 1);
    const double deltaWarning = mCycleParams != nullptr ? mCycleParams->mProbeDeltaWarning : 0.5;
    // Compares the first point with the closing one: positions 10.0 and 10.6 exceed a limit of
    // 0.5. If this or the radius check fails, the lens gets no probe data from the cycle.
    if (closing > 0 && std::fabs(front.GetPoint(0).GetPosition() -
                                 front.GetPoint(closing).GetPosition()) > deltaWarning) {
        mLargeDelta = true;
    } else if (closing > 0 && std::fabs(front.GetPoint(0).GetRadius() -
                                        front.GetPoint(closing).GetRadius()) > 0.01) {
        mRadiusMismatch = true;
    } else {
        front.ShiftToAngle(mStartAngle, 0);
        back.ShiftToAngle(mStartAngle, 0);
        front.CorrectDrift(0, -2);
        back.CorrectDrift(0, -2);
        // The lens keeps the data even if building the curves then fails and sets mInvalidData.
        lens->SetFrontProbeData(front);
        lens->SetBackProbeData(back);
        mInvalidData = !lens->BuildProbedCurvesBySector(front, back, received.probeOffset);
    }
    mTooThickToCarve = TooThickToCarve();
}

bool NProbePhase::TooThickToCarve() const {
    const NLens* lens = FinishedLens();
    const NLens* blank = mEye != nullptr ? mEye->GetBlankLens() : nullptr;
    if (lens == nullptr || mRoughingTool == nullptr) {
        return false;
    }
    double diameter = blank != nullptr ? blank->GetDiameter() : NUtils::kUnsetReal;
    if (NUtils::IsUnset(diameter)) {
        diameter = 90.0;
    }
    const double margin = lens->FindMaxThicknessMargin(diameter);
    const int32_t profile = mRoughingTool->GetProfile();
    // One unit of the flute is held in reserve: length 12 against a margin of 11.5 leaves 11, too
    // short. An unset margin does not block.
    return !NUtils::IsUnset(margin) && mRoughingTool->GetType() == NToolType::Mill &&
           (profile == 8 || profile == 11) && mRoughingTool->GetFluteLength() - 1.0 < margin;
}
