/*
 * Answers which surfaces lie at a point of the workpiece. Configure picks a kind and its
 * parameters; At hands the point to the function for that kind and then adds the common tilt. A
 * shape function leaves material false where there is nothing to touch. Parameters are looked up
 * by name through Param, which gives 0 for a name the kind lacks, so the names used in the shapes
 * must match the defaults table.
 */
#include "platform/plcsim/Workpiece.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace plcsim {

namespace {

double Rad(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// The angle of a direction in degrees, [0, 360).
double AngleOf(double x, double y) {
    double a = std::atan2(y, x) * 180.0 / std::numbers::pi;
    if (a < 0)
        a += 360.0;
    return a;
}

// How far an angle lies past a start, [0, 360).
double AngleFrom(double start, double angle) {
    // fmod keeps the sign of its first operand, hence the correction: from 355 to 3 it gives -352,
    // which becomes 8.
    double d = std::fmod(angle - start, 360.0);
    if (d < 0)
        d += 360.0;
    return d;
}

// The sag of a sphere of radius r at distance d from its axis; radius 0 is plano.
bool Sag(double radius, double d, double& sag) {
    if (radius == 0) {
        sag = 0.0;
        return true;
    }
    const double r = std::fabs(radius);
    if (d > r)
        return false;
    // The sign follows the radius: 88.33 at distance 35 gives 88.33 - 81.10 = 7.23, and -88.33
    // gives -7.23. The test above keeps the root real.
    sag = (radius > 0 ? 1.0 : -1.0) * (r - std::sqrt(r * r - d * d));
    return true;
}

// These keys are also the list of what Configure accepts for a kind: a parameter missing here is
// refused there.
const std::map<std::string, std::map<std::string, double>>& Defaults() {
    static const std::map<std::string, std::map<std::string, double>> kDefaults = {
        {"none", {}},
        {"lens",
         {{"front-radius", 88.33},
          {"back-radius", 132.5},
          {"ct", 4.0},
          {"diameter", 70.0},
          {"dx", 0.0},
          {"dy", 0.0},
          {"top", 0.0},
          {"tilt", 0.0},
          {"tilt-dir", 0.0}}},
        {"caldisk",
         {{"radius", 46.0},
          {"thickness", 4.0},
          {"pad-angle", 40.0},
          {"pad-height", 0.5},
          {"keyhole-angle", 90.0},
          {"keyhole-width", 6.0},
          {"keyhole-length", 25.0},
          {"slot-angle", 180.0},
          {"slot-width", 4.0},
          {"slot-length", 27.0},
          {"divot", 0.0},
          {"divot-x", 0.0},
          {"divot-y", 0.0},
          {"tilt", 0.0},
          {"tilt-dir", 0.0}}},
        {"flatdisk",
         {{"radius", 45.0},
          {"thickness", 4.0},
          {"notch-angle", 0.0},
          {"tilt", 0.05},
          {"tilt-dir", 0.0}}},
        {"cedge",
         {{"radius", 45.0},
          {"thickness", 4.0},
          // Across the direction the C-axis calibration probes along after the disk's pad
          // search on the caldisk (pad at 40): its two passes at Y 0 and 30 then meet the edge
          // at the same X.
          {"edge-angle", 90.0},
          {"edge-distance", 25.0},
          {"step", 1.0},
          {"tilt", 0.0},
          {"tilt-dir", 0.0}}},
    };
    return kDefaults;
}

}  // namespace

// Works on a copy and assigns only at the end, so a refused call leaves the workpiece as it was.
// Without a kind the present one is kept, but its parameters start from the defaults again, not
// from values set earlier.
bool Workpiece::Configure(const std::vector<std::pair<std::string, std::string>>& attributes,
                          std::string& error) {
    std::string kind;
    // The kind is settled in a pass of its own, so it may stand after its parameters; the last
    // kind or preset wins.
    for (const auto& [key, value] : attributes) {
        if (key == "kind" || key == "preset")
            kind = value;
    }
    if (kind.empty())
        kind = KindName();
    const auto defaults = Defaults().find(kind);
    if (defaults == Defaults().end()) {
        error = "unknown workpiece: " + kind;
        return false;
    }
    std::map<std::string, double> params = defaults->second;
    if (kind == "caldisk") {
        // The divot exists only when placed.
        params["divot"] = 0.0;
    }
    for (const auto& [key, value] : attributes) {
        if (key == "kind" || key == "preset" || key == "when")
            continue;
        if (params.count(key) == 0) {
            error = "the workpiece " + kind + " has no parameter " + key;
            return false;
        }
        double number = 0.0;
        const char* end = value.data() + value.size();
        auto [ptr, ec] = std::from_chars(value.data(), end, number);
        // from_chars stops at the first character it cannot use, so the test on ptr refuses
        // "4.0mm"; isfinite refuses "inf" and "nan", which do parse.
        if (ec != std::errc() || ptr != end || !std::isfinite(number)) {
            error = key + ": not a number: " + value;
            return false;
        }
        params[key] = number;
        if (key == "divot-x" || key == "divot-y")
            params["divot"] = 1.0;
    }
    mParams = std::move(params);
    mKind = kind == "lens"       ? Kind::kLens
            : kind == "caldisk"  ? Kind::kCaldisk
            : kind == "flatdisk" ? Kind::kFlatdisk
            : kind == "cedge"    ? Kind::kCedge
                                 : Kind::kNone;
    return true;
}

std::string Workpiece::KindName() const {
    switch (mKind) {
        case Kind::kLens:
            return "lens";
        case Kind::kCaldisk:
            return "caldisk";
        case Kind::kFlatdisk:
            return "flatdisk";
        case Kind::kCedge:
            return "cedge";
        case Kind::kNone:
            break;
    }
    return "none";
}

double Workpiece::Param(const std::string& name) const {
    const auto found = mParams.find(name);
    return found == mParams.end() ? 0.0 : found->second;
}

// Both faces move by the same dz, so the thickness along the axis is kept. With tilt 0.05 and
// tilt-dir 0, a point at rho 40 and angle 0 rises by 40 * tan(0.05 degrees) = 0.035, and the
// opposite point sinks by as much.
void Workpiece::AddTilt(Faces& faces, double x, double y, double rho) const {
    const double tilt = Param("tilt");
    if (tilt == 0.0 || rho == 0.0)
        return;
    const double theta = AngleOf(x, y);
    const double dz = rho * std::tan(Rad(tilt)) * std::cos(Rad(theta - Param("tilt-dir")));
    faces.upper += dz;
    faces.lower += dz;
}

Faces Workpiece::At(double x, double y) const {
    const double rho = std::hypot(x, y);
    Faces faces;
    switch (mKind) {
        case Kind::kNone:
            return faces;
        case Kind::kLens:
            faces = Lens(x, y, rho);
            break;
        case Kind::kCaldisk:
            faces = Caldisk(x, y, rho);
            break;
        case Kind::kFlatdisk:
            faces = Flatdisk(x, y, rho);
            break;
        case Kind::kCedge:
            faces = Cedge(x, y, rho);
            break;
    }
    if (faces.material)
        AddTilt(faces, x, y, rho);
    return faces;
}

// The rim is centred on the workpiece but the spheres on (dx, dy), so a decentred lens keeps its
// outline. With the defaults the faces are 0 and -4 at the centre; at 35 from it they are 4.71 and
// -4 + 7.23 = 3.23, so 1.48 apart. Where a sphere does not reach that far out there is no
// material.
Faces Workpiece::Lens(double x, double y, double rho) const {
    Faces faces;
    if (rho > Param("diameter") / 2.0)
        return faces;
    const double r = std::hypot(x - Param("dx"), y - Param("dy"));
    double back = 0.0;
    double front = 0.0;
    if (!Sag(Param("back-radius"), r, back) || !Sag(Param("front-radius"), r, front))
        return faces;
    const double top = Param("top");
    faces.material = true;
    faces.upper = top + back;
    faces.lower = top - Param("ct") + front;
    return faces;
}

Faces Workpiece::Caldisk(double x, double y, double rho) const {
    Faces faces;
    if (rho > Param("radius"))
        return faces;
    // A through opening along a direction from the centre, of a width and a length.
    auto inOpening = [&](double angle, double width, double length) {
        const double ux = std::cos(Rad(angle));
        const double uy = std::sin(Rad(angle));
        const double along = x * ux + y * uy;
        const double across = -x * uy + y * ux;
        // An opening begins half a width behind the centre, so with the defaults the centre itself
        // is open. The keyhole at 90 degrees takes in x from -3 to 3 and y from -3 to 25.
        return along >= -width / 2.0 && along <= length && std::fabs(across) <= width / 2.0;
    };
    if (inOpening(Param("keyhole-angle"), Param("keyhole-width"), Param("keyhole-length")) ||
        inOpening(Param("slot-angle"), Param("slot-width"), Param("slot-length")))
        return faces;
    faces = Disk(rho);
    // The raised pad is a quarter of a ring: with its start at 40 it spans 40 to 130 degrees.
    if (rho >= 30.0 && rho <= 40.0 && AngleFrom(Param("pad-angle"), AngleOf(x, y)) <= 90.0)
        faces.upper += Param("pad-height");
    // Taken off whatever height is there, so a divot on the pad leaves 0.5 - 1.5 = -1.0.
    if (Param("divot") != 0.0 && std::hypot(x - Param("divot-x"), y - Param("divot-y")) <= 2.0)
        faces.upper -= 1.5;
    return faces;
}

Faces Workpiece::Disk(double rho) const {
    Faces faces;
    if (rho > Param("radius"))
        return faces;
    faces.material = true;
    faces.upper = 0.0;
    faces.lower = -Param("thickness");
    return faces;
}

Faces Workpiece::Flatdisk(double x, double y, double rho) const {
    Faces faces = Disk(rho);
    if (!faces.material)
        return faces;
    // The notch is 10 degrees wide about its angle. Measuring from 5 degrees before it carries a
    // notch at 0 across the wrap: 357 lies 2 past the start, and 3 lies 8 past it.
    const double fromNotch = AngleFrom(Param("notch-angle") - 5.0, AngleOf(x, y));
    if (rho >= 43.0 && fromNotch <= 10.0)
        faces.upper -= 0.5;
    return faces;
}

Faces Workpiece::Cedge(double x, double y, double rho) const {
    Faces faces = Disk(rho);
    if (!faces.material)
        return faces;
    const double along =
        x * std::cos(Rad(Param("edge-angle"))) + y * std::sin(Rad(Param("edge-angle")));
    // Both faces step, so the thickness does not change: with the defaults they are 1 and -3
    // beyond y 25, and 0 and -4 before it.
    if (along > Param("edge-distance")) {
        faces.upper += Param("step");
        faces.lower += Param("step");
    }
    return faces;
}

}  // namespace plcsim
