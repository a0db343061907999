// The roughing chain end to end on an analytic lens, against a golden file: a round blank of
// 27 mm radius cut down to a rounded rectangle on a lens with a 4 D front curve.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/GoldenPaths.h"
#include "support/RoughingChain.h"
#include "support/TempDir.h"
#include "support/ToolPathShapes.h"

namespace {

// The fixtures folder is a macro that must expand to a string literal, defined outside the code.
const std::string kGolden = std::string(TARVO_FIXTURES_DIR) + "/toolpath/roughing_chain.csv";

TEST(NRoughingChain, CutsARoundBlankToARoundedRectangleAsRecorded) {
    const auto eye = testsupport::MakeEye(4.0);
    NSpiralParameters::NValues v = testsupport::RoughingValues(eye.get());
    // Set before the parameters are built from these values.
    v.feed = 4.0;
    const NSpiralParameters params(v);
    testsupport::RoughingChain chain;
    testsupport::BuildRoughingChain(chain, params, testsupport::Circle(27.0, 400),
                                    testsupport::RoundedRectangle(25.0, 17.0, 6.0, 400));
    // Keeps the run from leaving debug files in the working folder.
    chain.system->SetDebugDump(NDebugDump(false, "temp"));
    const NPhaseCalculationSystem::NResult result = chain.system->Run();
    ASSERT_TRUE(result.IsComplete()) << result.text;

    // 10 / 4 = 2.5 turns, which makes 3 passes.
    EXPECT_EQ(chain.spiral->GetGeometry().GetPassCount(), 3) << "10 mm of stock at 4 mm a turn";
    ASSERT_GT(chain.points.size(), 1000u);
    // Belongs to the eye, which therefore has to live to the end of the test.
    const NLens& lens = *eye->GetFinishedLens();
    const NToolPathPoint& first = chain.points.front();
    // The tool centre starts at 40 mm. The cutting point lies 10 mm further in, at 30 mm, which is
    // 3 mm outside the blank and the radius used for the height below.
    EXPECT_NEAR(first.GetX(), 27.0 + 10.0 + 3.0, 1e-6)
        << "the run-on starts the start distance outside the blank's tool-centre path";
    EXPECT_NEAR(first.GetZ(), lens.GetFrontSurfaceZ(30.0, 0.0) - 1.5, 0.05)
        << "on the front surface under the cutting point, less the tool offset";

    const std::string described = testsupport::DescribePath(chain.points, 8);
    // An incomplete run has already left the test through an ASSERT and cannot overwrite the
    // recording; a failed EXPECT above does not prevent it.
    if (std::getenv("TARVO_UPDATE_GOLDEN") != nullptr) {
        testsupport::WriteFile(kGolden, described);
    }
    EXPECT_EQ(described, testsupport::ReadFile(kGolden))
        << "the roughing path differs from " << kGolden;
}

}  // namespace
