#include "platform/plcsim/LoaderModel.h"

#include <algorithm>
#include <sstream>

namespace plcsim {

void LoaderModel::Reset() {
    mTrays.clear();
    mOff.clear();
    mDropped.clear();
    mCup1 = mCup2 = mChuck = 0;
    mDrop.reset();
    mLastMs = 0.0;
}

void LoaderModel::PlaceTray(int zone, bool present, Places lenses) {
    mTrays.erase(
        std::remove_if(mTrays.begin(), mTrays.end(),
                       [zone](const Tray& t) { return t.zone == zone && AtStopper(t.phase); }),
        mTrays.end());
    if (present)
        mTrays.push_back(Tray{zone, Phase::kForward, 0.0, lenses, false});
}

bool LoaderModel::Sensed(int zone) const {
    return std::any_of(mTrays.begin(), mTrays.end(),
                       [zone](const Tray& t) { return t.zone == zone && AtStopper(t.phase); });
}

bool LoaderModel::Occupied(int zone, const Tray* except) const {
    return std::any_of(mTrays.begin(), mTrays.end(), [zone, except](const Tray& t) {
        return &t != except && t.zone == zone && AtStopper(t.phase);
    });
}

void LoaderModel::Step(double nowMs, const Inputs& in, std::array<int, kZones>& counts) {
    counts.fill(0);
    const double elapsed = mLastMs > 0.0 ? nowMs - mLastMs : 0.0;
    mLastMs = nowMs;
    std::vector<size_t> gone;
    for (size_t i = 0; i < mTrays.size(); ++i) {
        Tray& t = mTrays[i];
        if (in.belt == 0) {
            // A stopped belt holds every tray; what was under way goes on when it runs again.
            if (t.phase != Phase::kHeld && t.phase != Phase::kResting)
                t.until += elapsed;
            continue;
        }
        if (in.belt < 0) {
            if (t.phase == Phase::kHeld || t.phase == Phase::kForward ||
                t.phase == Phase::kPassing) {
                t.phase = t.zone >= 1 ? Phase::kBackward : Phase::kHeld;
                t.until = nowMs + in.moveMs;
            } else if ((t.phase == Phase::kBackward && nowMs >= t.until) ||
                       t.phase == Phase::kResting) {
                // A tray resting against a raised stopper passes it once it is lowered.
                const int behind = t.zone - 1;
                if (behind >= 1 && in.lowered[static_cast<size_t>(behind)]) {
                    t.zone = behind;
                    t.phase = Phase::kPassingBack;
                    t.until = nowMs + kPassMs;
                } else {
                    t.phase = Phase::kResting;
                }
            } else if (t.phase == Phase::kPassingBack && nowMs >= t.until) {
                counts[static_cast<size_t>(t.zone)] += 2;
                t.phase = Phase::kBackward;
                t.until = nowMs + in.moveMs;
            }
            continue;
        }
        // Forward.
        switch (t.phase) {
            case Phase::kHeld:
                // A tray held at the stopper is off its sensor as soon as the stopper is down.
                if (!in.lowered[static_cast<size_t>(t.zone)])
                    break;
                t.phase = Phase::kPassing;
                t.until = nowMs;
                [[fallthrough]];
            case Phase::kPassing:
                if (nowMs >= t.until) {
                    counts[static_cast<size_t>(t.zone)] += 2;
                    if (t.zone == kZones - 1) {
                        mOff.push_back(t.lenses);
                        gone.push_back(i);
                    } else {
                        ++t.zone;
                        t.phase = Phase::kForward;
                        t.until = nowMs + in.moveMs;
                    }
                }
                break;
            case Phase::kBackward:
            case Phase::kPassingBack:
            case Phase::kResting: {
                // Turned forward again, a tray travels the zone's length plus a part of the way
                // it went back, so that trays that went back together in a zone keep their order
                // (the one nearer the stopper arrives first).
                const double back =
                    t.phase == Phase::kResting
                        ? in.moveMs
                        : (t.phase == Phase::kBackward
                               ? std::clamp(in.moveMs - (t.until - nowMs), 0.0, in.moveMs)
                               : 0.0);
                t.phase = Phase::kForward;
                t.until = nowMs + in.moveMs + back / 4.0;
                break;
            }
            case Phase::kForward:
                if (nowMs >= t.until) {
                    if (Occupied(t.zone, &t)) {
                        t.queued = true;
                        t.until = nowMs + 50.0;
                    } else if (t.queued) {
                        t.queued = false;
                        t.until = nowMs + in.followMs;
                    } else if (in.lowered[static_cast<size_t>(t.zone)]) {
                        t.phase = Phase::kPassing;
                        t.until = nowMs + (t.zone == 0 ? kInletPassMs : kPassMs);
                    } else {
                        t.phase = Phase::kHeld;
                    }
                }
                break;
        }
    }
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        mTrays.erase(mTrays.begin() + static_cast<std::ptrdiff_t>(*it));
}

int* LoaderModel::PlaceUnderArm() {
    for (Tray& t : mTrays) {
        if (t.zone == 2 && t.phase == Phase::kHeld)
            return &t.lenses.b;
    }
    for (Tray& t : mTrays) {
        if (t.zone == 1 && t.phase == Phase::kHeld)
            return &t.lenses.a;
    }
    return nullptr;
}

void LoaderModel::Lose(int lens) {
    if (lens != 0)
        mDropped.push_back(lens);
}

void LoaderModel::Vacuum(int cup, bool on, bool inside, bool down) {
    int& held = Cup(cup);
    int* spot = inside ? &mChuck : PlaceUnderArm();
    if (on) {
        if (held == 0 && down && spot != nullptr && *spot != 0) {
            held = *spot;
            *spot = 0;
        }
        return;
    }
    if (held == 0)
        return;
    if (down && spot != nullptr && *spot == 0)
        *spot = held;
    else
        Lose(held);
    held = 0;
}

void LoaderModel::Motion(int code) {
    if (!mDrop || (mDrop->motion != 0 && mDrop->motion != code))
        return;
    int& held = Cup(mDrop->cup);
    Lose(held);
    held = 0;
    mDrop.reset();
}

void LoaderModel::ArmDrop(int cup, int motionCode) {
    mDrop = Drop{cup, motionCode};
    if (motionCode == 0)
        Motion(0);
}

std::string LoaderModel::Describe() const {
    std::ostringstream out;
    out << "cup1=" << mCup1 << " cup2=" << mCup2 << " chuck=" << mChuck;
    for (int zone = 0; zone < kZones; ++zone) {
        out << " z" << zone << "=";
        const auto found = std::find_if(mTrays.begin(), mTrays.end(), [zone](const Tray& t) {
            return t.zone == zone && AtStopper(t.phase);
        });
        if (found == mTrays.end())
            out << "-";
        else
            out << found->lenses.a << "/" << found->lenses.b;
    }
    out << " off=";
    for (size_t i = 0; i < mOff.size(); ++i)
        out << (i == 0 ? "" : ",") << mOff[i].a << "/" << mOff[i].b;
    out << " dropped=";
    for (size_t i = 0; i < mDropped.size(); ++i)
        out << (i == 0 ? "" : ",") << mDropped[i];
    return out.str();
}

}  // namespace plcsim
