// The tool-path planning's collision questions answered over an offline machine: its coordinate
// system, its tool store's catalogue (the built-in cutter in place 1) and its collision model.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "machine/model/MachineRig.h"
#include "src/machine/model/NToolPathCollisionCheckerConnector.h"
#include "src/materials/NListOfTools.h"
#include "src/pathpoints/NToolPathPoint.h"

TARVO_SUITES_WITHOUT_SIMULATOR(CollisionCheckerConnector);

namespace {

class CollisionCheckerConnector : public testsupport::MachineRig {
protected:
    void SetUp() override {
        MachineRig::SetUp();
        BuildOffline();
    }

    static NToolPathPoint Point(double x, double y, double z, double b = 0.0, double c = 0.0) {
        NToolPathPoint point;
        point.SetX(x);
        point.SetY(y);
        point.SetZ(z);
        point.SetB(b);
        point.SetC(c);
        return point;
    }
    NCS_AxisPosition AxisOf(const NToolPathPoint& point, int32_t place) {
        const NTool* tool = mMachine->GetToolStore()->GetTools()->GetToolAtPosition(place);
        return mMachine->GetCoordinateSystem()->SpindleToAxisPosition(
            NCS_SpindlePosition(point), tool->GetLength(), point.GetXRotation(),
            point.GetZRotation());
    }
};

// A point far out beside the lens, in the air.
const NToolPathPoint kFree = [] {
    NToolPathPoint p;
    p.SetX(60.0);
    p.SetZ(20.0);
    return p;
}();

TEST_F(CollisionCheckerConnector, AFreePointIsNoCollisionAndNeedsNoClearance) {
    NToolPathCollisionCheckerConnector connector(mMachine.get());
    double measure = -1.0;
    EXPECT_FALSE(connector.CheckToolPoint(1, kFree, measure));
    EXPECT_EQ(measure, 0.0);
    double distance = -1.0;
    EXPECT_FALSE(connector.FindAxisClearance(1, kFree, 'A', -1, distance));
    EXPECT_EQ(distance, 0.0);
    NToolPathPoint copy = kFree;
    EXPECT_EQ(connector.CheckPoint(1, &copy, measure), 0);
    EXPECT_EQ(connector.FindClearance(1, &copy, 'A', -1, distance), 0);
    EXPECT_FALSE(mMachine->GetCoordinateSystem()->HasCollision());
}

TEST_F(CollisionCheckerConnector, APointBeyondTheTravelCarriesTheLargestMeasureUnchecked) {
    NToolPathCollisionCheckerConnector connector(mMachine.get());
    // Far enough out that the X axis would pass its maximum of 367.
    const NToolPathPoint beyond = Point(1000.0, 0.0, 20.0);
    ASSERT_GT(AxisOf(beyond, 1).mX, 367.0);
    double measure = 0.0;
    EXPECT_FALSE(connector.CheckToolPoint(1, beyond, measure));
    EXPECT_EQ(measure, NToolPathCollisionCheckerConnector::kOutsideTravel);
    double distance = 0.0;
    EXPECT_FALSE(connector.FindAxisClearance(1, beyond, 'A', -1, distance));
    EXPECT_EQ(distance, NToolPathCollisionCheckerConnector::kOutsideTravel);
    EXPECT_FALSE(mMachine->GetCoordinateSystem()->HasCollision());
}

TEST_F(CollisionCheckerConnector, APointOnTheChuckCollidesWithMeasureOne) {
    NToolPathCollisionCheckerConnector connector(mMachine.get());
    const NToolPathPoint inside = Point(0.0, 0.0, -5.0);
    ASSERT_TRUE(mMachine->GetCoordinateSystem()->IsWithinPositionLimits(AxisOf(inside, 1)));
    double measure = 0.0;
    EXPECT_TRUE(connector.CheckToolPoint(1, inside, measure));
    EXPECT_EQ(measure, NToolPathCollisionCheckerConnector::kCollision);
    EXPECT_TRUE(mMachine->GetCoordinateSystem()->HasCollision());
    NToolPathPoint copy = inside;
    EXPECT_EQ(connector.CheckPoint(1, &copy, measure), 1);
    EXPECT_GT(measure, 0.0);
}

TEST_F(CollisionCheckerConnector, BuildsAToolShapeOnlyForADifferentTool) {
    NToolPathCollisionCheckerConnector connector(mMachine.get());
    double measure = 0.0;
    connector.CheckToolPoint(1, kFree, measure);
    connector.CheckToolPoint(1, kFree, measure);
    EXPECT_EQ(connector.GetShapesBuilt(), 1);
    NListOfTools* tools = mMachine->GetToolStore()->GetTools();
    // A second tool in place 2.
    NTool* other = tools->GetTool(33);
    ASSERT_NE(other, nullptr);
    other->mPosition.SetValue(2);
    connector.CheckToolPoint(2, kFree, measure);
    EXPECT_EQ(connector.GetShapesBuilt(), 2);
    // Forgetting the tool keeps the shape; the same tool then needs a shape of its own again.
    connector.SetCurrentTool(nullptr);
    EXPECT_EQ(connector.GetShapesBuilt(), 2);
    connector.SetCurrentTool(other);
    EXPECT_EQ(connector.GetShapesBuilt(), 3);
}

TEST_F(CollisionCheckerConnector, APlaceWithoutAToolIsAnsweredAsACollision) {
    NToolPathCollisionCheckerConnector connector(mMachine.get());
    ASSERT_EQ(mMachine->GetToolStore()->GetTools()->GetToolAtPosition(6), nullptr);
    double measure = 0.0;
    EXPECT_TRUE(connector.CheckToolPoint(6, kFree, measure));
    EXPECT_EQ(measure, NToolPathCollisionCheckerConnector::kCollision);
    double distance = 0.0;
    EXPECT_TRUE(connector.FindAxisClearance(6, kFree, 'A', -1, distance));
    EXPECT_EQ(distance, NToolPathCollisionCheckerConnector::kCollision);
    EXPECT_EQ(connector.GetShapesBuilt(), 0);
    EXPECT_TRUE(Logged("No tool at tool-store place 6"));
}

TEST_F(CollisionCheckerConnector, ChecksFromSeveralPlanningThreadsAtOnce) {
    NToolPathCollisionCheckerConnector connector(mMachine.get());
    NTool* other = mMachine->GetToolStore()->GetTools()->GetTool(33);
    other->mPosition.SetValue(2);
    std::vector<std::thread> workers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                double measure = -1.0;
                if (connector.CheckToolPoint(1 + (t + i) % 2, kFree, measure) || measure != 0.0) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& w : workers) {
        w.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
