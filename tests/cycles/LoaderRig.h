#pragma once
// A started, homed machine with the tray loader (kind 0 or 1, or the cell kind 2) on plcsim, the
// bar-code scanner on a socat pty, trays with numbered lenses placed through plcsim's control
// port, and what plcsim says of the lenses' places. Edging cycles of the tray automation run over
// an instant plan of one phase without machine work.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cycles/CycleRig.h"
#include "cycles/InstantPlan.h"
#include "src/cycles/edging/NEdgingCycle.h"
#include "src/cycles/loaders/NAutomationCycle.h"
#include "src/materials/NCycleParams.h"
#include "support/PtyPair.h"
#include "support/TempDir.h"

namespace testsupport {

class LoaderRig : public CycleRig {
protected:
    // The loader of this kind on a started machine; the scanner's pty when asked.
    void StartLoader(int kind, bool scanner = false) {
        std::string device = "/dev/null-scanner";
        if (scanner) {
            mScanner = std::make_unique<PtyPair>(mPtyDir.Path());
            if (!mScanner->IsReady()) {
                GTEST_SKIP() << "socat not available";
            }
            device = mScanner->DevicePath();
        }
        WriteHardware({{"automationInstalled", "true"}, {"loaderType", std::to_string(kind)}},
                      {{"barcodeDevice", device}});
        StartMachine();
        ASSERT_NE(mMachine->GetAutomationSystem(), nullptr);
    }

    // A tray held at the stopper of the zone (0 the inlet, 1 to 3), with lenses a and b
    // (0: none).
    void PlaceTray(int zone, int a, int b) {
        ASSERT_EQ(Control("<Tray at=\"" + std::to_string(zone) + "\" present=\"1\" a=\"" +
                          std::to_string(a) + "\" b=\"" + std::to_string(b) + "\"/>"),
                  "<Ok/>");
    }

    // plcsim's places of the lenses: "cup1=n cup2=n chuck=n z0=a/b ... off=a/b,... dropped=".
    std::string Lenses() {
        const std::string reply = Control("<Get var=\"lenses\"/>");
        const size_t from = reply.find('"');
        const size_t to = reply.rfind('"');
        return from == std::string::npos || to <= from ? reply
                                                       : reply.substr(from + 1, to - from - 1);
    }

    void Scan(const std::string& barcode) { ASSERT_TRUE(mScanner->Write(barcode + "\r\n")); }

    // The messages of a log source in the category, in order.
    std::vector<std::string> Messages(int category, const std::string& source) const {
        std::vector<std::string> out;
        std::istringstream lines(mLog.Read(category));
        std::string line;
        const std::string key = "] " + source + ": ";
        while (std::getline(lines, line)) {
            const size_t at = line.find(key);
            if (at != std::string::npos) {
                std::string text = line.substr(at + key.size());
                while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
                    text.pop_back();
                }
                out.push_back(text);
            }
        }
        return out;
    }
    std::string AutomationLog() const { return mLog.Read(NLogCategory::Automation); }
    bool AutomationLogged(const std::string& text) const {
        return AutomationLog().find(text) != std::string::npos;
    }

    TempDir mPtyDir;
    std::unique_ptr<PtyPair> mScanner;
};

}  // namespace testsupport
