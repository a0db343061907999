/*
 * Checks how PLC error numbers become program codes, and how the list collecting those codes is
 * read and cleared while errors keep arriving. Get hands out the codes and the command error text
 * together with a mark. ClearShown takes the count, the text and the mark back and removes only
 * what that Get had shown, even if the list changed in between.
 */
#include "src/utils/core/NPlcErrorList.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(NPlcErrorList, MapsEveryPlcNumberWithACodeOfItsOwn) {
    // The rows at 101, 110, 165 and 187 are the number plus 40044 (110 gives 40154), those at 201
    // and 209 the number plus 40042 (209 gives 40251).
    const std::pair<int64_t, int32_t> rows[] = {
        {101, 40145},   {187, 40231},    {201, 40243},   {209, 40251},   {1000, 40232},
        {1005, 40237},  {1100, 40238},   {20000, 40239}, {20001, 40240}, {20002, 40241},
        {99999, 40242}, {410010, 40252}, {110, 40154},   {165, 40209}};
    for (const auto& [number, code] : rows) {
        EXPECT_EQ(NPlcErrorList::PlcErrorToCode(number), code) << number;
    }
}

TEST(NPlcErrorList, MapsEveryOtherNumberToTheUnknownPlcError) {
    // Many of these sit right beside a mapped number, such as 100 and 188 around 101 to 187, to
    // catch a bound that is off by one.
    for (const int64_t number : {0, -1, 100, 188, 200, 210, 999, 1006, 1099, 1101, 19999, 20003,
                                 99998, 100000, 410009, 410011, 550, 551, 552}) {
        EXPECT_EQ(NPlcErrorList::PlcErrorToCode(number), 40144) << number;
    }
}

TEST(NPlcErrorList, KeepsArrivalOrderAndRepeatsAndSkipsTheUnknownCode) {
    NPlcErrorList list({40133});
    EXPECT_EQ(list.AppendPlcError(110), 40154);
    list.AppendPlcError(110);
    // The caller still gets 40144 for a number without a code, but the list does not store it:
    // after four appends it holds the initial code and three more.
    EXPECT_EQ(list.AppendPlcError(188), 40144);
    list.AppendPlcError(201);
    EXPECT_EQ(list.GetPlcErrors(), (std::vector<int32_t>{40133, 40154, 40154, 40243}));
    list.ClearPlcErrors();
    EXPECT_EQ(list.Size(), 0u);
}

TEST(NPlcErrorList, ClearShownKeepsWhatArrivedMeanwhile) {
    NPlcErrorList list({40133});
    list.SetCommandErrorText("aborted");
    std::vector<int32_t> shown;
    std::string text;
    const uint64_t mark = list.Get(shown, text);
    // Arrives after Get, so it is not among the one code shown; clearing removes 40133 and leaves
    // 40156.
    list.AppendPlcError(112);
    list.ClearShown(shown.size(), text, mark);
    EXPECT_EQ(list.GetPlcErrors(), (std::vector<int32_t>{40156}));
    EXPECT_EQ(list.GetCommandErrorText(), "");
}

// An acknowledgement that empties the list while a box is open must not make the box's clearing
// take errors that arrived after it and were never shown.
TEST(NPlcErrorList, ClearShownKeepsWhatArrivedAfterTheListWasEmptiedMeanwhile) {
    NPlcErrorList list({40133, 40154});
    std::vector<int32_t> shown;
    std::string text;
    const uint64_t mark = list.Get(shown, text);
    list.ClearPlcErrors();
    // The two shown codes are gone and one unseen code is in the list. Going by the count of 2
    // alone, ClearShown would take it; the mark tells it that nothing shown is left.
    list.AppendPlcError(201);
    list.ClearShown(shown.size(), text, mark);
    EXPECT_EQ(list.GetPlcErrors(), (std::vector<int32_t>{40243}));

    // Partly emptied by an earlier box's clearing: only the rest of what was shown goes.
    NPlcErrorList second({40133, 40154, 40155});
    std::vector<int32_t> first;
    const uint64_t firstMark = second.Get(first, text);
    const uint64_t secondMark = second.Get(shown, text);
    // Removes 40133 only. The second clearing was shown three codes, of which two remain, so it
    // must remove 40154 and 40155 and stop before 40243.
    second.ClearShown(1, text, firstMark);
    second.AppendPlcError(201);
    second.ClearShown(shown.size(), text, secondMark);
    EXPECT_EQ(second.GetPlcErrors(), (std::vector<int32_t>{40243}));
}

TEST(NPlcErrorListConcurrency, AppendsFromSeveralThreadsWhileAnotherTakes) {
    NPlcErrorList list;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&list] {
            for (int i = 0; i < 500; ++i) {
                list.AppendPlcError(101);
            }
        });
    }
    size_t taken = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<int32_t> codes;
        std::string text;
        const uint64_t mark = list.Get(codes, text);
        // Writers may append between Get and this call; those codes were not counted in taken and
        // must stay in the list.
        list.ClearShown(codes.size(), text, mark);
        taken += codes.size();
    }
    for (auto& w : writers) {
        w.join();
    }
    // Each of the 4 x 500 codes is either taken once or still in the list, so none is lost or
    // counted twice.
    EXPECT_EQ(taken + list.Size(), 2000u);
}
