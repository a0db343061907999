#pragma once
// The command line's switches, program-wide: set once by the splash screen's parse, read by the
// screens and the start-up. GUI thread.

#include <string>
#include <vector>

struct TSwitches {
    bool Translate = false;
    bool CanMinimize = false;
    bool EnableReset = false;
    bool Restored = false;
    // Accepted; no effect.
    bool Demo = false;
    bool BrightVale = false;
    bool VelicamDebug = false;
    bool PyxoTest = false;
    bool NoReportBarcode = false;

    // Compares each argument (after the program name) whole and without case with each switch;
    // others are ignored.
    static TSwitches Parse(const std::vector<std::string>& arguments);
    static TSwitches& Program();
};
