/*
 * Exercises the parameter kinds through their common base and their own methods: values and
 * limits, text and binary forms, flags, change counts, observers and log lines, then one parameter
 * shared by threads, and last the paths of parameter groups. Most checks pair a call with what an
 * attached ParamRecorder heard and with what Lines reads back from the log of the running test.
 * BytesOf shows the stored state, which can differ from what the getters return, because a value
 * outside its limits is kept but reads as the lower limit.
 */
#include "src/utils/setup/NParam.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "src/utils/core/NClock.h"
#include "src/utils/core/NException.h"
#include "src/utils/setup/NListParam.h"
#include "src/utils/setup/NParamGroup.h"
#include "support/HexOf.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using testsupport::HexOf;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Each Update adds one entry to both vectors, so the same index in sources and codes belongs to
// the same notification.
struct ParamRecorder : NObserver {
    void Update(NObservable* source, NHint hint) override {
        sources.push_back(source);
        codes.push_back(hint);
    }
    std::vector<NObservable*> sources;
    std::vector<NHint> codes;
};

// Writes into a new stream and peeks at all it holds, so the result is the binary form of this one
// parameter and nothing else.
std::string BytesOf(const NParam& p) {
    NUtils::NIoStream s;
    p.Write(s);
    return s.Peek();
}

// Every test logs into a folder of its own.
class NParamTest : public ::testing::Test {
protected:
    // The flush has to come before the read, so that lines the log still holds are in the file.
    // The result has every line of the test so far, which is why tests that search it tell their
    // parameters apart by name.
    std::string Lines() {
        NLog::Instance().FlushAll();
        return ReadFile(NLog::GetCategoryPath(NLogCategory::Params));
    }
    testsupport::LogFolder mLogs;
};

}  // namespace

TEST_F(NParamTest, StartsInTheStateOfItsKind) {
    NIntParam fresh;
    EXPECT_TRUE(fresh.IsEmpty());
    EXPECT_FALSE(fresh.IsValid());
    // A parameter without a value holds the lowest 32-bit integer, and ToText writes that number
    // out instead of an empty text.
    EXPECT_EQ(fresh.GetValue(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(fresh.ToText(), "-2147483648");
    EXPECT_EQ(fresh.GetName(), "(none)");
    EXPECT_EQ(fresh.GetType(), NParamType::Int);

    NIntParam given(7);
    EXPECT_FALSE(given.IsEmpty());
    EXPECT_TRUE(given.IsValid());
    EXPECT_EQ(given.GetValue(), 7);

    NDoubleParam real;
    EXPECT_TRUE(real.IsEmpty());
    EXPECT_FALSE(real.IsValid());
    // A real parameter starts with the range of a 32-bit integer as well, from -2147483648 to
    // 2147483647.
    EXPECT_EQ(real.GetValue(), -2147483648.0);
    EXPECT_EQ(real.GetMax(), 2147483647.0);

    NBoolParam flag(true);
    EXPECT_FALSE(flag.IsEmpty());
    EXPECT_TRUE(flag.IsValid());
    // A value given at construction is the starting state and does not count as a change.
    EXPECT_FALSE(flag.IsChanged());

    NStringParam text;
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(text.IsValid());  // no text
    EXPECT_EQ(text.GetType(), NParamType::String);
}

TEST_F(NParamTest, IntegerOutsideLimitsIsStoredNotValidLoggedAndNotified) {
    for (bool logChanges : {true, false}) {
        NIntParam p;
        // The two rounds share one log file; different names keep the line written for x from
        // being found in the round for y.
        const std::string name = logChanges ? "x" : "y";
        p.Init(5, 0, 10, name, logChanges);
        ParamRecorder r;
        p.Attach(&r);
        // Takes down the flag that Init may have raised, so that IsChanged below speaks for
        // SetValue alone.
        p.SetChanged(false);
        p.SetValue(20, false, 0, true);
        EXPECT_FALSE(p.IsValid());
        // Outside the limits GetValue falls back to the lower limit and not to the nearest one: 20
        // in a range of 0 to 10 reads as 0, not 10.
        EXPECT_EQ(p.GetValue(), 0);
        EXPECT_EQ(p.ToText(), "20");  // the stored value, so a save loses nothing
        EXPECT_TRUE(p.IsChanged());
        EXPECT_EQ(r.codes, std::vector<NHint>{0});
        EXPECT_EQ(r.sources, std::vector<NObservable*>{&p});
        const bool logged =
            Lines().find("NIntParam: " + name + " changing to 20 from 5\n") != std::string::npos;
        EXPECT_EQ(logged, logChanges);
        p.Detach(&r);
    }
}

TEST_F(NParamTest, RealChangesBelowAMillionthAreStoredButNotReported) {
    NDoubleParam p;
    p.Init(1.0, 0.0, 10.0, "d");
    ParamRecorder r;
    p.Attach(&r);
    p.SetChanged(false);
    // The step from 1.0 is 0.0000005, less than a millionth: the value and the changed flag follow
    // it, the observers do not.
    p.SetValue(1.0000005);
    EXPECT_TRUE(p.IsChanged());
    EXPECT_EQ(p.GetValue(), 1.0000005);
    EXPECT_TRUE(r.codes.empty());
    p.SetValue(1.5);
    EXPECT_EQ(r.codes.size(), 1u);
    // The old value was 1.0000005; the log shows three decimals, hence 1.000.
    EXPECT_NE(Lines().find("NDoubleParam: d changing to 1.500 from 1.000\n"), std::string::npos);

    // NaN lies within no range, so it makes the parameter not valid and reads as the lower limit,
    // like a number that is too large.
    p.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(p.GetValue(), 0.0);
}

TEST_F(NParamTest, BooleanChangesAreLoggedAsOneAndZero) {
    NBoolParam p(false);
    p.SetName("On");
    ParamRecorder r;
    p.Attach(&r);
    // Assignment takes the same path as SetValue: it accounts for the one report counted below and
    // for the log line.
    p = true;
    EXPECT_TRUE(p == true);
    p.SetValue(true);  // same value: changed, but no report
    EXPECT_EQ(r.codes.size(), 1u);
    EXPECT_NE(Lines().find("NBoolParam: On changing to 1 from 0\n"), std::string::npos);
}

TEST_F(NParamTest, ReadsTextTheWayEachKindDefines) {
    struct BoolCase {
        const char* text;
        bool value;
    };
    // Words must match exactly and in lower case; a capital letter or a blank in front makes the
    // text read as false.
    const BoolCase bools[] = {{"1", true},    {"true", true}, {"yes", true},
                              {"oui", true},  {"ja", true},   {"TRUE", false},
                              {"Yes", false}, {"", false},    {" true", false}};
    for (const BoolCase& c : bools) {
        // Starts from the opposite value, so a text that was ignored would show up as a failure.
        NBoolParam p(!c.value);
        p.SetFromText(c.text);
        EXPECT_EQ(p.GetValue(), c.value) << c.text;
    }

    struct IntCase {
        const char* text;
        int32_t value;
    };
    // Reading passes leading blanks and a sign, then stops at the first character that is no
    // digit: "3.9" gives 3 and "abc" gives 0. A number too large for 32 bits is held at 2147483647
    // and does not wrap.
    const IntCase ints[] = {
        {"  -12abc", -12}, {"+7", 7}, {"abc", 0}, {"99999999999", 2147483647}, {"3.9", 3}};
    for (const IntCase& c : ints) {
        NIntParam p;
        p.SetFromText(c.text);
        EXPECT_EQ(p.GetValue(), c.value) << c.text;
    }

    struct RealCase {
        const char* text;
        double value;
    };
    // Text behind the number is dropped, as in "-2.25mm". In "--1" the second sign ends the
    // reading before any digit, which leaves 0.
    const RealCase reals[] = {{" 0.5", 0.5}, {"-2.25mm", -2.25}, {"1e3", 1000.0},
                              {"x", 0.0},    {"+.5", 0.5},       {"--1", 0.0}};
    for (const RealCase& c : reals) {
        NDoubleParam p;
        p.SetFromText(c.text);
        EXPECT_EQ(p.GetValue(), c.value) << c.text;
    }
    // Forms that the C library reads too: a tiny number written out in full is 0 (not an
    // overflow), a hexadecimal one is read as such.
    const std::pair<std::string, double> longReals[] = {{"0." + std::string(400, '0') + "1", 0.0},
                                                        {"-0x10", -16.0}};
    for (const auto& [text, value] : longReals) {
        NDoubleParam p;
        p.SetFromText(text);
        EXPECT_EQ(p.GetValue(), value) << text;
    }
    NDoubleParam huge;
    // A 1 with 400 zeros is beyond the largest double, about 1.8e308, and so reads as infinity.
    huge.SetFromText("1" + std::string(400, '0'));
    EXPECT_FALSE(huge.IsValid());  // an infinity is outside every limit
    NDoubleParam half;
    half.SetValue(0.5);
    EXPECT_EQ(half.ToText(), "0.500000");
}

TEST_F(NParamTest, TextParameterNotifiesAlwaysAndMarksChangedOnlyForANewText) {
    NStringParam p;
    p.Init("abc", "Serial");
    p.SetChanged(false);
    ParamRecorder r;
    p.Attach(&r);
    // SetValue tells the observers even of an equal text, whereas SetFromText further down
    // compares first and stays silent.
    p.SetValue("abc");
    EXPECT_EQ(r.codes.size(), 1u);
    EXPECT_FALSE(p.IsChanged()) << "the same text is no news for the setup file";
    p.SetFromText("abc");  // same text: nothing
    EXPECT_EQ(r.codes.size(), 1u);
    EXPECT_FALSE(p.IsChanged());
    p.SetFromText("xyz", false, 42, true);
    EXPECT_EQ(r.codes.size(), 2u);
    EXPECT_EQ(p.GetHint(), 42);
    EXPECT_TRUE(p.IsChanged()) << "a new text must reach the setup file";
    EXPECT_EQ(p.ToText(), "xyz");
    // Lowers the flag left by "xyz", so that the last check depends on SetValue alone.
    p.SetChanged(false);
    p.SetValue("renamed");
    EXPECT_TRUE(p.IsChanged());
}

TEST_F(NParamTest, EmptyClearsValidButNotTheOtherWay) {
    NIntParam i(3);
    NDoubleParam d;
    d.SetValue(1.0);
    NBoolParam b(true);
    NStringParam s;
    s.SetValue("a");
    for (NParam* p : std::vector<NParam*>{&i, &d, &b, &s}) {
        // Raises the valid flag first, otherwise the zero byte expected after SetEmpty(true) could
        // have been there from the start.
        p->SetValid(true);
        p->SetEmpty(true);
        // The stored valid flag is the fifth byte of the binary form.
        EXPECT_EQ(BytesOf(*p)[4], '\0') << p->GetType();
        // Taking the empty flag back does not restore valid; a caller who wants both must set
        // valid afterwards.
        p->SetEmpty(false);
        EXPECT_EQ(BytesOf(*p)[4], '\0') << p->GetType();
    }
    EXPECT_FALSE(i.IsValid());
    EXPECT_FALSE(d.IsValid());
}

TEST_F(NParamTest, LimitsReapplyTheValue) {
    NIntParam p;
    p.Init(5, 0, 10, "n", false);
    // The stored 5 is not overwritten by narrower limits. With 6 to 10 it reads as 6 and is not
    // valid; once 0 to 10 applies again, the same 5 comes back.
    p.SetLimits(6, 10);
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(p.GetValue(), 6);
    p.SetLimits(0, 10);
    EXPECT_EQ(p.GetValue(), 5);
    NIntParam q(5);
    // Equality looks at the values: q has neither the name nor the limits of p and is still equal
    // to it.
    EXPECT_TRUE(p == q);
    q = 4;
    EXPECT_TRUE(p != q);
}

TEST_F(NParamTest, BinaryFormOfEachKind) {
    NBoolParam b(true);
    b.SetName("On");
    // The form opens with the type number in four bytes, lowest byte first, then three flags with
    // FF for true and 00 for false, of which the first is valid and the second empty. The name
    // follows with a closing zero byte, here 4F 6E 00 for "On", and the value comes last.
    EXPECT_EQ(HexOf(BytesOf(b)), "00 00 00 00 FF 00 FF 4F 6E 00 FF");

    NIntParam i;
    i.Init(5, 0, 9, "N", false);
    // After the name come lower limit, upper limit and value in four bytes each: 0, 9 and 5. Read
    // relies on this order.
    EXPECT_EQ(HexOf(BytesOf(i)), "01 00 00 00 FF 00 FF 4E 00 00 00 00 00 09 00 00 00 05 00 00 00");

    NDoubleParam d;
    d.Init(1.0, 0.0, 2.0, "D");
    // Same order as for integers, but with eight-byte doubles: 0.0, then 2.0 ending in 00 40, then
    // 1.0 ending in F0 3F.
    EXPECT_EQ(HexOf(BytesOf(d)),
              "02 00 00 00 FF 00 FF 44 00 "
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 00 00 00 00 00 00 F0 3F");

    NStringParam s;
    s.Init("ab", "S");
    EXPECT_EQ(HexOf(BytesOf(s)), "03 00 00 00 FF 00 FF 53 00 20 00 00 00 61 62 00");

    NListParam l;
    l.SetName("L");
    l.AddItem(new NListItem(0, "", 10, true, 0));
    l.AddItem(new NListItem(0, "", 20, true, 0));
    l.SelectNext(false);
    // A list stores the position of its selection, here 1, and neither the identifier 20 nor the
    // items. Whoever reads it back must supply the same items in the same order.
    EXPECT_EQ(HexOf(BytesOf(l)), "04 00 00 00 FF 00 FF 4C 00 01 00 00 00");

    // Reading back into fresh parameters gives the same bytes.
    std::vector<std::pair<NParam*, NParam*>> pairs;
    NBoolParam b2;
    NIntParam i2;
    NDoubleParam d2;
    NStringParam s2;
    NListParam l2;
    for (auto [from, to] : std::vector<std::pair<NParam*, NParam*>>{
             {&b, &b2}, {&i, &i2}, {&d, &d2}, {&s, &s2}, {&l, &l2}}) {
        NUtils::NIoStream stream;
        from->Write(stream);
        to->Read(stream);
        // Read must take exactly the bytes that Write produced; parameters written one after
        // another into a stream could not be told apart otherwise.
        EXPECT_TRUE(stream.IsEmpty());
        EXPECT_EQ(BytesOf(*to), BytesOf(*from)) << from->GetName();
    }
    EXPECT_EQ(l2.GetSelectedPosition(), 1);
    EXPECT_EQ(l2.GetSelectedId(), 0);  // the position only; no item was moved
}

TEST_F(NParamTest, ShortOrBadBinaryFormThrowsAndKeepsWhatWasRead) {
    NIntParam p;
    // Builds the form of an integer parameter by hand: type, three flags, name and lower limit. It
    // ends where the upper limit should follow, so Read fails there, after the name and the lower
    // limit have been taken over.
    NUtils::NIoStream s;
    s.WriteInt(1);
    s.WriteBool(true);
    s.WriteBool(false);
    s.WriteBool(true);
    s.WriteString("Count");
    s.WriteInt(0);
    try {
        p.Read(s);
        // Reached only if Read did not throw; FAIL then records the failure and leaves the test.
        FAIL();
    } catch (const NUtilsException& e) {
        EXPECT_EQ(e.GetNumber(), NUtilsException::kStreamEmpty);
    }
    EXPECT_EQ(p.GetName(), "Count");
    EXPECT_EQ(p.GetMin(), 0);

    NBoolParam b;
    NUtils::NIoStream bad;
    bad.WriteInt(0);
    // A boolean is stored as 00 or FF. The byte 01 in the place of the first flag is refused
    // instead of being taken for true.
    bad.WriteByte(0x01);
    try {
        b.Read(bad);
        FAIL();
    } catch (const NUtilsException& e) {
        EXPECT_EQ(e.GetNumber(), NUtilsException::kBadBoolean);
    }
}

TEST_F(NParamTest, ASaveClearsTheChangedFlagOnlyWhenNothingChangedSince) {
    NIntParam p;
    p.Init(1, 0, 9, "n", false);
    // The count works as a receipt: a save notes it along with the text and hands it back later.
    // SetValue(2) moves the count on, so the old receipt no longer matches and the flag stays up
    // for the next save.
    const uint64_t taken = p.GetChangeCount();
    p.SetValue(2);  // a change after the save took its text
    p.ClearChangedIf(taken);
    EXPECT_TRUE(p.IsChanged());
    p.ClearChangedIf(p.GetChangeCount());
    EXPECT_FALSE(p.IsChanged());
}

// Init names, limits and sets in one step: the observers hear once of a new value, an unchanged
// value is no news, and nothing is logged.
TEST_F(NParamTest, InitTellsObserversOnceOfANewValueAndLogsNothing) {
    NDoubleParam d;
    ParamRecorder r;
    d.Attach(&r);
    d.Init(2.0, 0.0, 5.0, "Feed");
    EXPECT_EQ(r.codes, std::vector<NHint>{0});
    EXPECT_EQ(d.GetName(), "Feed");
    EXPECT_TRUE(d.IsValid());
    EXPECT_FALSE(d.IsEmpty());
    EXPECT_TRUE(d.IsChanged());
    // Only the limits differ this time, and 2.0 lies within both ranges, so there is nothing to
    // tell the observers.
    d.Init(2.0, 1.0, 3.0, "Feed");
    EXPECT_EQ(r.codes.size(), 1u) << "the same value again is no news";
    // A new value is reported even when it breaks the limits: 9.0 is outside 1.0 to 3.0, so it is
    // not valid and reads as 1.0.
    d.Init(9.0, 1.0, 3.0, "Feed");
    EXPECT_EQ(r.codes.size(), 2u);
    EXPECT_FALSE(d.IsValid());
    EXPECT_EQ(d.GetValue(), 1.0);
    d.Detach(&r);

    NIntParam i;
    i.Attach(&r);
    // A new integer parameter already holds this lowest number, so no report is due and the count
    // stays at 2. Being given it explicitly still ends the empty state, and the limits 0 to 10
    // make it not valid.
    i.Init(std::numeric_limits<int32_t>::min(), 0, 10, "Count", true);
    EXPECT_EQ(r.codes.size(), 2u) << "the value it held already";
    EXPECT_FALSE(i.IsEmpty());
    EXPECT_FALSE(i.IsValid());
    i.Detach(&r);
    // Covers both parameters, including the integer one whose last argument turns the logging of
    // changes on.
    EXPECT_EQ(Lines().find("changing to"), std::string::npos);
}

// Names come from a table every parameter shares; once that is full a parameter keeps a copy of
// its own. Either way the name reads back whole, folded for lookups and in the binary form.
TEST_F(NParamTest, KeepsEveryNameWhenTheSharedNamesRunOut) {
    NIntParam p;
    std::string folded;
    for (int n = 0; n < 70000; ++n) {
        const std::string number = std::to_string(n);
        p.SetName("Key" + number + "OfTHE_Tool");
        // Compares every 4999th name and the last ten, 69990 to 69999, so that names from the
        // beginning and from the end of the run are both looked at.
        if (n % 4999 == 0 || n >= 69990) {
            EXPECT_EQ(p.GetName(), "Key" + number + "OfTHE_Tool");
            // AppendFoldedName adds to the string it is given, so the string has to be emptied
            // before each use.
            folded.clear();
            p.AppendFoldedName(folded);
            EXPECT_EQ(folded, "key" + number + "ofthe_tool");
        }
    }
    NIntParam copy;
    NUtils::NIoStream stream;
    p.Write(stream);
    copy.Read(stream);
    EXPECT_EQ(copy.GetName(), "Key69999OfTHE_Tool");
    EXPECT_EQ(BytesOf(copy), BytesOf(p));
    p.SetName("Feed");
    EXPECT_EQ(p.GetName(), "Feed");
}

// A load applies what the file holds of a parameter in one step; it must leave every kind
// exactly as the flags and then the text, applied one after the other, leave it: value, flags,
// change count, observers told and lines logged.
TEST_F(NParamTest, ApplyingAStoredElementMatchesFlagsThenText) {
    struct Case {
        bool valid;
        bool empty;
        const char* text;  // null: the element has none
    };
    // With the starting value 5 and limits 0 to 10, the texts cover a new value (7), the same one
    // (5), values outside (20 and -3), NaN, and a real change too small to report (5.0000001). The
    // flags decide whether such a text is applied at all.
    const Case cases[] = {
        {true, false, "7"},   {true, false, "5"},     {true, false, "20"},
        {false, false, "20"}, {false, false, "7"},    {true, true, "7"},
        {false, true, "20"},  {true, false, nullptr}, {false, false, nullptr},
        {true, false, "nan"}, {false, false, "-3"},   {true, false, "5.0000001"},
    };
    using Make = std::unique_ptr<NParam> (*)(const std::string& name);
    // Each entry makes a new parameter with the name it is given, so calling one twice yields two
    // that are alike but for the name. The lambdas capture nothing, which lets them convert to
    // plain function pointers, and the written return type turns the derived pointer into one to
    // the base.
    const Make kinds[] = {
        [](const std::string& name) -> std::unique_ptr<NParam> {
            auto p = std::make_unique<NIntParam>();
            p->Init(5, 0, 10, name, true);
            return p;
        },
        [](const std::string& name) -> std::unique_ptr<NParam> {
            auto p = std::make_unique<NIntParam>();
            p->Init(5, 0, 10, name, false);
            return p;
        },
        [](const std::string& name) -> std::unique_ptr<NParam> {
            auto p = std::make_unique<NDoubleParam>();
            p->Init(5, 0, 10, name);
            return p;
        },
        [](const std::string& name) -> std::unique_ptr<NParam> {
            auto p = std::make_unique<NDoubleParam>();  // never given a value
            p->SetName(name);
            return p;
        },
        [](const std::string& name) -> std::unique_ptr<NParam> {
            auto p = std::make_unique<NBoolParam>();
            p->Init(false, name);
            return p;
        },
        [](const std::string& name) -> std::unique_ptr<NParam> {
            auto p = std::make_unique<NStringParam>();
            p->Init("5", name);
            return p;
        },
    };
    int n = 0;
    for (const Make make : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "kind " << (&make - kinds) << ", valid " << c.valid << ", empty "
                         << c.empty << ", text " << (c.text != nullptr ? c.text : "(none)"));
            // Each pair logs under names of its own, so that the lines can be told apart.
            const std::string stepsName = "steps" + std::to_string(n);
            // The counter moves on here, after both names have used it, so a pair shares its
            // number: steps0 with one0, steps1 with one1.
            const std::string oneName = "one" + std::to_string(n++);
            std::unique_ptr<NParam> steps = make(stepsName);
            std::unique_ptr<NParam> one = make(oneName);
            steps->SetChanged(false);
            one->SetChanged(false);
            ParamRecorder stepsSeen, oneSeen;
            steps->Attach(&stepsSeen);
            one->Attach(&oneSeen);
            // A std::string cannot be built from a null pointer. The empty text stands in, and
            // c.text itself is tested again wherever it matters.
            const std::string text = c.text != nullptr ? c.text : "";

            steps->SetValidAndEmpty(c.valid, c.empty);
            // The text counts only when the element is not empty and has one, and then only if it
            // is marked valid or lies outside the limits. So {false, false, "20"} still stores 20
            // in an integer parameter, while {false, false, "7"} leaves its 5 in place.
            if (!c.empty && c.text != nullptr && (c.valid || steps->IsOutsideLimits(text))) {
                steps->SetFromText(text, false, 0, true);
            }
            // A null pointer says that the element has no text, which differs from an element
            // whose text is empty.
            one->ApplyStored(c.valid, c.empty, c.text != nullptr ? &text : nullptr);

            EXPECT_EQ(one->IsValid(), steps->IsValid());
            EXPECT_EQ(one->IsEmpty(), steps->IsEmpty());
            EXPECT_EQ(one->ToText(), steps->ToText());
            EXPECT_EQ(one->IsChanged(), steps->IsChanged());
            EXPECT_EQ(one->GetChangeCount(), steps->GetChangeCount());
            EXPECT_EQ(one->HasChanged(), steps->HasChanged());
            EXPECT_EQ(oneSeen.codes, stepsSeen.codes);
            EXPECT_EQ(oneSeen.sources.size(), stepsSeen.sources.size());
            if (auto* a = dynamic_cast<NIntParam*>(one.get())) {
                EXPECT_EQ(a->GetValue(), dynamic_cast<NIntParam*>(steps.get())->GetValue());
            }
            if (auto* a = dynamic_cast<NDoubleParam*>(one.get())) {
                // Compares what is stored, because GetValue would return the lower limit for any
                // value outside the range and hide a difference.
                const double b = dynamic_cast<NDoubleParam*>(steps.get())->GetStoredValue();
                // NaN is not equal to itself, so two NaN values need a check of their own.
                EXPECT_TRUE(a->GetStoredValue() == b ||
                            (std::isnan(a->GetStoredValue()) && std::isnan(b)));
            }
            // The same lines, but for the name.
            const std::string lines = Lines();
            std::vector<std::string> stepsLines, oneLines;
            size_t at = 0;
            while (at < lines.size()) {
                const size_t end = lines.find('\n', at);
                // Without a closing newline end is npos, and the length then reaches past the end;
                // substr cuts it to what is left, and the next statement ends the loop.
                const std::string line = lines.substr(at, end - at);
                at = end == std::string::npos ? lines.size() : end + 1;
                for (auto [name, into] :
                     {std::pair{&stepsName, &stepsLines}, std::pair{&oneName, &oneLines}}) {
                    // The blank after the name matters: without it the search for steps1 would
                    // also find the lines of steps10. The log keeps growing over all pairs, so
                    // such lines really are there.
                    const size_t found = line.find(": " + *name + " ");
                    if (found != std::string::npos) {
                        // Keeps the part behind the name: "NIntParam: one1 changing to 7 from 5"
                        // becomes " changing to 7 from 5", which can be compared between the two.
                        into->push_back(line.substr(found + 2 + name->size()));
                    }
                }
            }
            EXPECT_EQ(oneLines, stepsLines);
            steps->Detach(&stepsSeen);
            one->Detach(&oneSeen);
        }
    }
}

// Several threads rename, set, observe and read one parameter at once (run under
// ThreadSanitizer): every read sees one whole name and a value that was set.
TEST(NParamConcurrency, ReadsStayWholeWhileOtherThreadsChangeTheParameter) {
    NDoubleParam p;
    p.Init(1.0, 0.0, 100.0, "Start");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // Name and value change in turn, with values from 0 to 49. Together with the 1.0 from
        // Init, this makes any reading below 0 or above 50 a sign of a torn or invented value.
        for (int n = 0; !stop.load(); ++n) {
            p.SetName(n % 2 == 0 ? "FeedRate" : "MotorRPM");
            p.SetValue(static_cast<double>(n % 50), true);
        }
    });
    // Outlives the threads: a notification may still be on its way to it after Detach.
    struct Counter : NObserver {
        // The count is atomic because Update can run in the thread that sets the value while
        // another attaches and detaches the observer.
        void Update(NObservable*, NHint) override { calls.fetch_add(1); }
        std::atomic<int> calls{0};
    } counter;
    threads.emplace_back([&] {
        while (!stop.load()) {
            p.Attach(&counter);
            p.Detach(&counter);
        }
    });
    threads.emplace_back([&] {
        NParamStoredForm form;
        std::string folded;
        while (!stop.load()) {
            // The form is filled again and again in the same object and not compared; the call is
            // there to read the parameter while the others write to it.
            p.GetStoredForm(form);
            folded.clear();
            p.AppendFoldedName(folded);
            const std::string name = p.GetName();
            // The name and its folded form are fetched by separate calls, and a rename may fall
            // between them. Each is therefore checked against the known names by itself, not
            // against the other.
            const bool known = name == "Start" || name == "FeedRate" || name == "MotorRPM";
            const bool foldedKnown =
                folded == "start" || folded == "feedrate" || folded == "motorrpm";
            if (!known || !foldedKnown || p.GetValue() < 0.0 || p.GetValue() > 50.0) {
                bad.fetch_add(1);
            }
        }
    });
    NUtils::NClock::Sleep(200);
    stop.store(true);
    // The threads hold references to p, counter, stop and bad, so all of them must have ended
    // before these locals go away and before bad is judged.
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(bad.load(), 0);
}

TEST(NParamGroup, BuildsPathsFromItsParents) {
    NUtils::NParamGroup a("a");
    NUtils::NParamGroup other("other");
    NUtils::NParamGroup b("b", &other);
    EXPECT_EQ(a.GetPath(), "/a/");
    // Adding b to a replaces the parent given at construction, so the path runs through a and no
    // longer through other.
    a.AddGroup(&b);
    EXPECT_EQ(b.GetParent(), &a);
    EXPECT_EQ(b.GetPath(), "/a/b/");
    // A slash within a name is taken over as it stands and shows up in the path as if it were a
    // further level.
    NUtils::NParamGroup cycle("cycle/Edger");
    NUtils::NParamGroup status("status");
    cycle.AddGroup(&status);
    EXPECT_EQ(status.GetPath(), "/cycle/Edger/status/");

    NUtils::NParamGroup empty("e");
    EXPECT_EQ(empty.GetParamCount(), 0);
    EXPECT_EQ(empty.GetGroupCount(), 0);
    NBoolParam p;
    empty.AddParam(&p);
    // The group does not look for duplicates: the same parameter added twice counts twice and is
    // found at index 1 as well.
    empty.AddParam(&p);
    EXPECT_EQ(empty.GetParamCount(), 2);
    EXPECT_EQ(empty.GetParam(1), &p);
}
