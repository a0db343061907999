#pragma once
// The tray loader's world: trays on the conveyor with the lenses in their two places, the two
// suction cups of the loader arm and the chuck. Lenses are numbered by the test (0: none).
//
// The conveyor: zone 0 is the inlet, zones 1 to 3 lie in front of stoppers 1 to 3 (zone z ends at
// stopper z; the inlet stopper ends zone 0). Running forward, a tray held at a lowered stopper
// passes it (sensed there while it passes), which counts 2 on that stopper's counter, and travels
// to the next stopper; a tray that passes stopper 3 leaves the belt. Running in reverse, a tray
// travels back to the stopper behind it and passes it when it is lowered (sensed there while it
// passes, counting 2 there too), else rests against it until the belt runs forward again. A stopped
// belt holds every tray where it is.
//
// The arm reaches the chuck when it is inside the machine, else the tray place under it: place B
// of a tray held at stopper 2, otherwise place A of a tray held at stopper 1. A cup whose vacuum
// comes on with the arm down takes the lens it reaches; its vacuum is sensed only while it holds
// one. A cup whose vacuum goes off puts its lens where the arm reaches when the arm is down, and
// drops it otherwise. A drop fault lets a cup's lens fall at the next arrival of an arm motion.
//
// Not thread-safe: the PLC model calls it with its own lock held.

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace plcsim {

class LoaderModel {
public:
    static constexpr int kZones = 4;
    // How long a tray that arrives at a lowered stopper is sensed there while it passes: less
    // than the stopper's own count of a passing tray (which counts a tray still sensed after it
    // as the next one) and long enough for the link's polling to see it. At the inlet, where the
    // loader lets trays in one after the other, the window is longer: a tray that arrives there
    // while the inlet is down is the last one it lets in. A tray held at a stopper leaves its
    // sensor as soon as the stopper is down.
    static constexpr double kPassMs = 350.0;
    static constexpr double kInletPassMs = 1000.0;

    struct Places {
        int a = 0;
        int b = 0;
    };

    // What the PLC tells the model each task.
    struct Inputs {
        std::array<bool, kZones> lowered{};  // stopper of zone z lowered (z 0: the inlet)
        int belt = 0;                        // 1 forward, -1 reverse, 0 stopped
        double moveMs = 1000.0;              // the time of one zone's travel
        double followMs = 2000.0;            // a tray's own length at belt speed
    };

    void Reset();
    // A tray arriving at the stopper of zone z (present: held there, or passing when the stopper
    // is down), or none there.
    void PlaceTray(int zone, bool present, Places lenses);
    // One task: trays move; counts[z] receives what stopper z counted.
    void Step(double nowMs, const Inputs& in, std::array<int, kZones>& counts);
    // Whether a tray is sensed at the stopper of zone z (held or passing).
    bool Sensed(int zone) const;

    // The arm's state when a cup's vacuum arrives: inside the machine, down.
    void Vacuum(int cup, bool on, bool inside, bool down);
    bool Holds(int cup) const { return Cup(cup) != 0; }
    // An arm motion arrived (its request code); a pending drop of that motion happens now.
    void Motion(int code);
    // The lens of the cup falls at the next arrival of the motion (0: at once).
    void ArmDrop(int cup, int motionCode);
    void ClearDrop() { mDrop.reset(); }

    int Chuck() const { return mChuck; }
    // "cup1=n cup2=n chuck=n z0=a/b ... z3=a/b off=a/b,... dropped=n,..." ('-' for no tray).
    std::string Describe() const;

private:
    enum class Phase { kHeld, kPassing, kForward, kBackward, kPassingBack, kResting };
    static bool AtStopper(Phase p) {
        return p == Phase::kHeld || p == Phase::kPassing || p == Phase::kPassingBack;
    }
    struct Tray {
        int zone = 0;
        Phase phase = Phase::kHeld;
        double until = 0.0;
        Places lenses;
        // Waiting behind a tray held at the stopper; once that one is gone it still has the
        // length of a tray to travel (followMs).
        bool queued = false;
    };
    struct Drop {
        int cup = 1;
        int motion = 0;
    };

    int& Cup(int cup) { return cup == 1 ? mCup1 : mCup2; }
    int Cup(int cup) const { return cup == 1 ? mCup1 : mCup2; }
    // The tray place the arm reaches outside the machine, or null.
    int* PlaceUnderArm();
    bool Occupied(int zone, const Tray* except) const;
    void Lose(int lens);

    std::vector<Tray> mTrays;
    std::vector<Places> mOff;
    std::vector<int> mDropped;
    int mCup1 = 0;
    int mCup2 = 0;
    int mChuck = 0;
    std::optional<Drop> mDrop;
    double mLastMs = 0.0;
};

}  // namespace plcsim
