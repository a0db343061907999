/*
 * Drives a list parameter of three items through adding, stepping, selecting, enabling and
 * clearing, and compares both the selection and the hint codes that reach an attached observer.
 * The recorder collects codes in the order they arrive, and TakeCodes hands them over and starts a
 * new record. A test therefore calls TakeCodes once to drop the codes of its set-up and again
 * after each step it wants to judge.
 */
#include "src/utils/setup/NListParam.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/utils/core/NUnset.h"

namespace {

struct Recorder : NObserver {
    void Update(NObservable*, NHint hint) override { codes.push_back(hint); }
    std::vector<NHint> codes;
};

// Items 10 (enabled), 20 (disabled), 30 (enabled), selection on 10.
class NListParamTest : public ::testing::Test {
protected:
    void SetUp() override {
        mList.Attach(&mRecorder);
        mList.AddItem(mItem10 = new NListItem(1, "", 10, true, 0));
        mList.AddItem(mItem20 = new NListItem(2, "", 20, false, 0));
        mList.AddItem(mItem30 = new NListItem(3, "", 30, true, 0));
    }
    // The recorder is declared after the list and so is destroyed before it; detaching here keeps
    // the list from holding a pointer to a dead observer.
    void TearDown() override { mList.Detach(&mRecorder); }
    // The swap leaves the recorder empty, so each call returns just the codes that came in since
    // the call before.
    std::vector<NHint> TakeCodes() {
        std::vector<NHint> codes;
        codes.swap(mRecorder.codes);
        return codes;
    }

    NListParam mList;
    Recorder mRecorder;
    NListItem* mItem10 = nullptr;
    NListItem* mItem20 = nullptr;
    NListItem* mItem30 = nullptr;
};

}  // namespace

TEST(NListParam, NewListIsEmptyAndNotValid) {
    NListParam list;
    EXPECT_EQ(list.GetSelectedId(), 0);
    EXPECT_FALSE(list.IsValid());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.ToText(), "0");
    // Without items there is nothing to step to or find; both calls must leave position 0 alone.
    list.SelectNext(true);
    list.SelectById(3);
    EXPECT_EQ(list.GetSelectedPosition(), 0);
}

TEST_F(NListParamTest, AddingReportsFirstThenFurtherItems) {
    // The codes come from SetUp: 4 for the item that ends the empty state and selects itself, then
    // 7 for each of the two others.
    EXPECT_EQ(TakeCodes(), (std::vector<NHint>{4, 7, 7}));
    EXPECT_EQ(mList.GetSelectedId(), 10);
    EXPECT_TRUE(mList.IsValid());
    EXPECT_FALSE(mList.IsEmpty());
    EXPECT_FALSE(mList.IsChanged());
}

TEST_F(NListParamTest, StepsWrapAroundAndSkipDisabledItems) {
    TakeCodes();
    struct Step {
        int direction;
        bool skip;
        int32_t id;
        int32_t position;
        bool valid;
    };
    // Each row starts where the one before it ended. From 10, stepping forward with skipping
    // passes the disabled 20 and lands on 30 at position 2; the next step wraps to position 0.
    // Without skipping, 20 is reached and the list is not valid while it stays there.
    const Step steps[] = {
        {+1, true, 30, 2, true},   {+1, true, 10, 0, true}, {+1, false, 20, 1, false},
        {+1, false, 30, 2, true},  {-1, true, 10, 0, true}, {-1, false, 30, 2, true},
        {-1, false, 20, 1, false}, {-1, true, 10, 0, true},
    };
    for (const Step& s : steps) {
        if (s.direction > 0) {
            mList.SelectNext(s.skip);
        } else {
            mList.SelectPrevious(s.skip);
        }
        EXPECT_EQ(mList.GetSelectedId(), s.id);
        EXPECT_EQ(mList.GetSelectedPosition(), s.position);
        EXPECT_EQ(mList.IsValid(), s.valid);
        // A step sends a single code 5, also when it passes over a disabled item on its way.
        EXPECT_EQ(TakeCodes(), std::vector<NHint>{5});
    }
    EXPECT_EQ(mList.ToText(), "10");
    EXPECT_FALSE(mList.IsChanged());
}

TEST_F(NListParamTest, SkippingBackToTheStartReportsNothing) {
    // With 30 disabled too, 10 is the one enabled item left, so the search comes round to where it
    // began and the selection does not move.
    mItem30->SetEnabled(false);
    TakeCodes();
    mList.SelectNext(true);
    EXPECT_EQ(mList.GetSelectedId(), 10);
    EXPECT_TRUE(TakeCodes().empty());

    NListParam single;
    single.AddItem(new NListItem(0, "", 1, true, 0));
    single.SelectNext(false);
    EXPECT_EQ(single.GetSelectedPosition(), 0);
}

TEST_F(NListParamTest, SelectsByIdentifierOrNotAtAll) {
    TakeCodes();
    mList.SelectById(99);
    EXPECT_EQ(mList.GetSelectedId(), 10);
    EXPECT_TRUE(TakeCodes().empty());
    mList.SelectById(10);
    EXPECT_TRUE(TakeCodes().empty());

    mList.SelectById(20);
    EXPECT_EQ(mList.GetSelectedId(), 20);
    EXPECT_EQ(mList.GetSelectedPosition(), 1);
    EXPECT_FALSE(mList.IsValid());
    EXPECT_EQ(TakeCodes(), std::vector<NHint>{5});

    // The text is read as an identifier, not a position, and the blank in front is ignored. The
    // third argument is what GetHint returns afterwards.
    mList.SetFromText(" 30", false, 77, true);
    EXPECT_EQ(mList.GetSelectedId(), 30);
    EXPECT_EQ(mList.GetHint(), 77);
    EXPECT_EQ(TakeCodes(), std::vector<NHint>{5});
    EXPECT_FALSE(mList.IsChanged());

    mList.SelectById(10);  // wraps past the end
    EXPECT_EQ(mList.GetSelectedPosition(), 0);
}

TEST_F(NListParamTest, FollowsTheEnabledStateOfTheSelectedItemOnly) {
    TakeCodes();
    mItem30->SetEnabled(false);
    EXPECT_TRUE(TakeCodes().empty());
    mItem10->SetEnabled(false);
    EXPECT_FALSE(mList.IsValid());
    EXPECT_EQ(TakeCodes(), std::vector<NHint>{2});
    mItem10->SetEnabled(false);  // no change, no report
    EXPECT_TRUE(TakeCodes().empty());

    // Other reports of the selected item are passed on by their own codes.
    mItem10->SetChanged(true, 0);
    mItem10->Notify(0);
    mItem10->SetChanged(true, 0);
    // The list translates item codes: 0 leaves it as 0, but 2 leaves it as 1.
    mItem10->Notify(2);
    EXPECT_EQ(TakeCodes(), (std::vector<NHint>{0, 1}));
    // Code 9 goes out without raising the flag: heard only when the flag was already up.
    mItem10->SetChanged(true, 0);
    mItem10->Notify(6);
    EXPECT_TRUE(TakeCodes().empty());
    // The qualified name picks the base class version of SetChanged, which raises the list's own
    // flag; item code 6 then gets out as 9.
    mList.NObservable::SetChanged(true, 0);
    mItem10->SetChanged(true, 0);
    mItem10->Notify(6);
    EXPECT_EQ(TakeCodes(), std::vector<NHint>{9});
}

TEST_F(NListParamTest, DisablesOnlyItemsMarkedNotSet) {
    mList.AddItem(new NListItem(0, "", NUtils::kUnsetInt, true, 0));
    // A large negative identifier is not enough to count as not set; this item, at position 4,
    // must stay enabled.
    mList.AddItem(new NListItem(0, "", static_cast<int32_t>(0xA5A5A5A5u), true, 0));
    mList.DisableUnsetItems();
    EXPECT_FALSE(mList.GetItem(3)->IsEnabled());
    EXPECT_TRUE(mList.GetItem(4)->IsEnabled());
    EXPECT_TRUE(mItem10->IsEnabled());
}

TEST_F(NListParamTest, ClearingReturnsToTheBuiltState) {
    // Moves the selection to position 1, so that the position 0 expected below can only come from
    // Clear.
    mList.SelectNext(false);
    TakeCodes();
    mList.Clear();
    EXPECT_EQ(TakeCodes(), std::vector<NHint>{3});
    EXPECT_TRUE(mList.IsEmpty());
    EXPECT_FALSE(mList.IsValid());
    EXPECT_EQ(mList.GetSelectedId(), 0);
    EXPECT_EQ(mList.GetSelectedPosition(), 0);
    EXPECT_EQ(mList.GetItemCount(), 0);
    // After Clear the next item counts as a first one again: code 4 instead of 7, and it becomes
    // the selection.
    mList.AddItem(new NListItem(0, "", 5, true, 0));
    EXPECT_EQ(TakeCodes(), std::vector<NHint>{4});
    EXPECT_EQ(mList.GetSelectedId(), 5);
}
