/*
 * Keeps a lens outline as a closed ring of polar points around the origin, together with one size
 * factor and the edging settings. The builders fill the ring from a trace, a mirrored edge or a
 * circle; the measures and the angle and height queries then read it with each radius multiplied
 * by mSizeScale. Sizing changes only that factor, so a new size starts again from the unscaled
 * outline and nothing accumulates. Direction queries go through tables that are rebuilt when the
 * version of the points or the factor no longer matches, and that several readers may use at once.
 */
#include "src/job/NEdge.h"

#include <cfloat>
#include <cmath>

#include "src/job/NEdgeAngleLookup.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/geometry/NGeometry.h"

namespace {

// Start values for the minimum and maximum searches below. GetXExtremes and GetYExtremes hand them
// back unchanged when the outline has no points, so the minimum is then above the maximum.
constexpr double kLargestFloat = 3.4028234663852886e38;
constexpr double kLowestFloat = -3.4028234663852886e38;

bool IsSet(double value) {
    return !NUtils::IsUnset(value);
}

}  // namespace

// The empty list is created here because Initialize resets the settings and the size factor but
// does not touch the points.
NEdge::NEdge() : mShape(std::make_unique<NListOfPoint2D>()) {
    Initialize();
}

// The atomic member is a raw pointer that owns the current tables, so they must be deleted by
// hand.
NEdge::~NEdge() {
    delete mLookup.load();
}

void NEdge::Initialize() {
    mEvenlySpaced = false;
    mSize.Init(0.0, -40.0, 260.0, "Size");
    mCutSize = 0.0;
    mSizeFormat = NUtils::kUnsetInt;
    mSizeScale = 1.0;
    mEdgeAngle = kFixed;
    // The angle modifiers, like the groove width and depth below, start as unset rather than 0, so
    // a size nobody has given can be told from a real zero.
    mEdgeAngleModifier.Init(NUtils::kUnsetReal, 0.0, 55.0, "EdgeAngleModifier");
    mGrooveAngle = kFixed;
    mGrooveAngleModifier.Init(NUtils::kUnsetReal, 0.0, 55.0, "GrooveAngleModifier");
    mRimlessAngle = kFixed;
    mRimlessAngleModifier.Init(NUtils::kUnsetReal, 0.0, 55.0, "RimlessAngleModifier");
    mThick.Init(false, "Thick");
    mAR.Init(false, "AR");
    mPolish.Init(false, "Polish");
    mUseDefaultPolish = true;
    mFrontSB.Init(false, "FrontSB");
    mFrontSBWidth.Init(0.1, 0.0, 0.5, "FrontSBWidth");
    mUseDefaultFrontSB = true;
    mBackSB.Init(false, "BackSB");
    mBackSBWidth.Init(0.1, 0.0, 0.5, "BackSBWidth");
    mUseDefaultBackSB = true;
    mGrooveWidth.Init(NUtils::kUnsetReal, 0.0, 5.0, "GrooveWidth");
    mGrooveDepth.Init(NUtils::kUnsetReal, 0.0, 5.0, "GrooveDepth");
}

// ---- shape access ---------------------------------------------------------------------------

NPoint2D NEdge::GetScaledPoint(uint32_t i) const {
    // An index past the end gives the origin instead of failing; ScaledX and ScaledY have no such
    // check and need i below the point count.
    if (!mShape || i >= mShape->GetCount()) {
        return NPoint2D(0.0, 0.0);
    }
    // Works on a copy, because the stored radius must stay unscaled. With a factor of 1.02 a
    // stored radius of 25 is returned as 25.5.
    NPoint2D point(*mShape->GetPoint(i));
    point.SetRadius(point.GetRadius() * mSizeScale);
    return point;
}

double NEdge::ScaledX(uint32_t i) const {
    const NPoint2D* p = mShape->GetPoint(i);
    return std::cos(p->GetAngle()) * (p->GetRadius() * mSizeScale);
}

double NEdge::ScaledY(uint32_t i) const {
    const NPoint2D* p = mShape->GetPoint(i);
    return std::sin(p->GetAngle()) * (p->GetRadius() * mSizeScale);
}

// Returns 0 for an empty outline, where the remainder would divide by zero; the result is then not
// a valid index.
uint32_t NEdge::WrapIndex(uint32_t i) const {
    const uint32_t n = GetPointCount();
    return n == 0 ? 0 : i % n;
}

// Takes the radius first and the angle in grads (400 to a turn), while the point's constructor
// takes the angle first.
void NEdge::AddPoint(double radius, double angleGrads) {
    mShape->Append(std::make_unique<NPoint2D>(angleGrads, radius, kConvertGrads));
}

// ---- shape builders -------------------------------------------------------------------------

void NEdge::SetShapeFromTrace(const std::vector<int32_t>& radiiA,
                              const std::vector<int32_t>& anglesA, bool evenlyA,
                              const std::vector<int32_t>& radiiB,
                              const std::vector<int32_t>& anglesB, bool evenlyB) {
    // Trace A is preferred and B is used only when A is empty or its radius and angle counts
    // differ. A trace without angles is taken as evenly spread over the full turn. If neither
    // trace fits, the outline stays empty and mEvenlySpaced keeps its former value.
    mShape->Clear();
    auto append = [this](double angle, int32_t radius) {
        // Radii arrive in hundredths: 2500 becomes 25.0.
        mShape->Append(std::make_unique<NPoint2D>(angle, radius * 0.01, kConvertRadians));
    };
    if (!radiiA.empty() && anglesA.empty()) {
        const size_t n = radiiA.size();
        for (size_t i = 0; i < n; ++i) {
            append(static_cast<double>(i) * kTwoPi / static_cast<double>(n), radiiA[i]);
        }
        mEvenlySpaced = evenlyA;
    } else if (!radiiA.empty() && radiiA.size() == anglesA.size()) {
        for (size_t i = 0; i < radiiA.size(); ++i) {
            // Angles arrive in hundredths of a degree, so 36000 is a full turn and 9000 becomes pi
            // / 2.
            append(anglesA[i] * kTwoPi / 36000.0, radiiA[i]);
        }
        mEvenlySpaced = evenlyA;
    } else if (!radiiB.empty() && radiiB.size() == anglesB.size()) {
        for (size_t i = 0; i < radiiB.size(); ++i) {
            // Trace B is mirrored left to right by taking pi minus the angle. This can give
            // negative angles (27000 becomes -pi / 2) and reverses the direction of travel;
            // Normalize below puts both right.
            append(kPi - anglesB[i] * kTwoPi / 36000.0, radiiB[i]);
        }
        mEvenlySpaced = evenlyB;
    } else if (!radiiB.empty() && anglesB.empty()) {
        const size_t n = radiiB.size();
        for (size_t i = 0; i < n; ++i) {
            append(kPi - static_cast<double>(i) * kTwoPi / static_cast<double>(n), radiiB[i]);
        }
        mEvenlySpaced = evenlyB;
    }
    if (mShape->GetCount() > 0) {
        Normalize();
    }
}

void NEdge::SetShapeMirrored(const NListOfPoint2D& points) {
    std::vector<NPoint2D> mirrored;
    mirrored.reserve(points.GetCount());
    for (uint32_t i = 0; i < points.GetCount(); ++i) {
        mirrored.push_back(*points.GetPoint(i));
    }
    for (const NPoint2D& p : mirrored) {
        // Taking pi minus the angle changes the sign of x and keeps y. An angle of 3 pi / 2 gives
        // -pi / 2, which the added turn brings back to 3 pi / 2, as a point straight below the
        // origin must stay there.
        double angle = kPi - p.GetAngle();
        if (angle < 0.0) {
            angle += kTwoPi;
        }
        mShape->Append(std::make_unique<NPoint2D>(angle, p.GetRadius(), kConvertRadians));
    }
    Normalize();
}

// The other edge's size factor is worked into the copied radii, so its current size comes over as
// the new unscaled shape. Its settings are not copied, and this edge's own factor is left as it
// is.
void NEdge::CopyMirrored(const NEdge& other) {
    NListOfPoint2D scaled;
    for (uint32_t i = 0; i < other.GetPointCount(); ++i) {
        scaled.Append(std::make_unique<NPoint2D>(other.GetScaledPoint(i)));
    }
    SetShapeMirrored(scaled);
}

void NEdge::MakeCircle(double diameter1, double diameter2, double centerX, double centerY) {
    mShape->Clear();
    // The first diameter counts only when it is set and positive; otherwise the second is used
    // unchecked.
    const double radius = IsSet(diameter1) && diameter1 > 0.0 ? diameter1 / 2.0 : diameter2 / 2.0;
    for (int i = 0; i < 400; ++i) {
        // 400 steps of 0.005 pi, which is 0.9 degrees or one grad, make the full circle.
        const double t = i * kPi * 0.005;
        const double x = radius * std::cos(t) + centerX;
        const double y = radius * std::sin(t) + centerY;
        // The points are polar around the origin, not around the circle's centre, and a point on
        // the origin has no direction, so it is left out. An off-centre circle can therefore have
        // 399 points.
        if (x == 0.0 && y == 0.0) {
            continue;
        }
        AddPoint(std::hypot(x, y), ConvertAngle(std::atan2(y, x), kConvertRadians, kConvertGrads));
    }
}

void NEdge::Densify() {
    if (!mShape) {
        return;
    }
    const uint32_t n = mShape->GetCount();
    if (n == 0) {
        return;
    }
    auto dense = std::make_unique<NListOfPoint2D>();
    uint32_t previous = 0;
    // Running to n with the index wrapped also divides the closing piece from the last point to
    // the first. Each original point is appended once as the end of its piece, so point 0 moves to
    // the end of the new list.
    for (uint32_t i = 1; i <= n; ++i) {
        const uint32_t current = i % n;
        const NPoint2D* p = mShape->GetPoint(previous);
        const NPoint2D* c = mShape->GetPoint(current);
        const double xp = p->GetX(), yp = p->GetY(), xc = c->GetX(), yc = c->GetY();
        const bool onOrigin = (xp == 0.0 && yp == 0.0) || (xc == 0.0 && yc == 0.0);
        // A piece that touches the origin counts as length 0 and is not divided.
        const double d = onOrigin ? 0.0 : std::hypot(xp - xc, yp - yc);
        // The parts of this piece must leave room for the original points still to come.
        const double room = static_cast<double>(kMaxDensePoints) - dense->GetCount() - (n - i + 1);
        // Parts come out no longer than 0.375: a piece of 0.75 gives 2 parts and one of 3.0 gives
        // 8. The lengths are those of the unscaled outline.
        const double parts = std::ceil(d * 2.0 * 4.0 / 3.0);
        // A piece that would need too many points is kept whole rather than divided more coarsely.
        // Testing the room before the cast below also keeps an infinite length from reaching the
        // integer conversion.
        if (d >= 0.75 && parts - 1.0 <= room) {
            const auto k = static_cast<int64_t>(parts);
            for (int64_t j = 1; j < k; ++j) {
                const double x = xp + (xc - xp) * static_cast<double>(j) / static_cast<double>(k);
                const double y = yp + (yc - yp) * static_cast<double>(j) / static_cast<double>(k);
                if (x == 0.0 && y == 0.0) {
                    continue;
                }
                dense->Append(std::make_unique<NPoint2D>(x, y));
            }
        }
        dense->Append(std::make_unique<NPoint2D>(*c));
        previous = current;
    }
    mShape = std::move(dense);
}

// Brings the angles into the normal range, starts the ring at the smallest angle and makes it run
// towards growing angles. It only rotates or reverses the ring and does not sort it, so a short
// stretch where a trace runs backwards stays in place.
void NEdge::Normalize() {
    if (!mShape || mShape->GetCount() == 0) {
        return;
    }
    const uint32_t n = mShape->GetCount();
    std::vector<NPoint2D> normalized;
    normalized.reserve(n);
    std::vector<double> angles(n);
    for (uint32_t i = 0; i < n; ++i) {
        normalized.push_back(*mShape->GetPoint(i));
        normalized.back().NormalizeAngle();
        angles[i] = normalized.back().GetAngle();
    }
    uint32_t smallest = 0;
    double least = kLargestFloat;
    int64_t turn = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // The strict comparison starts the ring at the first of several points that share the
        // smallest angle.
        if (angles[i] < least) {
            least = angles[i];
            smallest = i;
        }
        // Each neighbouring pair votes for the direction, the closing pair included. Angles of 90,
        // 0, 270 and 180 degrees give -1, +1, -1, -1, a sum of -2, so the ring is walked backwards
        // from 0 and becomes 0, 90, 180, 270. A tie keeps the order.
        const double next = angles[(i + 1) % n];
        if (angles[i] < next) {
            ++turn;
        } else if (angles[i] > next) {
            --turn;
        }
    }
    auto ordered = std::make_unique<NListOfPoint2D>();
    uint32_t k = smallest;
    for (uint32_t count = 0; count < n; ++count) {
        const NPoint2D& p = normalized[k];
        ordered->Append(std::make_unique<NPoint2D>(p.GetAngle(), p.GetRadius(), kConvertRadians));
        // Adding n before subtracting 1 keeps the unsigned index from going below zero.
        k = turn >= 0 ? (k + 1) % n : (k + n - 1) % n;
    }
    mShape = std::move(ordered);
}

// ---- measures -------------------------------------------------------------------------------

double NEdge::GetPerimeter() const {
    const uint32_t n = GetPointCount();
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        // The wrapped index adds the closing piece from the last point back to the first.
        const uint32_t j = (i + 1) % n;
        sum += std::hypot(ScaledX(j) - ScaledX(i), ScaledY(j) - ScaledY(i));
    }
    return sum;
}

// The coordinate is passed as a pointer to ScaledX or ScaledY, so one loop serves both box
// measures. Without points the range stays inverted, and the box width or height comes out as
// -19998.
NEdge::Range NEdge::ScaledRange(double (NEdge::*coordinate)(uint32_t) const) const {
    Range range{9999.0, -9999.0};
    for (uint32_t i = 0; i < GetPointCount(); ++i) {
        const double v = (this->*coordinate)(i);
        range.min = v < range.min ? v : range.min;
        range.max = v > range.max ? v : range.max;
    }
    return range;
}

double NEdge::GetBoxWidth() const {
    const Range x = ScaledRange(&NEdge::ScaledX);
    return x.max - x.min;
}

double NEdge::GetBoxHeight() const {
    const Range y = ScaledRange(&NEdge::ScaledY);
    return y.max - y.min;
}

// Twice the larger reach from the origin to either side, not the box width: x from -20 to 26 gives
// 52, where GetBoxWidth gives 46. SetSize and ApproachPerimeter take their factor from this width.
double NEdge::GetSymmetricWidth() const {
    const Range x = ScaledRange(&NEdge::ScaledX);
    const double larger = std::fabs(x.min) > std::fabs(x.max) ? std::fabs(x.min) : std::fabs(x.max);
    return 2.0 * larger;
}

// Twice the largest distance of a point from the origin; for an off-centre outline this is more
// than the widest distance across it.
double NEdge::GetEffectiveDiameter() const {
    double largest = 0.0;
    for (uint32_t i = 0; i < GetPointCount(); ++i) {
        const double r = std::hypot(ScaledX(i), ScaledY(i));
        largest = r > largest ? r : largest;
    }
    return 2.0 * largest;
}

void NEdge::GetXExtremes(double& min, double& max) const {
    min = kLargestFloat;
    max = kLowestFloat;
    for (uint32_t i = 0; i < GetPointCount(); ++i) {
        const double x = ScaledX(i);
        min = x < min ? x : min;
        max = x > max ? x : max;
    }
}

// Either pointer may be null when the caller wants only one limit.
void NEdge::GetYExtremes(double* min, double* max) const {
    double least = kLargestFloat, most = kLowestFloat;
    for (uint32_t i = 0; i < GetPointCount(); ++i) {
        const double y = ScaledY(i);
        least = y < least ? y : least;
        most = y > most ? y : most;
    }
    if (min != nullptr) {
        *min = least;
    }
    if (max != nullptr) {
        *max = most;
    }
}

// The whole part of t picks a point and the fraction goes along the straight piece to the next
// one: 2.25 lies a quarter of the way from point 2 to point 3. With 400 points, 400.5 wraps to
// halfway between points 0 and 1. Outlines of fewer than four points give the origin.
NPoint2D NEdge::GetPointAtIndex(double t) const {
    const uint32_t n = GetPointCount();
    if (n < 4 || !std::isfinite(t)) {
        return NPoint2D(0.0, 0.0);
    }
    const double whole = std::trunc(t);
    const auto nn = static_cast<int64_t>(n);
    // Whole turns of the index beyond the 64-bit range cannot be told apart; they wrap.
    const int64_t i = std::fabs(whole) < 9.0e18 ? static_cast<int64_t>(whole) : 0;
    // The remainder of a negative number is negative or zero in C++, so n is added and the
    // remainder taken again: -1 with 400 points becomes 399.
    const auto i1 = static_cast<uint32_t>(((i % nn) + nn) % nn);
    const uint32_t i2 = (i1 + 1) % n;
    const NPoint2D p1 = GetScaledPoint(i1);
    const NPoint2D p2 = GetScaledPoint(i2);
    const double x1 = p1.GetX(), x2 = p2.GetX();
    const double y1 = p1.GetY(), y2 = p2.GetY();
    const double fraction = t - whole;
    // The point on the straight line through both points, at the x that lies the fraction of
    // the way along. The line is evaluated from p1 by the fraction rather than as y = a + b x:
    // on a steep piece a and b grow without bound and their sum loses every digit, and a
    // vertical piece has no such line at all.
    const double direction = x2 > x1 ? 1.0 : -1.0;
    const double x = x1 + std::fabs(x2 - x1) * fraction * direction;
    return NPoint2D(x, y1 + (y2 - y1) * fraction);
}

// The tables fit only one pair of point version and size factor, so a change of either makes the
// next query rebuild them. The acquiring load pairs with the releasing store in RebuildLookup, so
// a reader that sees the new pointer also sees finished tables.
const NEdgeAngleLookup& NEdge::Lookup() const {
    const uint64_t version = mShape->GetVersion();
    const NEdgeAngleLookup* lookup = mLookup.load(std::memory_order_acquire);
    if (lookup != nullptr && lookup->IsFor(version, mSizeScale)) {
        return *lookup;
    }
    return RebuildLookup(version);
}

// The lock lets one thread build at a time, while readers with fitting tables never wait for it.
// The check is repeated under the lock because the tables may have been replaced while this thread
// waited.
const NEdgeAngleLookup& NEdge::RebuildLookup(uint64_t shapeVersion) const {
    std::lock_guard<std::mutex> guard(mLookupBuildLock);
    const NEdgeAngleLookup* current = mLookup.load(std::memory_order_acquire);
    if (current != nullptr && current->IsFor(shapeVersion, mSizeScale)) {
        return *current;  // another reader built them meanwhile
    }
    const uint32_t n = GetPointCount();
    // Arcs of GetRadiusAtAngle run between the points at the integer indexes of
    // GetPointAtIndex; those of GetPointNearAngle between the scaled points, from the last.
    std::vector<NEdgeAngleLookup::Arc> radiusArcs(n);
    std::vector<double> radii(n);
    std::vector<NEdgeAngleLookup::Arc> nearArcs(n);
    std::vector<double> angles(n);
    for (uint32_t i = 0; i < n; ++i) {
        // At a whole index this is the scaled point itself. With fewer than four points
        // GetPointAtIndex gives the origin, so the radii in the tables are then 0.
        const NPoint2D p = GetPointAtIndex(static_cast<double>(i));
        angles[i] = p.GetAngle();
        radii[i] = p.GetRadius();
    }
    for (uint32_t i = 0; i < n; ++i) {
        radiusArcs[i] = {angles[i], angles[(i + 1) % n]};
        // Near arc i ends at point i, while radius arc i starts there, so the two index sets are
        // one apart. The unscaled angles serve here because a positive factor does not turn a
        // point.
        nearArcs[i] = {mShape->GetPoint(i == 0 ? n - 1 : i - 1)->GetAngle(),
                       mShape->GetPoint(i)->GetAngle()};
    }
    const auto* built = new NEdgeAngleLookup(shapeVersion, mSizeScale, std::move(radiusArcs),
                                             std::move(radii), std::move(nearArcs));
    // Publish only after the tables are complete, since readers take the pointer without the lock.
    mLookup.store(built, std::memory_order_release);
    // The replaced tables are kept until the next rebuild, because another reader may still be
    // using a reference from Lookup. Such a reference outlives one rebuild but not two, so it must
    // not be stored.
    mRetiredLookup.reset(current);
    return *built;
}

double NEdge::GetRadiusAtAngle(double angle) const {
    if (GetPointCount() == 0) {
        return 0.0;
    }
    return Lookup().RadiusAt(angle);
}

// Answers with one of the outline's own points, scaled, and does not interpolate between two of
// them. When no arc is found the index stays 0 and the first point is returned.
NPoint2D NEdge::GetPointNearAngle(double angle) const {
    const uint32_t n = GetPointCount();
    if (n == 0) {
        return NPoint2D(0.0, 0.0);
    }
    double index = 0.0;
    const NEdgeAngleLookup& lookup = Lookup();
    uint32_t i = 0;
    if (lookup.FirstNear(angle, i)) {
        const NEdgeAngleLookup::Arc& arc = lookup.GetNearArc(i);
        const double d = AngularDistance(arc.from, arc.to);
        const double e = AngularDistance(angle, arc.from);
        // An arc of no length takes its own index, which avoids dividing by zero.
        index = d <= 0.0 ? i : std::trunc(e / d + i);
    }
    if (!(index >= 0.0 && index < 1.0e18)) {
        index = 0.0;  // a direction that is no number
    }
    // The sum above can reach the point count at the end of the last arc; the remainder brings it
    // back to point 0.
    return GetScaledPoint(static_cast<uint32_t>(static_cast<uint64_t>(index) % n));
}

double NEdge::GetXAtHeight(double height, int32_t side, int32_t eye) const {
    const uint32_t n = GetPointCount();
    int wanted = 0;  // +1: x > 0, -1: x < 0
    // The nasal side lies at positive x for the right eye and at negative x for the left, the
    // temporal side the other way round. Any other codes give 0.
    if ((side == 'N' && eye == 'R') || (side == 'T' && eye == 'L')) {
        wanted = 1;
    } else if ((side == 'T' && eye == 'R') || (side == 'N' && eye == 'L')) {
        wanted = -1;
    }
    if (wanted == 0) {
        return 0.0;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t previous = i == 0 ? n - 1 : i - 1;
        const double xp = ScaledX(previous);
        const double yp = ScaledY(previous);
        const double yc = ScaledY(i);
        // The side is judged by the start point of the piece alone, and the first crossing in
        // point order wins.
        const bool onSide = wanted > 0 ? xp > 0.0 : xp < 0.0;
        // A piece that starts on the height and leaves it counts, one that only ends on it does
        // not, so a corner exactly at the height is not found twice. A level piece never counts,
        // which keeps the division below from being by zero.
        const bool crosses = (yp >= height && yc < height) || (height >= yp && height < yc);
        if (onSide && crosses) {
            // The share of the piece before the crossing: from y 4 to y 2 at height 3.5 it is
            // 0.25. Added to the index of the start point, it is the form GetPointAtIndex expects.
            const double f = std::fabs(yp - height) / std::fabs(yp - yc);
            const double t = static_cast<double>((n + i - 1) % n) + f;
            return GetPointAtIndex(t).GetX();
        }
    }
    // A height that the wanted side does not reach also gives 0, so the caller cannot tell this
    // from a crossing at x = 0.
    return 0.0;
}

double NEdge::GetRoughness() const {
    const uint32_t n = GetPointCount();
    // Too few points for a meaningful mean; the result is 0, as for a perfectly straight run of
    // points.
    if (n < 100) {
        return 0.0;
    }
    std::vector<double> xs(n), ys(n);
    for (uint32_t i = 0; i < n; ++i) {
        xs[i] = mShape->GetPoint(i)->GetX();
        ys[i] = mShape->GetPoint(i)->GetY();
    }
    auto direction = [&](uint32_t from, uint32_t to) {
        return AngleOfXY(xs[to] - xs[from], ys[to] - ys[from]);
    };
    double backward = 0.0;
    double forward = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
        // At each point, the angle between the directions to its first and second neighbour,
        // looking back and then ahead. It is 0 where the three points lie on a line and grows with
        // each kink.
        backward += AngularDistance(direction(k, (k + n - 2) % n), direction(k, (k + n - 1) % n));
        forward += AngularDistance(direction(k, (k + 1) % n), direction(k, (k + 2) % n));
    }
    // The mean of both directions, scaled so that a mean angle of 0.33 gives 100.
    return ((backward / n + forward / n) * 0.5) / 0.33 * 100.0;
}

// ---- size -----------------------------------------------------------------------------------

bool NEdge::ApproachPerimeter(double target) {
    // Each pass widens the symmetric width by the perimeter error over pi. The error shrinks by
    // the factor 1 - P / (pi w) per pass, so an outline with P > 2 pi w is driven away: stop
    // when a pass does not bring the perimeter nearer, or after kMaxSizePasses.
    mSizeScale = 1.0;
    double sum = 0.0;
    double error = target - GetPerimeter();
    // The width test also keeps the division by w below from being by zero.
    for (int pass = 0; std::fabs(error) > 0.005 && GetSymmetricWidth() != 0.0; ++pass) {
        if (pass == kMaxSizePasses) {
            mSizeScale = 1.0;
            return false;
        }
        // The corrections add up in sum, which is always relative to the unscaled width; that is
        // why the factor goes back to 1 before w is measured. A centred circle 50 wide with a
        // target 3.14 above its perimeter gets a sum of 1 and a factor of 51 / 50 = 1.02, and is
        // done in one pass.
        sum += error / kPi;
        mSizeScale = 1.0;
        const double w = GetSymmetricWidth();
        mSizeScale = (w + sum) / w;
        const double next = target - GetPerimeter();
        // Written as a negation so that an error that is not a number also stops the search.
        // Giving up restores the factor 1, so a failed search leaves the outline unscaled.
        if (!(std::fabs(next) < std::fabs(error))) {
            mSizeScale = 1.0;
            return false;
        }
        error = next;
    }
    return true;
}

// Format 0 adds the value to the symmetric width, 1 adds it to the perimeter and 2 takes it as the
// perimeter itself. Any other format leaves the outline unscaled and reports success. The factor
// is reset first, so the current perimeter read for format 1 is that of the unscaled outline.
bool NEdge::SetSize(float value, int32_t format) {
    mSizeScale = 1.0;
    mSizeFormat = format;
    switch (format) {
        case 0: {
            const double w = GetSymmetricWidth();
            if (w != 0.0) {
                mSizeScale = (w + value) / w;
            }
            return true;
        }
        case 1:
            return ApproachPerimeter(value + GetPerimeter());
        case 2:
            return ApproachPerimeter(value);
        default:
            return true;
    }
}

// The first value is a change of width and wins when both are set; the second is a change of
// perimeter. The flag selects the unit kept in mSize: width when true, perimeter when false. A
// value already in that unit is stored directly and the factor stays 1; otherwise the outline is
// scaled and the measured change is stored.
bool NEdge::ApplySizeAdjustment(double valueA, double valueB, bool flag) {
    SetSize(0.0F, 0);
    bool reached = true;
    if (IsSet(valueA)) {
        if (flag) {
            mSize.SetValue(valueA);
        } else {
            const double p0 = GetPerimeter();
            SetSize(static_cast<float>(valueA), 0);
            mSize.SetValue(GetPerimeter() - p0);
        }
    } else if (IsSet(valueB)) {
        if (!flag) {
            mSize.SetValue(valueB);
        } else {
            const double w0 = GetBoxWidth();
            // If the perimeter cannot be reached the factor is back at 1, so the stored change is
            // 0 and the method returns false.
            reached = SetSize(static_cast<float>(valueB), 1);
            mSize.SetValue(GetBoxWidth() - w0);
        }
    } else {
        mSize.SetValue(0.0);
    }
    return reached;
}

// ---- settings -------------------------------------------------------------------------------

void NEdge::SetEdgeAngle(int32_t mode, double value) {
    mEdgeAngle = mode;
    mEdgeAngleModifier.SetValue(value);
}

// Mode and value fall back independently, so a given mode can be combined with the fallback value.
// The groove and rimless variants follow the same rule.
void NEdge::SetEdgeAngleOr(int32_t mode, double value, int32_t fallbackMode, double fallbackValue) {
    SetEdgeAngle(NUtils::IsUnset(mode) ? fallbackMode : mode, IsSet(value) ? value : fallbackValue);
}

void NEdge::SetGrooveAngle(int32_t mode, double value) {
    mGrooveAngle = mode;
    mGrooveAngleModifier.SetValue(value);
}

void NEdge::SetGrooveAngleOr(int32_t mode, double value, int32_t fallbackMode,
                             double fallbackValue) {
    SetGrooveAngle(NUtils::IsUnset(mode) ? fallbackMode : mode,
                   IsSet(value) ? value : fallbackValue);
}

void NEdge::SetRimlessAngle(int32_t mode, double value) {
    mRimlessAngle = mode;
    mRimlessAngleModifier.SetValue(value);
}

void NEdge::SetRimlessAngleOr(int32_t mode, double value, int32_t fallbackMode,
                              double fallbackValue) {
    SetRimlessAngle(NUtils::IsUnset(mode) ? fallbackMode : mode,
                    IsSet(value) ? value : fallbackValue);
}

// An unset value keeps the present setting, and any other value except 0 switches it on.
// SetAntiReflective and SetPolish work the same way.
void NEdge::SetThick(int32_t value) {
    if (!NUtils::IsUnset(value)) {
        mThick.SetValue(value != 0);
    }
}

void NEdge::SetAntiReflective(int32_t value) {
    if (!NUtils::IsUnset(value)) {
        mAR.SetValue(value != 0);
    }
}

void NEdge::SetPolish(int32_t value) {
    if (!NUtils::IsUnset(value)) {
        mPolish.SetValue(value != 0);
    }
}

// The width only decides whether the bevel is on; mFrontSBWidth is not changed. Unlike in
// SetThick, an unset value switches it off, as does any width below 0.01.
void NEdge::SetFrontSafetyBevel(double width) {
    mFrontSB.SetValue(IsSet(width) && width >= 0.01);
}

void NEdge::SetBackSafetyBevel(double width) {
    mBackSB.SetValue(IsSet(width) && width >= 0.01);
}

// Sets the width only; the depth has its own setter below.
void NEdge::SetGroove(double width, double fallback) {
    mGrooveWidth.SetValue(IsSet(width) ? width : fallback);
}

void NEdge::SetGrooveDepthOr(double depth, double fallback) {
    mGrooveDepth.SetValue(IsSet(depth) ? depth : fallback);
}

void NEdge::ComputeEvenlySpaced() {
    double smallest = kLargestFloat;
    double largest = 0.0;
    for (uint32_t i = 1; i < GetPointCount(); ++i) {
        // Steps are compared in degrees, from each point to the next; the closing step from the
        // last point to the first is not looked at.
        const double step =
            AngleDifference(mShape->GetPoint(i - 1)->GetAngle(), mShape->GetPoint(i)->GetAngle()) *
            180.0 / kPi;
        smallest = step < smallest ? step : smallest;
        largest = step > largest ? step : largest;
    }
    // The outline is even when its steps differ by less than 0.02 degrees: steps of 0.90 and 0.91
    // pass, 0.90 and 0.93 do not.
    mEvenlySpaced = GetPointCount() < 2 || (largest - smallest) < 0.02;
}
