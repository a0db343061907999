// The roughing chain end to end on an analytic lens, against a golden file: a round blank of
// 27 mm radius cut down to a rounded rectangle on a lens with a 4 D front curve.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "src/toolpath/NPhaseToolPath.h"
#include "src/utils/core/NFormat.h"
#include "support/RoughingChain.h"
#include "support/TempDir.h"
#include "support/ToolPathShapes.h"

namespace {

const std::string kGolden = std::string(TARVO_FIXTURES_DIR) + "/toolpath/roughing_chain.csv";

// Every eighth point and the last, with fixed precision, and the totals.
std::string Describe(const std::vector<NToolPathPoint>& points) {
    const NPhaseToolPath path(points, 1, 0.0, false, false, true, false, "Roughing", 3, 0.0, 1, 0);
    std::string text =
        NUtils::FormatC("points,%zu,total time,%.4f\n", points.size(), path.GetTotalTime());
    text += "index,X,Z,B,C,base X,segment time,X velocity,Z velocity,C velocity,X rotation,feed\n";
    for (size_t i = 0; i < points.size(); ++i) {
        if (i % 8 != 0 && i + 1 != points.size()) {
            continue;
        }
        const NToolPathPoint& p = points[i];
        text += NUtils::FormatC("%zu,%.4f,%.4f,%.4f,%.4f,%.4f,%.6f,%.4f,%.4f,%.4f,%.4f,%.4f\n", i,
                                p.GetX(), p.GetZ(), p.GetB(), p.GetC(), p.GetBaseX(),
                                p.GetSegmentTime(), p.GetXVelocity(), p.GetZVelocity(),
                                p.GetCVelocity(), p.GetXRotation(), p.GetFeedRate());
    }
    return text;
}

TEST(NRoughingChain, CutsARoundBlankToARoundedRectangleAsRecorded) {
    const auto eye = testsupport::MakeEye(4.0);
    NSpiralParameters::NValues v = testsupport::RoughingValues(eye.get());
    v.feed = 4.0;
    const NSpiralParameters params(v);
    testsupport::RoughingChain chain;
    testsupport::BuildRoughingChain(chain, params, testsupport::Circle(27.0, 400),
                                    testsupport::RoundedRectangle(25.0, 17.0, 6.0, 400));
    chain.system->SetDebugDump(NDebugDump(false, "temp"));
    const NPhaseCalculationSystem::NResult result = chain.system->Run();
    ASSERT_TRUE(result.IsComplete()) << result.text;

    EXPECT_EQ(chain.spiral->GetGeometry().GetPassCount(), 3) << "10 mm of stock at 4 mm a turn";
    ASSERT_GT(chain.points.size(), 1000u);
    const NLens& lens = *eye->GetFinishedLens();
    const NToolPathPoint& first = chain.points.front();
    EXPECT_NEAR(first.GetX(), 27.0 + 10.0 + 3.0, 1e-6)
        << "the run-on starts the start distance outside the blank's tool-centre path";
    EXPECT_NEAR(first.GetZ(), lens.GetFrontSurfaceZ(30.0, 0.0) - 1.5, 0.05)
        << "on the front surface under the cutting point, less the tool offset";

    const std::string described = Describe(chain.points);
    if (std::getenv("TARVO_UPDATE_GOLDEN") != nullptr) {
        testsupport::WriteFile(kGolden, described);
    }
    EXPECT_EQ(described, testsupport::ReadFile(kGolden))
        << "the roughing path differs from " << kGolden;
}

}  // namespace
