// Where the machine's default geometry refuses positions the cycles ask for, and why: each
// refused position next to the nearest change that frees it, so that the solids that meet are
// named by the table. The configuration is the one the NC program writers and the planning's
// checker build (every part state off: lens clamp closed, tool store closed and retracted, probes
// closed and raised) over the coordinate system's default offsets.

#include <gtest/gtest.h>

#include <memory>

#include "src/machine/NCollisionDetection.h"

using CDS::NCollisionConfig;
using CDS::NCollisionDetection;
using CDS::NCollisionPosition;

namespace {

// The probe offsets of the default offsets: "chuckXoffset" 53 - "probeXoffset" 185,
// "chuckYoffset" 109 - "probeYoffset" 7, "chuckZoffset" 106 - "probeZoffset" 2.68.
constexpr double kProbeOffsetX = 53.0 - 185.0;
constexpr double kProbeOffsetY = 109.0 - 7.0;
constexpr double kProbeOffsetZ = 106.0 - 2.68;
// The collision record's own default probe offset Z: the raised probes 33.85 mm higher.
constexpr double kRecordProbeOffsetZ = 69.47;

struct Row {
    const char* what;
    NCollisionPosition position;
    bool collides;
    double probeOffsetZ = kProbeOffsetZ;
    bool clampOpen = false;
    bool storeOpenAndExtended = false;
    bool probesOpen = false;
    bool cutter = false;
};

NCollisionConfig WriterConfig(const Row& row) {
    NCollisionConfig config;
    config.mSpare = false;
    config.mProbeOffsetX = kProbeOffsetX;
    config.mProbeOffsetY = kProbeOffsetY;
    config.mProbeOffsetZ = row.probeOffsetZ;
    config.mLensClampOpen = row.clampOpen;
    config.mToolStoreOpen = row.storeOpenAndExtended;
    config.mToolStoreExtended = row.storeOpenAndExtended;
    config.mProbesOpen = row.probesOpen;
    if (row.cutter) {
        // The catalogue's cutter 14: 60 mm long, 8.74 mm at its last profile point.
        config.mToolShape = std::make_shared<ozcollide::NCdsTool>(14, 60.0, 8.74);
    }
    return config;
}

}  // namespace

TEST(NCollisionGeometry, TheRaisedProbesTheSpindleNoseAndTheStoreMeetWhereTheTableSays) {
    // Positions in the collision frame (x, y, z, b, c).
    const Row rows[] = {
        // A later tool-change program starts 30 mm off the first tool (axes 151.88, 30.4,
        // 104.12): the raised probing system (lowest box 0 at z 86.46) stands over the closed
        // lens clamp, whose pad reaches z 92.26 at b 2.9.
        {"tool-store approach", {98.88, 78.6, 46.88, 2.865, -25.0}, true},
        {"tool-store approach, clamp swung away",
         {98.88, 78.6, 46.88, 2.865, -25.0},
         false,
         kProbeOffsetZ,
         true},
        {"tool-store approach, holder at Z axis 60", {98.88, 78.6, 90.88, 2.865, -25.0}, false},
        {"tool-store approach, the record's probe offset",
         {98.88, 78.6, 46.88, 2.865, -25.0},
         false,
         kRecordProbeOffsetZ},
        // The tool changer leaves the spindle 70 mm in front of the new tool's holder at B and C
        // 0 (axes 181.88, 70.4, 104.12 for holder 2): the raised probing system's box 0 (bottom
        // z 86.46) on the clamp column (top z 98.6); free with the probes 33.85 mm higher.
        {"in front of holder 2", {128.88, 38.6, 46.88, 0.0, 0.0}, true},
        {"in front of holder 2, the record's probe offset",
         {128.88, 38.6, 46.88, 0.0, 0.0},
         false,
         kRecordProbeOffsetZ},
        // Even with the probes 33.85 mm higher, the approach at the tilt the previous program
        // ended with (b 18) swings the closed clamp up into the probing system's box 1.
        {"tool-store approach at b 18, the record's probe offset",
         {98.88, 78.6, 46.88, 18.0, 41.6},
         true,
         kRecordProbeOffsetZ},
        {"tool-store approach at b 0, the record's probe offset",
         {98.88, 78.6, 46.88, 0.0, 41.6},
         false,
         kRecordProbeOffsetZ},
        // A finishing entry 10 mm out from a point tilted 6 degrees: the raised probing system's
        // box 1 (bottom z 102.47) on the clamp column, whose top corner the tilt lifts to 103.39.
        {"finishing entry at b 6", {55.15, 0.0, 87.29, 6.0, -135.32}, true},
        {"first colliding position of its scan", {54.89, 0.0, 87.78, 5.47, -151.36}, true},
        {"finishing entry at b 4.5", {55.15, 0.0, 87.29, 4.5, -135.32}, false},
        {"finishing entry, the record's probe offset",
         {55.15, 0.0, 87.29, 6.0, -135.32},
         false,
         kRecordProbeOffsetZ},
        // The spindle-reference figure 8 mm deep with a 60 mm drill: the spindle's nose box
        // (y -47 to 3, bottom z 97) meets the clamp column (y up to -46.5, top z 98.6). The
        // probes play no part.
        {"spindle-reference cut at figure y 22", {31.0, -22.0, 97.0, 0.0, 0.0}, true},
        {"spindle-reference cut, the record's probe offset",
         {31.0, -22.0, 97.0, 0.0, 0.0},
         true,
         kRecordProbeOffsetZ},
        {"spindle-reference cut at figure y 21", {31.0, -21.0, 97.0, 0.0, 0.0}, false},
        {"spindle-reference cut 1.7 mm higher", {31.0, -22.0, 98.7, 0.0, 0.0}, false},
        // Holder 1's X and Z axis 80 with the Y axis at 150: the raised probing system over the
        // clamp column, in every state of the clamp, store and probes.
        {"holder 1's X at Y axis 150", {98.88, -41.0, 71.0, 0.0, 0.0}, true},
        {"holder 1's X at Y axis 150, every part open",
         {98.88, -41.0, 71.0, 0.0, 0.0},
         true,
         kProbeOffsetZ,
         true,
         true,
         true},
        {"holder 1's X at Y axis 150, the record's probe offset",
         {98.88, -41.0, 71.0, 0.0, 0.0},
         false,
         kRecordProbeOffsetZ},
        // In the holder itself (Y axis 0.4) the spindle body enters the store's housing (front
        // face y 137.89, body up to 138.85): the tool changer switches the model off there.
        {"in holder 1, store closed", {98.88, 108.6, 46.88, 0.0, 0.0}, true, kRecordProbeOffsetZ},
        {"in holder 1, store open and extended",
         {98.88, 108.6, 46.88, 0.0, 0.0},
         true,
         kRecordProbeOffsetZ,
         false,
         true},
        // A true collision stays one whatever the probes: tilted 20 degrees at radius 30 the
        // cutter's shank runs into the clamp's pad.
        {"cutter tilted 20 degrees at radius 30",
         {43.582, 0.0, 92.026, 20.0, 0.0},
         true,
         kRecordProbeOffsetZ,
         false,
         false,
         false,
         true},
        {"cutter upright at radius 30",
         {30.0, 0.0, 105.0, 0.0, 0.0},
         false,
         kProbeOffsetZ,
         false,
         false,
         false,
         true},
    };
    NCollisionDetection model;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(model.Collides(row.position, WriterConfig(row)), row.collides);
    }
}
