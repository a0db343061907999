#pragma once
// Restore All of the diagnostics screen: the factory process values of every material, for every
// tool id up to the highest and every page of the material settings (page 0 the material's
// general values, then the pages of the cycles), from "MaterialDefaults.xml", which is read once
// per run. The setup system writes the changed files as it saves. GUI thread; it runs for minutes
// on a full catalogue.

#include <cstdint>

class NSetup;

// Answers the number of restores made (materials x tools x pages); 0 without a tool catalogue.
int64_t RestoreAllProcessDefaults(NSetup& settings, int32_t pages);
