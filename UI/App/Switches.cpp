/*
 * Turns command-line arguments into flags. Parse() looks each one up in a table that ties a text
 * to a member and returns a new set; Program() gives one shared set, which Parse() does not fill
 * itself.
 */
#include "UI/App/Switches.h"

#include <strings.h>

TSwitches TSwitches::Parse(const std::vector<std::string>& arguments) {
    TSwitches switches;
    const struct {
        const char* text;
        bool TSwitches::*flag;
    } table[] = {{"/translate", &TSwitches::Translate},
                 {"/canminimize", &TSwitches::CanMinimize},
                 {"/enablereset", &TSwitches::EnableReset},
                 {"/restored", &TSwitches::Restored},
                 {"/demo", &TSwitches::Demo},
                 {"/brightvale", &TSwitches::BrightVale},
                 {"/velicamdebug", &TSwitches::VelicamDebug},
                 {"/pyxotest", &TSwitches::PyxoTest},
                 {"/noreportbarcode", &TSwitches::NoReportBarcode}};
    // Starts at 1, as argument 0 is by convention the program's name. Case is ignored, so /DEMO
    // sets Demo; unknown arguments are passed over.
    for (size_t i = 1; i < arguments.size(); ++i) {
        for (const auto& entry : table) {
            if (::strcasecmp(arguments[i].c_str(), entry.text) == 0) {
                switches.*entry.flag = true;
                break;
            }
        }
    }
    return switches;
}

TSwitches& TSwitches::Program() {
    static TSwitches switches;
    return switches;
}
