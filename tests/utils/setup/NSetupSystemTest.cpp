/*
 * Drives the setup system against real files: parameters are registered under addresses such as
 * "machine.xml:/hardware/", saved or loaded, and then checked through their values and flags or
 * the bytes on disk. The fixture gives its tests a temporary folder, a system writing there and
 * the list of problems it reported. Registration stores pointers to parameters the tests own, so a
 * test that reuses a system for new parameters unregisters the old ones at the same address first.
 * Failing saves are produced with injected write faults, which the following save attempts use up.
 * Address splitting, group lookup and the document text are also tested directly, without the
 * fixture.
 */
#include "src/utils/setup/NSetupSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "src/utils/io/NAtomicFile.h"
#include "src/utils/setup/NListParam.h"
#include "src/utils/setup/NParam.h"
#include "src/utils/setup/NSetupParser.h"
#include "support/LogFolder.h"
#include "support/TempDir.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Serves both as the expected output of a save and as input for a load. It matches the values set
// in RegisterHardware, so the two must change together: On is true and has no limits to write,
// Count is 3 with limits 0 and 9, and the tabs and line ends are compared too.
constexpr const char* kHardwareXml =
    "<?xml version=\"1.0\"?>\n"
    "<root>\n"
    "\t<hardware>\n"
    "\t\t<On valid=\"yes\" empty=\"no\">true</On>\n"
    "\t\t<Count valid=\"yes\" empty=\"no\" min=\"0\" max=\"9\">3</Count>\n"
    "\t</hardware>\n"
    "</root>\n";

// A setup system of its own in a fresh folder, with the reports it made.
class NSetupTest : public ::testing::Test {
protected:
    // The reporter joins file and problem into one string, so a test can count the reports and
    // search one for text such as "machine.xml: cannot be saved".
    void SetUp() override {
        mSetup.SetBaseFolder(mDir.Path() + "/");
        mSetup.SetReporter([this](const std::string& file, const std::string& problem) {
            mReports.push_back(file + ": " + problem);
        });
    }
    std::string PathOf(const std::string& name) { return mDir / name; }
    bool Exists(const std::string& name) { return std::filesystem::exists(PathOf(name)); }

    // Registers On (true) and Count (3, limits 0 to 9) at "machine.xml:/hardware/".
    void RegisterHardware(NBoolParam& on, NIntParam& count) {
        // On goes in before Count because the order of registration is the order in the tree and
        // in the written file; swapped, the saved text would no longer equal kHardwareXml.
        on.Init(true, "On");
        count.Init(3, 0, 9, "Count", true);
        mSetup.RegisterParam("machine.xml:/hardware/", &on);
        mSetup.RegisterParam("machine.xml:/hardware/", &count);
    }

    // Members are destroyed in reverse order, so the system ends while its folder and the log
    // folder still exist.
    testsupport::LogFolder mLogs;
    TempDir mDir;
    NSetupSystem mSetup;
    std::vector<std::string> mReports;
};

}  // namespace

// A closing slash makes no difference to the depth: "/parts/spindle" gives 2 just as
// "/parts/probes/upper/" gives 3. An address that is a bare file name, or ends in ":/", has depth
// 0 and stands for the top of the file.
TEST(NSetupAddress, SplitsFileAndGroups) {
    struct Case {
        const char* text;
        const char* file;
        int depth;
        std::vector<std::string> parts;  // parts 0 .. depth, the last one past the depth
    };
    const Case cases[] = {
        {"machine.xml:/hardware/", "machine.xml", 1, {"hardware", "(none)"}},
        {"machine.xml:/parts/probes/upper/",
         "machine.xml",
         3,
         {"parts", "probes", "upper", "(none)"}},
        {"machine.xml:/parts/spindle", "machine.xml", 2, {"parts", "spindle", "(none)"}},
        {"materials.xml:/", "materials.xml", 0, {"(none)"}},
        {"counters.xml", "counters.xml", 0, {"(none)"}},
        {"tools.xml:/Mill/_1-4in_2Flute/NoSN",
         "tools.xml",
         3,
         {"Mill", "_1-4in_2Flute", "NoSN", "(none)"}},
    };
    for (const Case& c : cases) {
        NSetupAddress a(c.text);
        EXPECT_EQ(a.GetText(), c.text);
        EXPECT_EQ(a.GetFileName(), c.file) << c.text;
        EXPECT_EQ(a.GetDepth(), c.depth) << c.text;
        // The list holds one entry more than the depth, so the last turn asks for a part that is
        // not there. For "machine.xml:/hardware/" part 0 is "hardware" and part 1 must answer
        // "(none)".
        for (size_t n = 0; n < c.parts.size(); ++n) {
            EXPECT_EQ(a.GetPart(static_cast<int>(n)), c.parts[n]) << c.text << " part " << n;
        }
    }
}

TEST_F(NSetupTest, RegistrationBuildsTheTreeAndUnregistrationPrunesIt) {
    NBoolParam on;
    NIntParam count;
    RegisterHardware(on, count);
    ASSERT_EQ(mSetup.GetFileCount(), 1);
    NSetupFile* file = mSetup.FindFile("machine.xml");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->GetGroupCount(), 1);
    NSetupGroup* hardware = file->FindGroup("hardware");
    ASSERT_NE(hardware, nullptr);
    ASSERT_EQ(hardware->GetParamCount(), 2);
    // The tree holds the very objects registered, not copies, which is how a later load can write
    // into the caller's variables.
    EXPECT_EQ(hardware->GetParam(0), &on);
    EXPECT_EQ(hardware->GetParam(1), &count);

    NIntParam upper, probes;
    mSetup.RegisterParam("machine.xml:/parts/probes/upper/", &upper);
    mSetup.RegisterParam("machine.xml:/parts/probes/", &probes);
    // Taking out the parameter empties the group "upper", which goes with it. Its parent "probes"
    // stays because it still holds a parameter of its own.
    mSetup.UnregisterParam("machine.xml:/parts/probes/upper/", &upper);
    NSetupGroup* parts = file->FindGroup("parts");
    ASSERT_NE(parts, nullptr);
    ASSERT_NE(parts->FindGroup("probes"), nullptr);
    EXPECT_EQ(parts->FindGroup("probes")->FindGroup("upper"), nullptr);  // probes holds one

    // This was the last parameter below "parts", so the pruning climbs: "probes" is empty and
    // goes, then "parts" is empty and goes. "hardware" still holds two parameters and is left
    // alone.
    mSetup.UnregisterParam("machine.xml:/parts/probes/", &probes);
    EXPECT_EQ(file->FindGroup("parts"), nullptr);
    EXPECT_NE(file->FindGroup("hardware"), nullptr);

    mSetup.UnregisterParam("machine.xml:/hardware/", &on);
    mSetup.UnregisterParam("machine.xml:/hardware/", &count);
    // The pointer found at the start is still good here, because a file stays in the system even
    // when its last group is gone.
    EXPECT_EQ(file->GetGroupCount(), 0);
    EXPECT_EQ(mSetup.GetFileCount(), 1);  // files stay
}

TEST_F(NSetupTest, WritesTheDocumentByteForByte) {
    NBoolParam on;
    NIntParam count;
    RegisterHardware(on, count);
    ASSERT_TRUE(mSetup.SaveFiles(false));
    EXPECT_EQ(ReadFile(PathOf("machine.xml")), kHardwareXml);
    // A successful save clears the change flags; they are what a later SaveFiles(true) goes by.
    EXPECT_FALSE(on.IsChanged());
    EXPECT_FALSE(count.IsChanged());

    // Every kind, the root group's own parameters first, and escaped text.
    NDoubleParam half;
    // Named and set without Init, so no limits are given. The file then shows the parameter's own
    // default limits, the range of a 32-bit integer, printed with six decimals like the value.
    half.SetName("Half");
    half.SetValue(0.5);
    NStringParam text;
    text.Init("a<b & c", "Name");
    NStringParam blank;
    // Never given a value, so it is written as not valid and empty, in an element that closes
    // itself.
    blank.SetName("Blank");
    NListParam eye;
    eye.SetName("Eye");
    // The item's value is the character R, whose code 82 is the text expected in the file.
    eye.AddItem(new NListItem(0, "", 'R', true, 0));
    NIntParam speed;
    speed.Init(5, 0, 10, "Speed", false);
    // Registered before the parameters of the root group, yet expected after them in the file: a
    // group's own parameters are written before its subgroups, whatever the order of registration.
    mSetup.RegisterParam("tools.xml:/Cutter20mm/Bevel/", &speed);
    mSetup.RegisterParam("tools.xml:/", &half);
    mSetup.RegisterParam("tools.xml:/", &text);
    mSetup.RegisterParam("tools.xml:/", &blank);
    mSetup.RegisterParam("tools.xml:/", &eye);
    ASSERT_TRUE(mSetup.SaveFiles(false));
    EXPECT_EQ(ReadFile(PathOf("tools.xml")),
              "<?xml version=\"1.0\"?>\n"
              "<root>\n"
              "\t<Half valid=\"yes\" empty=\"no\" min=\"-2147483648.000000\" "
              "max=\"2147483647.000000\">0.500000</Half>\n"
              "\t<Name valid=\"yes\" empty=\"no\">a&lt;b &amp; c</Name>\n"
              "\t<Blank valid=\"no\" empty=\"yes\" />\n"
              "\t<Eye valid=\"yes\" empty=\"no\">82</Eye>\n"
              "\t<Cutter20mm>\n"
              "\t\t<Bevel>\n"
              "\t\t\t<Speed valid=\"yes\" empty=\"no\" min=\"0\" max=\"10\">5</Speed>\n"
              "\t\t</Bevel>\n"
              "\t</Cutter20mm>\n"
              "</root>\n");
    // A parameter must be taken out at the address it was registered under, so speed needs the
    // longer one.
    for (NParam* p : std::vector<NParam*>{&speed, &half, &text, &blank, &eye}) {
        mSetup.UnregisterParam(p == &speed ? "tools.xml:/Cutter20mm/Bevel/" : "tools.xml:/", p);
    }
}

// A file large enough to be written in parts by several threads reads as one writer's text: the
// top group's '>' once (it has no parameters of its own), every group in order, a group whose
// name cannot be stored left out, and every written parameter's change flag cleared.
TEST_F(NSetupTest, ALargeFileWrittenInPartsIsOneWritersText) {
    // Two parameters go into each group, so parameter i belongs to group i / 2 and is A when i is
    // even, B when it is odd. The index sums further down rest on this.
    constexpr int kGroups = 20000;
    std::vector<std::unique_ptr<NIntParam>> params;
    // A system of its own, ended before the parameters: taking 20,000 groups out one by one
    // would only measure the group lists.
    NSetupSystem setup;
    setup.SetBaseFolder(mDir.Path() + "/");
    std::string expected = "<?xml version=\"1.0\"?>\n<root>\n";
    for (int g = 0; g < kGroups; ++g) {
        // Integer division gives group 6666, named "9G6666". It lies well inside the list, so the
        // groups on both sides of the gap must still join up correctly.
        const bool bad = g == kGroups / 3;  // a name that cannot start an XML name
        const std::string name = (bad ? "9G" : "G") + std::to_string(g);
        if (!bad) {
            expected += "\t<" + name + ">\n";
        }
        for (int k = 0; k < 2; ++k) {
            auto p = std::make_unique<NIntParam>();
            p->Init(g + k, 0, 100000, k == 0 ? "A" : "B", false);
            // The written value is g + k + 1, so group 0 holds 1 and 2 and the last group 20000
            // and 20001. All stay below the limit of 100000 and are therefore written as valid.
            p->SetValue(g + k + 1);  // changed
            setup.RegisterParam("big.xml:/" + name + "/", p.get());
            if (!bad) {
                expected += std::string("\t\t<") + (k == 0 ? "A" : "B") +
                            " valid=\"yes\" empty=\"no\" min=\"0\" max=\"100000\">" +
                            std::to_string(g + k + 1) + "</" + (k == 0 ? "A" : "B") + ">\n";
            }
            params.push_back(std::move(p));
        }
        if (!bad) {
            expected += "\t</" + name + ">\n";
        }
    }
    expected += "</root>\n";
    ASSERT_TRUE(setup.SaveFiles(false));
    EXPECT_EQ(ReadFile(PathOf("big.xml")), expected);
    for (size_t i = 0; i < params.size(); ++i) {
        // Skips parameters 13332 and 13333, the two in the group left out of the file; nothing is
        // claimed about their flags.
        if (i / 2 != kGroups / 3) {
            ASSERT_FALSE(params[i]->IsChanged()) << i;
        }
    }
    // A second save, as the auto-save makes them, gives the same bytes.
    params[7]->SetValue(params[7]->GetValue());
    ASSERT_TRUE(setup.SaveFiles(false));
    EXPECT_EQ(ReadFile(PathOf("big.xml")), expected);

    // A save that fails on its way to the disk keeps the file and the change, and leaves
    // nothing beside the file.
    params[9]->SetValue(99999);
    // Parameter 9 is B of group 4, and 99999 is still within its limits. Each injected fault makes
    // one save fail, so each turn starts with the change still pending and the save after the loop
    // goes through.
    for (const auto fault : {NUtils::NWriteFault::FailWrite, NUtils::NWriteFault::FailCreate}) {
        NUtils::InjectWriteFault(fault);
        EXPECT_FALSE(setup.SaveFiles(true));
        EXPECT_EQ(ReadFile(PathOf("big.xml")), expected);
        EXPECT_TRUE(params[9]->IsChanged());
        // The distance counts the entries of the folder. It must be 1, big.xml alone; a partly
        // written file left by the failed save would make it 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir.Path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
    ASSERT_TRUE(setup.SaveFiles(true));
    EXPECT_NE(ReadFile(PathOf("big.xml")).find(">99999</B>"), std::string::npos);
}

TEST_F(NSetupTest, LoadsBackWhatItWrote) {
    WriteFile(PathOf("machine.xml"), kHardwareXml);
    // Starts as false, the opposite of what the file holds, so the true expected below can only
    // come from the load.
    NBoolParam on(false);
    NIntParam count;
    mSetup.RegisterParam("machine.xml:/hardware/", &on);
    mSetup.RegisterParam("machine.xml:/hardware/", &count);
    // The names are set after registration and still found, because names are matched when the
    // file is loaded and not when the parameter is registered.
    count.SetName("Count");
    count.SetLimits(0, 9);
    on.SetName("On");
    // Both flags are cleared first so that the checks below show the load itself setting them:
    // applying a value from a file counts as a change.
    on.SetChanged(false);
    count.SetChanged(false);
    mSetup.Load("machine.xml:/hardware/");
    EXPECT_TRUE(on.GetValue());
    EXPECT_EQ(count.GetValue(), 3);
    EXPECT_FALSE(count.IsEmpty());
    EXPECT_TRUE(count.IsValid());
    EXPECT_TRUE(on.IsChanged());
    EXPECT_TRUE(count.IsChanged());
    EXPECT_TRUE(mReports.empty());
}

// Attribute names are matched without regard to letter case, but their values are exact: "YES" or
// a missing valid attribute counts as not valid. An element without text keeps the built-in 3 and
// stays valid, and of two elements with one name the first decides.
TEST_F(NSetupTest, AppliesTheLoadRulesOfEachElement) {
    struct Case {
        const char* element;
        // What ToText shows, even when the parameter is not valid or is empty. The getter column
        // differs in those cases because GetValue then answers 0: a loaded 12 is stored as 12 but
        // read as 0.
        int32_t value;  // the stored value afterwards
        bool valid;
        bool empty;
        int32_t getter;
    };
    const Case cases[] = {
        {"<Count valid=\"yes\" empty=\"no\">7</Count>", 7, true, false, 7},
        {"<Count valid=\"no\" empty=\"no\">7</Count>", 3, false, false, 0},
        {"<Count valid=\"yes\" empty=\"yes\">7</Count>", 3, false, true, 0},
        {"<Count valid=\"yes\" empty=\"no\">12</Count>", 12, false, false, 0},
        // Saved outside the limits: the value is kept, so the next save loses nothing.
        {"<Count valid=\"no\" empty=\"no\">12</Count>", 12, false, false, 0},
        {"<Count valid=\"no\" empty=\"no\">-1</Count>", -1, false, false, 0},
        {"<count VALID=\"yes\" Empty=\"no\">8</count>", 8, true, false, 8},
        {"<Count valid=\"YES\" empty=\"no\">7</Count>", 3, false, false, 0},
        {"<Count empty=\"no\">7</Count>", 3, false, false, 0},
        {"<Count valid=\"yes\" empty=\"no\"/>", 3, true, false, 3},
        {"<Count valid=\"yes\" empty=\"no\">5</Count><Count valid=\"yes\" empty=\"no\">6</Count>",
         5, true, false, 5},
        {"<Other valid=\"yes\" empty=\"no\">5</Other>", 3, true, false, 3},
    };
    for (const Case& c : cases) {
        WriteFile(PathOf("machine.xml"), std::string("<?xml version=\"1.0\"?><root><hardware>") +
                                             c.element + "</hardware></root>");
        // A new parameter for each row starts again at 3, so a 3 afterwards means the element's
        // number was not taken. With valid="no" a 7 inside the limits is dropped, while a 12
        // outside them is stored.
        NIntParam count;
        count.Init(3, 0, 9, "Count", false);
        mSetup.RegisterParam("machine.xml:/hardware/", &count);
        mSetup.Load("machine.xml:/hardware/");
        EXPECT_EQ(count.ToText(), std::to_string(c.value)) << c.element;
        EXPECT_EQ(count.IsValid(), c.valid) << c.element;
        EXPECT_EQ(count.IsEmpty(), c.empty) << c.element;
        EXPECT_EQ(count.GetValue(), c.getter) << c.element;
        // The parameter ends with this turn of the loop, so the system must let go of its pointer
        // before the next one is registered.
        mSetup.UnregisterParam("machine.xml:/hardware/", &count);
    }
}

// Round 0 sets 12 against limits 0 to 9 and 11250000 against 0 to 2, then saves. Rounds 1 and 2
// begin with new parameters at 3 and 0.5, so the large values can only have come from the file.
TEST_F(NSetupTest, AValueOutsideItsLimitsSurvivesSavesAndLoads) {
    std::string saved;
    for (int round = 0; round < 3; ++round) {
        NIntParam count;
        NDoubleParam gain;
        count.Init(3, 0, 9, "Count", false);
        gain.Init(0.5, 0.0, 2.0, "Gain");
        mSetup.RegisterParam("machine.xml:/hardware/", &count);
        mSetup.RegisterParam("machine.xml:/hardware/", &gain);
        mSetup.Load("machine.xml:/hardware/");
        if (round == 0) {
            count.SetValue(12);
            gain.SetValue(11250000.0);
        }
        EXPECT_EQ(count.ToText(), "12") << "round " << round;
        EXPECT_FALSE(count.IsValid());
        // The stored value is read directly, since the question is what was kept and not what the
        // getter answers for a value outside its limits.
        EXPECT_EQ(gain.GetStoredValue(), 11250000.0) << "round " << round;
        EXPECT_FALSE(gain.IsValid());
        ASSERT_TRUE(mSetup.SaveFiles(false));
        if (round > 0) {
            // Saving what was just loaded must give the same bytes as the round before; a value
            // clipped or reset on the way would show here.
            EXPECT_EQ(ReadFile(PathOf("machine.xml")), saved) << "round " << round;
        }
        saved = ReadFile(PathOf("machine.xml"));
        mSetup.UnregisterParam("machine.xml:/hardware/", &count);
        mSetup.UnregisterParam("machine.xml:/hardware/", &gain);
    }
}

// All parameters start at 0 and the file holds 1, so a 1 marks what a load has reached. The load
// of "/parts/probes/" fills C there and D one level below, but neither B in the parent group nor A
// at the top.
TEST_F(NSetupTest, LoadsOnlyTheAddressAndBelow) {
    WriteFile(PathOf("machine.xml"),
              "<?xml version=\"1.0\"?>\n<root><A valid=\"yes\" empty=\"no\">1</A>"
              "<parts><B valid=\"yes\" empty=\"no\">1</B>"
              "<probes><C valid=\"yes\" empty=\"no\">1</C>"
              "<upper><D valid=\"yes\" empty=\"no\">1</D></upper></probes></parts></root>");
    NIntParam a, b, c, d, e;
    a.Init(0, 0, 9, "A", false);
    b.Init(0, 0, 9, "B", false);
    c.Init(0, 0, 9, "C", false);
    d.Init(0, 0, 9, "D", false);
    e.Init(0, 0, 9, "E", false);
    mSetup.RegisterParam("machine.xml:/", &a);
    mSetup.RegisterParam("machine.xml:/parts/", &b);
    mSetup.RegisterParam("machine.xml:/parts/probes/", &c);
    mSetup.RegisterParam("machine.xml:/parts/probes/upper/", &d);
    mSetup.RegisterParam("machine.xml:/missing/", &e);
    mSetup.Load("machine.xml:/parts/probes/");
    EXPECT_EQ(a.GetValue(), 0);
    EXPECT_EQ(b.GetValue(), 0);
    EXPECT_EQ(c.GetValue(), 1);
    EXPECT_EQ(d.GetValue(), 1);
    mSetup.Load("machine.xml:/");
    EXPECT_EQ(a.GetValue(), 1);
    EXPECT_EQ(b.GetValue(), 1);
    EXPECT_EQ(e.GetValue(), 0);  // its group is not in the file
    mSetup.Load("other.xml:/");  // a file nobody registered loads nothing
    EXPECT_EQ(mSetup.GetFileCount(), 1);

    // Without the declaration the document holds nothing for the setup files.
    WriteFile(PathOf("machine.xml"), "<root><A valid=\"yes\" empty=\"no\">5</A></root>");
    mSetup.Load("machine.xml:/");
    // The file now says 5, so a value still at 1 shows that nothing was applied.
    EXPECT_EQ(a.GetValue(), 1);
    for (auto [addr, p] :
         std::vector<std::pair<const char*, NParam*>>{{"machine.xml:/", &a},
                                                      {"machine.xml:/parts/", &b},
                                                      {"machine.xml:/parts/probes/", &c},
                                                      {"machine.xml:/parts/probes/upper/", &d},
                                                      {"machine.xml:/missing/", &e}}) {
        mSetup.UnregisterParam(addr, p);
    }
}

TEST_F(NSetupTest, SavesOnlyFilesWithChangedParameters) {
    NBoolParam on;
    NIntParam count;
    RegisterHardware(on, count);
    NDoubleParam offset;
    offset.Init(1.0, 0.0, 10.0, "offset");
    mSetup.RegisterParam("calibration.xml:/probe/", &offset);
    // Parameters fresh from Init count as changed, so this first save creates both files.
    ASSERT_TRUE(mSetup.SaveFiles(true));
    ASSERT_TRUE(Exists("machine.xml"));
    ASSERT_TRUE(Exists("calibration.xml"));

    // The files are deleted so that a write shows as a file coming back. With no change flag set,
    // the next save writes nothing and still answers true.
    std::filesystem::remove(PathOf("machine.xml"));
    std::filesystem::remove(PathOf("calibration.xml"));
    ASSERT_TRUE(mSetup.SaveFiles(true));
    EXPECT_FALSE(Exists("machine.xml"));
    EXPECT_FALSE(Exists("calibration.xml"));

    // One changed parameter is enough for its whole file to be written, while calibration.xml,
    // where nothing changed, stays away.
    count.SetValue(4);
    ASSERT_TRUE(mSetup.SaveFiles(true));
    EXPECT_TRUE(Exists("machine.xml"));
    EXPECT_FALSE(Exists("calibration.xml"));

    // A new text alone makes its file count as modified, so it is not lost at the next save.
    NStringParam serial;
    serial.Init("0000", "serialNumber");
    mSetup.RegisterParam("calibration.xml:/probe/", &serial);
    // The new parameter's own Init is a change too. It has to be saved and its flag cleared before
    // the test can tell whether setting a text makes one.
    ASSERT_TRUE(mSetup.SaveFiles(true));
    std::filesystem::remove(PathOf("calibration.xml"));
    serial.SetValue("0000");
    ASSERT_TRUE(mSetup.SaveFiles(true));
    EXPECT_FALSE(Exists("calibration.xml")) << "the same text is no change";
    serial.SetValue("1234");
    ASSERT_TRUE(mSetup.SaveFiles(true));
    EXPECT_TRUE(Exists("calibration.xml"));
    mSetup.UnregisterParam("calibration.xml:/probe/", &serial);
    mSetup.UnregisterParam("calibration.xml:/probe/", &offset);
    mSetup.UnregisterParam("machine.xml:/hardware/", &on);
    mSetup.UnregisterParam("machine.xml:/hardware/", &count);
}

// While documents are kept, a load may apply one it has already read, but only as long as the file
// on disk is still the same. The kept object lives to the end of the test, so it covers each load
// below.
TEST_F(NSetupTest, LoadsThatKeepDocumentsStillReadAFileThatChanged) {
    NBoolParam on;
    NIntParam count;
    RegisterHardware(on, count);
    const auto keep = mSetup.KeepDocuments();
    // The pad changes the length of the file. The numbers 5 and 7 alone would give two texts of
    // equal size, written shortly after each other.
    const auto store = [this](int value, const char* pad) {
        WriteFile(PathOf("machine.xml"),
                  std::string("<?xml version=\"1.0\"?><root><hardware><Count valid=\"yes\" "
                              "empty=\"no\">") +
                      std::to_string(value) + "</Count></hardware>" + pad + "</root>");
    };
    store(5, "");
    mSetup.Load("machine.xml:/");
    EXPECT_EQ(count.GetValue(), 5);
    // Moves the value away from the 5 in the file, so that finding 5 again proves the load applied
    // the document and did not skip it as already loaded.
    count.SetValue(2);
    mSetup.Load("machine.xml:/");
    EXPECT_EQ(count.GetValue(), 5) << "a kept document is applied again";
    store(7, "<!-- longer -->");
    mSetup.Load("machine.xml:/");
    EXPECT_EQ(count.GetValue(), 7) << "a changed file is read again";
    std::filesystem::remove(PathOf("machine.xml"));
    // With the file gone the kept document must not be used either: the value stays 1 and does not
    // return to 7.
    count.SetValue(1);
    mSetup.Load("machine.xml:/");
    EXPECT_EQ(count.GetValue(), 1) << "a file gone is no document";
    mSetup.UnregisterParam("machine.xml:/hardware/", &on);
    mSetup.UnregisterParam("machine.xml:/hardware/", &count);
}

TEST_F(NSetupTest, AFailedSaveKeepsTheChangesPendingAndIsRetried) {
    NBoolParam on;
    NIntParam count;
    RegisterHardware(on, count);
    // Puts the starting text with Count 3 on disk, which the failed saves below must leave
    // untouched.
    ASSERT_TRUE(mSetup.SaveFiles(true));
    count.SetValue(5);

    // The 2 makes the next two attempts fail. The first adds a report, the second adds none, and
    // the third succeeds and writes the 5 that stayed pending all along.
    NUtils::InjectWriteFault(NUtils::NWriteFault::FailCreate, 2);
    EXPECT_FALSE(mSetup.SaveFiles(true));
    EXPECT_TRUE(count.IsChanged());
    EXPECT_EQ(ReadFile(PathOf("machine.xml")), kHardwareXml);
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_NE(mReports[0].find("machine.xml: cannot be saved"), std::string::npos) << mReports[0];

    EXPECT_FALSE(mSetup.SaveFiles(true));  // failing again is not reported again
    EXPECT_EQ(mReports.size(), 1u);

    EXPECT_TRUE(mSetup.SaveFiles(true));  // the retry goes through
    EXPECT_FALSE(count.IsChanged());
    EXPECT_NE(ReadFile(PathOf("machine.xml")).find(">5</Count>"), std::string::npos);
    mSetup.UnregisterParam("machine.xml:/hardware/", &on);
    mSetup.UnregisterParam("machine.xml:/hardware/", &count);
}

// The write breaks off partway, yet the file under its real name must still be the complete old
// one, with Count at 3 and not 8.
TEST_F(NSetupTest, ACrashDuringASaveLeavesTheOldFileReadable) {
    NBoolParam on;
    NIntParam count;
    RegisterHardware(on, count);
    ASSERT_TRUE(mSetup.SaveFiles(true));
    count.SetValue(8);
    NUtils::InjectWriteFault(NUtils::NWriteFault::CrashMidWrite);
    EXPECT_FALSE(mSetup.SaveFiles(true));
    EXPECT_EQ(ReadFile(PathOf("machine.xml")), kHardwareXml);

    // What the program finds when it starts again.
    NSetupSystem restarted;
    restarted.SetBaseFolder(mDir.Path() + "/");
    NIntParam again;
    // Starts at 0, so the 3 expected after the load must come from the old file, not from a
    // default.
    again.Init(0, 0, 9, "Count", false);
    restarted.RegisterParam("machine.xml:/hardware/", &again);
    restarted.Load("machine.xml:/hardware/");
    EXPECT_EQ(again.GetValue(), 3);
    restarted.UnregisterParam("machine.xml:/hardware/", &again);
    mSetup.UnregisterParam("machine.xml:/hardware/", &on);
    mSetup.UnregisterParam("machine.xml:/hardware/", &count);
}

TEST_F(NSetupTest, ADamagedFileIsKeptUntilAValueChangesThenMovedAside) {
    // Cut off inside an attribute, so the document cannot be parsed and no part of it is applied.
    const std::string damaged = "<?xml version=\"1.0\"?>\n<root>\n\t<hardware>\n\t\t<On valid=";
    WriteFile(PathOf("machine.xml"), damaged);
    NBoolParam on;
    NIntParam count;
    RegisterHardware(on, count);
    mSetup.Load("machine.xml:/hardware/");
    EXPECT_EQ(count.GetValue(), 3);  // the built-in value
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_NE(mReports[0].find("machine.xml: cannot be read (malformed"), std::string::npos)
        << mReports[0];

    // Both kinds of save answer true and still leave the damaged file alone: nothing has been set
    // since the failed load, and writing built-in values now would destroy what might yet be
    // recovered from it.
    ASSERT_TRUE(mSetup.SaveFiles(true));
    ASSERT_TRUE(mSetup.SaveFiles(false));
    EXPECT_EQ(ReadFile(PathOf("machine.xml")), damaged);
    EXPECT_FALSE(Exists("machine.xml.bad"));

    count.SetValue(4);
    // A save that fails keeps the damaged file where it is.
    NUtils::InjectWriteFault(NUtils::NWriteFault::FailCreate);
    EXPECT_FALSE(mSetup.SaveFiles(true));
    EXPECT_EQ(ReadFile(PathOf("machine.xml")), damaged);
    // Now the damaged text ends up under the name with ".bad" added and the new document takes the
    // real name, so neither is lost.
    ASSERT_TRUE(mSetup.SaveFiles(true));
    EXPECT_EQ(ReadFile(PathOf("machine.xml.bad")), damaged);
    EXPECT_NE(ReadFile(PathOf("machine.xml")).find(">4</Count>"), std::string::npos);
    // One report comes from the load and one from the failed save; the save that moved the damaged
    // file aside adds none.
    EXPECT_EQ(mReports.size(), 2u);
    mSetup.UnregisterParam("machine.xml:/hardware/", &on);
    mSetup.UnregisterParam("machine.xml:/hardware/", &count);
}

TEST_F(NSetupTest, LeavesOutNamesThatCannotBeElements) {
    NIntParam good, bad;
    good.Init(1, 0, 9, "good", false);
    // An XML name cannot contain a space, so this parameter has no element it could be stored in.
    bad.Init(1, 0, 9, "not good", false);
    mSetup.RegisterParam("machine.xml:/a/", &good);
    mSetup.RegisterParam("machine.xml:/a/", &bad);
    ASSERT_TRUE(mSetup.SaveFiles(true));
    const std::string text = ReadFile(PathOf("machine.xml"));
    EXPECT_NE(text.find("<good "), std::string::npos);
    EXPECT_EQ(text.find("not good"), std::string::npos);
    // The flag is cleared although the parameter was not written. Left set, it would make the file
    // count as changed at each later save.
    EXPECT_FALSE(bad.IsChanged());
    mSetup.UnregisterParam("machine.xml:/a/", &good);
    mSetup.UnregisterParam("machine.xml:/a/", &bad);
}

// Two groups may share a name, and a lookup answers the one added first. Removing by name takes
// out that first one, after which the lookup must move on to the second, and removing a name that
// is absent does nothing.
TEST(NSetupGroup, FindsTheFirstGroupOfANameAlsoAfterRemovals) {
    NSetupGroup top("root");
    NSetupGroup* first = top.AddGroup(new NSetupGroup("probes"));
    NSetupGroup* other = top.AddGroup(new NSetupGroup("upper"));
    NSetupGroup* second = top.AddGroup(new NSetupGroup("probes"));
    EXPECT_EQ(top.FindGroup("probes"), first);
    EXPECT_EQ(top.FindGroup("upper"), other);
    EXPECT_EQ(top.FindGroup("Probes"), nullptr);  // names are exact

    top.RemoveGroup("probes");
    EXPECT_EQ(top.FindGroup("probes"), second);
    top.RemoveGroup("probes");
    EXPECT_EQ(top.FindGroup("probes"), nullptr);
    top.RemoveGroup("probes");  // nothing left to remove
    ASSERT_EQ(top.GetGroupCount(), 1);
    EXPECT_EQ(top.GetGroup(0), other);
}

// The document is written as text in one go; it must be what the XML writer makes of the same
// tree, whatever the texts hold.
TEST(NXmlSetupParser, WritesTextsAsTheXmlWriterDoes) {
    // Covers markup characters, both quotes, tab, line feed, carriage return, other control
    // characters, a lone blank and a two-byte UTF-8 letter. The text "&amp; kept" looks escaped
    // already, but its ampersand must be escaped again or it would load as "& kept".
    const std::string texts[] = {"plain",      "a<b & c>d",  "say \"hi\"", "it's",
                                 "tab\there",  "two\nlines", "cr\rhere",   std::string("\x01\x1f"),
                                 "&amp; kept", " ",          "caf\xc3\xa9"};
    NSetupFile file("tools.xml");
    std::vector<std::unique_ptr<NStringParam>> params;
    // The expected text is built with the general XML classes and not spelled out, so both sides
    // must be given the same elements and attributes in the same order.
    NUtils::NXmlDocument expected;
    expected.SetDeclaration("1.0");
    NUtils::NXmlElement root = expected.GetTop().AppendChild("root");
    NUtils::NXmlElement group = root.AppendChild("texts");
    NSetupGroup* holder = file.AddGroup(new NSetupGroup("texts"));
    for (size_t i = 0; i < std::size(texts); ++i) {
        const std::string name = "T" + std::to_string(i);
        params.push_back(std::make_unique<NStringParam>());
        params.back()->Init(texts[i], name);
        // The group keeps the address of the parameter. It stays the same as the vector grows,
        // because the vector holds pointers and not the parameters themselves.
        holder->AddParam(params.back().get());
        NUtils::NXmlElement e = group.AppendChild(name);
        e.AppendText(texts[i]);
        e.AppendAttribute("valid", "yes");
        e.AppendAttribute("empty", "no");
    }
    // A group without content is added on both sides, so the form of an empty element is compared
    // as well.
    holder->AddGroup(new NSetupGroup("empty"));
    group.AppendChild("empty");
    EXPECT_EQ(NXmlSetupParser::ToText(file), expected.ToText());
}

// Large groups are searched through an index: it must find what a search from the start finds,
// the first element of the name, letter case ignored.
TEST_F(NSetupTest, FindsElementsAmongManySiblingsAsAmongFew) {
    std::string fillers;
    for (int i = 0; i < 12; ++i) {
        fillers +=
            "<F" + std::to_string(i) + " valid=\"yes\" empty=\"no\">1</F" + std::to_string(i) + ">";
    }
    WriteFile(PathOf("machine.xml"),
              "<?xml version=\"1.0\"?><root><hardware>" + fillers +
                  "<count valid=\"yes\" empty=\"no\">8</count>"
                  "<Count valid=\"yes\" empty=\"no\">5</Count>"
                  "<PROBES><Depth valid=\"yes\" empty=\"no\">4</Depth></PROBES>"
                  "<probes><Depth valid=\"yes\" empty=\"no\">6</Depth></probes>"
                  "</hardware></root>");
    NIntParam count, depth, missing;
    count.Init(3, 0, 9, "Count", false);
    depth.Init(3, 0, 9, "Depth", false);
    missing.Init(3, 0, 9, "Missing", false);
    mSetup.RegisterParam("machine.xml:/hardware/", &count);
    mSetup.RegisterParam("machine.xml:/hardware/", &missing);
    mSetup.RegisterParam("machine.xml:/hardware/probes/", &depth);
    mSetup.Load("machine.xml:/hardware/");
    EXPECT_EQ(count.GetValue(), 8);
    EXPECT_EQ(depth.GetValue(), 4);
    // No element has this name, so the search through the index must come back with nothing and
    // leave the built-in 3.
    EXPECT_EQ(missing.GetValue(), 3);
    mSetup.UnregisterParam("machine.xml:/hardware/", &count);
    mSetup.UnregisterParam("machine.xml:/hardware/", &missing);
    mSetup.UnregisterParam("machine.xml:/hardware/probes/", &depth);
}
