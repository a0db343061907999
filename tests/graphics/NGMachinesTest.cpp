/*
 * Checks that a new machine list starts with its two models and their default tools, how
 * GetCurrent treats an index outside the list, and how a toolbox handles lookups, duplicate ids
 * and copying from another box.
 */
#include "src/graphics/NGMachines.h"

#include <gtest/gtest.h>

namespace {

TEST(NGMachines, TwoModelsWithDefaultToolboxes) {
    NGMachines machines;
    ASSERT_EQ(machines.mMachines.size(), 2u);
    EXPECT_EQ(machines.mMachines[0].mName, "Tarvo");
    EXPECT_EQ(machines.mMachines[1].mName, "K9");
    ASSERT_NE(machines.GetCurrent(), nullptr);
    EXPECT_EQ(machines.GetCurrent()->mName, "Tarvo");
    EXPECT_EQ(machines.mMachines[1].mToolBox.GetTools().size(), 8u);
    machines.Reset();
    EXPECT_EQ(machines.mMachines.size(), 2u) << "a second reset does not add models";
}

TEST(NGMachines, IndexOutsideFallsBackToTheLast) {
    // Both 2, the first index past the end, and -1 end at the last entry, not the first;
    // GetCurrent also writes the corrected index 1 back to mCurrent.
    for (const int32_t index : {5, -1, 2}) {
        NGMachines machines;
        machines.mCurrent = index;
        ASSERT_NE(machines.GetCurrent(), nullptr);
        EXPECT_EQ(machines.GetCurrent()->mName, "K9");
        EXPECT_EQ(machines.mCurrent, 1);
    }
    NGMachines empty;
    empty.Clear();
    empty.mCurrent = 3;
    EXPECT_EQ(empty.GetCurrent(), nullptr);
    EXPECT_EQ(empty.mCurrent, 3) << "an empty list leaves the index alone";
}

TEST(NGToolBox, LookupsById) {
    NGToolBox box;
    ASSERT_NE(box.FindById(0), nullptr);
    EXPECT_EQ(box.FindById(0)->mName, "None");
    ASSERT_NE(box.FindById(7), nullptr);
    EXPECT_EQ(box.FindById(7)->mName, "1/4\" (2 Flute)");
    EXPECT_EQ(box.FindById(7)->mDiameter, 12.44);
    // Id and code are separate numbers: the tool with id 5 has code 4.
    EXPECT_EQ(box.FindById(5)->mCode, 4);
    EXPECT_EQ(box.FindById(8), nullptr);
    box.Add(NGTool("Second cutter", 1, 30.0, 1));
    EXPECT_EQ(box.FindById(1)->mName, "Cutter") << "the first tool with the id";

    NGToolBox empty;
    empty.Clear();
    // Assign replaces the contents instead of appending, so an empty source leaves no tools, and
    // FillDefaults then starts from nothing.
    box.Assign(empty);
    EXPECT_TRUE(box.GetTools().empty());
    box.FillDefaults();
    EXPECT_EQ(box.GetTools().size(), 8u);
}

}  // namespace
