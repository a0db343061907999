#pragma once
// The workpiece in the chuck: what the probe tips touch. Heights are in the probe frame (mm
// along the lens axis); positions in the workpiece's own frame, which turns with C. Kinds: none,
// a lens (two spherical faces), the calibration disk, the flat disk, the C-edge disk.

#include <map>
#include <string>
#include <vector>

namespace plcsim {

struct Faces {
    bool material = false;
    double upper = 0.0;
    double lower = 0.0;
};

class Workpiece {
public:
    enum class Kind { kNone, kLens, kCaldisk, kFlatdisk, kCedge };

    Workpiece() = default;

    // Takes a kind (kind="lens") or a preset (preset="caldisk") with its parameters over the
    // kind's defaults. False with the reason for an unknown kind or parameter.
    bool Configure(const std::vector<std::pair<std::string, std::string>>& attributes,
                   std::string& error);

    // The faces at a point of the workpiece frame.
    Faces At(double x, double y) const;

    Kind GetKind() const { return mKind; }
    std::string KindName() const;
    double Param(const std::string& name) const;

private:
    // A solid disk of the workpiece's radius and thickness, upper face at 0.
    Faces Disk(double rho) const;
    Faces Lens(double x, double y, double rho) const;
    Faces Caldisk(double x, double y, double rho) const;
    Faces Flatdisk(double x, double y, double rho) const;
    Faces Cedge(double x, double y, double rho) const;
    void AddTilt(Faces& faces, double x, double y, double rho) const;

    Kind mKind = Kind::kNone;
    std::map<std::string, double> mParams;
};

}  // namespace plcsim
