/*
 * Checks how a job's fields move between memory, an XML section and a job file. Text tests write a
 * job into a section of an in-memory document and compare the exact text or read it back; file
 * tests go through Save and Load in a temporary folder. One file has a single root that carries
 * the job number, with one child per section, so a save has to merge with what is already there.
 * Later tests cover damaged files, injected write faults and the promise that field addresses stay
 * put while a job is saved, loaded and reset.
 */
#include "src/job/NJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <type_traits>

#include "src/job/NLens.h"
#include "src/utils/io/NAtomicFile.h"
#include "src/utils/io/NXml.h"
#include "support/TempDir.h"

namespace {

using NUtils::kUnsetInt;
using NUtils::NXmlDocument;
using NUtils::NXmlElement;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The job's own keys and the eyes' keys; the lens elements are emptied (they have their own
// tests).
void EmptyLenses(NXmlElement section) {
    // The element is taken by value, yet the removals show up in the caller's document, because an
    // element is a handle to a node and not a copy of it. Both eyes must already have their Blank
    // and Finished children, which a written job section has.
    for (const char* eye : {"Right", "Left"}) {
        section.FindChild(eye).FindChild("Blank").RemoveChildElements();
        section.FindChild(eye).FindChild("Finished").RemoveChildElements();
    }
}

// Gives the exact text of a job section with the lens contents stripped, so these comparisons
// don't change when lens keys do. The root name has to match the one in NewJobSection for the two
// texts to be equal.
std::string WrittenSection(const NJob& job) {
    NXmlDocument document;
    NXmlElement section = document.CreateRoot("PreCycle");
    job.WriteXml(section);
    EmptyLenses(section);
    return section.ToText();
}

// One eye's keys as a new job writes them, indented by two tabs to sit inside Right or Left.
// NewJobSection inserts the same text twice, since both eyes start with equal values.
constexpr const char* kResetEye =
    "\t\t<Recut>false</Recut>\n"
    "\t\t<Material>0</Material>\n"
    "\t\t<LensType />\n"
    "\t\t<DisplayedTiltReductionWarning>false</DisplayedTiltReductionWarning>\n"
    "\t\t<UseTraceSizeAdjustment>false</UseTraceSizeAdjustment>\n"
    "\t\t<LastFrameType>1515870810</LastFrameType>\n"
    "\t\t<Blank />\n"
    "\t\t<Finished />\n";

// Has no Remarks, Manufacturer, Model, EyeSize or UPC: a new job leaves those keys out, whereas an
// empty LensType still gets its element.
std::string NewJobSection() {
    return std::string(
               "<PreCycle>\n"
               "\t<Valid>false</Valid>\n"
               "\t<Do>B</Do>\n"
               "\t<ActiveEye>R</ActiveEye>\n"
               "\t<Frame>Metal</Frame>\n"
               "\t<Right>\n") +
           kResetEye + "\t</Right>\n\t<Left>\n" + kResetEye + "\t</Left>\n</PreCycle>\n";
}

// Fails the build if a job becomes copyable or movable. A copy or a moved-to job has its fields at
// other addresses, while pointers taken earlier would still refer to the first object.
static_assert(!std::is_copy_constructible_v<NJob> && !std::is_move_constructible_v<NJob> &&
                  !std::is_copy_assignable_v<NJob> && !std::is_move_assignable_v<NJob>,
              "the job screen keeps addresses of a job's fields");

}  // namespace

// The values are checked twice, through the getters and through the written text, so a default
// that changes in only one of the two places is noticed.
TEST(NJob, NewJobHoldsTheResetValuesAndWritesTheNewJobSection) {
    NJob job;
    EXPECT_EQ(job.GetEyesToProcess(), 'B');
    EXPECT_EQ(job.GetActiveEyeCode(), 'R');
    EXPECT_EQ(job.GetFrameType(), NJob::kMetal);
    EXPECT_FALSE(job.IsValid());
    EXPECT_STREQ(job.GetNumber(), "");
    EXPECT_EQ(job.GetEyeSize(), kUnsetInt);
    EXPECT_EQ(WrittenSection(job), NewJobSection());
}

// Gives every optional key a value, so the whole sequence of the job's own elements is fixed,
// Remarks between Do and ActiveEye included. The ampersand must be escaped on writing, and the UPC
// is text, which keeps its leading zero.
TEST(NJob, FilledJobWritesItsKeysInOrder) {
    NJob job;
    job.SetValid(true);
    job.SetEyesToProcess('L');
    job.SetRemarks("rush & care");
    job.SetActiveEye('L');
    job.SetFrameType(NJob::kGroove);
    job.SetManufacturer("Acme");
    job.SetModel("M 1");
    job.SetEyeSize(52);
    job.SetUpc("0123");
    NXmlDocument document;
    NXmlElement section = document.CreateRoot("Cycle");
    job.WriteXml(section);
    // Keep only the job's own keys.
    section.RemoveChild(section.FindChild("Right"));
    section.RemoveChild(section.FindChild("Left"));
    EXPECT_EQ(section.ToText(),
              "<Cycle>\n"
              "\t<Valid>true</Valid>\n"
              "\t<Do>L</Do>\n"
              "\t<Remarks>rush &amp; care</Remarks>\n"
              "\t<ActiveEye>L</ActiveEye>\n"
              "\t<Frame>Groove</Frame>\n"
              "\t<Manufacturer>Acme</Manufacturer>\n"
              "\t<Model>M 1</Model>\n"
              "\t<EyeSize>52</EyeSize>\n"
              "\t<UPC>0123</UPC>\n"
              "</Cycle>\n");
}

TEST(NJob, EyeCodesAndAccessors) {
    NJob job;
    // The setter doesn't store an unknown code: Z becomes B, meaning both eyes are processed. R
    // and L each select one eye and exclude the other.
    job.SetEyesToProcess('Z');
    EXPECT_EQ(job.GetEyesToProcess(), 'B');
    EXPECT_TRUE(job.ProcessRightEye() && job.ProcessLeftEye());
    job.SetEyesToProcess('R');
    EXPECT_TRUE(job.ProcessRightEye());
    EXPECT_FALSE(job.ProcessLeftEye());
    job.SetEyesToProcess('L');
    EXPECT_FALSE(job.ProcessRightEye());
    EXPECT_TRUE(job.ProcessLeftEye());

    // An unknown active eye falls back to R through the setter, so the active and the other eye
    // remain a defined pair.
    job.SetActiveEye('X');
    EXPECT_EQ(job.GetActiveEyeCode(), 'R');
    EXPECT_EQ(job.GetActiveEye(), job.GetRightEye());
    EXPECT_EQ(job.GetOtherEye(), job.GetLeftEye());
    EXPECT_EQ(job.GetOtherFinishedLens(), job.GetLeftEye()->GetFinishedLens());
    job.SetActiveEye('L');
    EXPECT_EQ(job.GetActiveFinishedLens(), job.GetLeftEye()->GetFinishedLens());
    EXPECT_EQ(job.GetOtherEyeCode(), 'R');

    *job.GetActiveEyeRef() = 'Q';
    // The write through the reference went past the setter's fallback, so Q is really stored. The
    // pointer getters then answer null for both the active and the other eye, and callers have to
    // allow for that, while GetOtherEyeCode still answers R.
    EXPECT_EQ(job.GetActiveEye(), nullptr);
    EXPECT_EQ(job.GetOtherEye(), nullptr);
    EXPECT_EQ(job.GetActiveFinishedLens(), nullptr);
    EXPECT_EQ(job.GetOtherFinishedLens(), nullptr);
    EXPECT_EQ(job.GetOtherEyeCode(), 'R');

    // Zero counts as no size: it is stored as unset, and the EyeSize element is then left out of
    // the section instead of being written as 0.
    job.SetEyeSize(0);
    EXPECT_EQ(job.GetEyeSize(), kUnsetInt);
    EXPECT_EQ(WrittenSection(job).find("EyeSize"), std::string::npos);
}

// Checks both directions of the mapping between host codes and frame types: first codes to type,
// then type to codes.
TEST(NJob, FrameCodeMappingTable) {
    NJob job;
    const int32_t u = kUnsetInt;
    struct Case {
        int32_t edgeType, frameType, expected;
    };
    // The edge code decides only where the frame code needs it. Frame code 3 gives Rimless with
    // edge 2 and Groove with edge 3, and frame code 4 gives Custom with edge 4; other edges tried
    // there give unset. Frame code 1 gives Plastic even with edge 7 or an unset edge.
    const Case cases[] = {
        {1, 3, u},
        {2, 3, NJob::kRimless},
        {3, 3, NJob::kGroove},
        {4, 3, u},
        {4, 4, NJob::kCustom},
        {1, 4, u},
        {7, 1, NJob::kPlastic},
        {u, 1, NJob::kPlastic},
        {3, 2, NJob::kMetal},
        {1, 5, u},
        {u, u, u},
    };
    // One job serves all rows, so an unset result must overwrite the type left by the row before.
    // Edge 4 with frame 3 comes right after Groove and has to clear it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << c.edgeType << " frame " << c.frameType);
        job.SetFrameTypeFromCodes(c.edgeType, c.frameType);
        EXPECT_EQ(job.GetFrameType(), c.expected);
    }

    struct Back {
        int32_t type, frameCode, edgeCode;
        bool fullRim;
    };
    // The last two rows, -1 and 5, lie just outside the types 0 to 4. They have no host codes and
    // no full rim, yet HasFrameType is still true for them, because only the unset value counts as
    // having no type.
    const Back back[] = {{NJob::kPlastic, 1, 1, true},
                         {NJob::kMetal, 2, 1, true},
                         {NJob::kRimless, 3, 2, false},
                         {NJob::kGroove, 3, 3, false},
                         {NJob::kCustom, 4, 4, false},
                         {u, u, u, false},
                         {-1, u, u, false},
                         {5, u, u, false}};
    for (const Back& b : back) {
        SCOPED_TRACE(b.type);
        job.SetFrameType(b.type);
        EXPECT_EQ(job.GetHostFrameTypeCode(), b.frameCode);
        EXPECT_EQ(job.GetHostEdgeTypeCode(), b.edgeCode);
        EXPECT_EQ(job.IsFullRimFrame(), b.fullRim);
        // The eyes were created with the job and are never told of the new type here, so a right
        // answer means they look it up in their job on each call.
        EXPECT_EQ(job.GetRightEye()->IsFullRimFrame(), b.fullRim)
            << "an eye answers its job's rule";
        EXPECT_EQ(job.GetLeftEye()->IsFullRimFrame(), b.fullRim) << "an eye answers its job's rule";
        EXPECT_EQ(job.HasFrameType(), b.type != u);
        if (b.frameCode != u) {
            // A type's own codes bring it back.
            job.SetFrameTypeFromCodes(b.edgeCode, b.frameCode);
            // The setter takes the edge code first, while the rows list the frame code first. For
            // Rimless the call is (2, 3), which leads back to type 2.
            EXPECT_EQ(job.GetFrameType(), b.type);
        }
    }
}

// An unset frame is written as an empty element, but it reads back as Metal and not as unset. The
// reading job starts as Plastic, so Metal can only come from the read.
TEST(NJob, FrameTextsAndUnsetFrameRoundTrip) {
    NJob job;
    job.SetFrameType(kUnsetInt);
    NXmlDocument document;
    NXmlElement section = document.CreateRoot("S");
    job.WriteXml(section);
    EXPECT_EQ(section.FindChild("Frame").ToText(), "<Frame />\n");
    NJob read;
    read.SetFrameType(NJob::kPlastic);
    read.ReadXml(section);
    EXPECT_EQ(read.GetFrameType(), NJob::kMetal);

    struct Case {
        const char* text;
        int32_t type;
    };
    // Frame texts are matched with their letter case: "Custom" gives 4, but "custom" is unknown
    // and gives Metal, just as "Wood" does.
    for (const Case& c :
         {Case{"Plastic", 0}, Case{"Metal", 1}, Case{"Rimless", 2}, Case{"Groove", 3},
          Case{"Custom", 4}, Case{"custom", 1}, Case{"Wood", 1}}) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(document.LoadText(std::string("<S><Frame>") + c.text + "</Frame></S>"),
                  NUtils::NXmlStatus::Ok);
        // Plastic is set again before each read so that no result can be left over from the
        // previous text.
        read.SetFrameType(NJob::kPlastic);
        read.ReadXml(document.GetRoot("S"));
        EXPECT_EQ(read.GetFrameType(), c.type);
    }
}

// Element and root names are matched without regard to letter case, and each key has its own rule
// for odd content. The job is given a true Valid and an old UPC first, to tell a value that was
// replaced from one that was left alone.
TEST(NJob, ReadsKeysByTheirRules) {
    NXmlDocument document;
    ASSERT_EQ(document.LoadText("<s><valid>yes</valid><DO>Z</DO><activeeye>x</activeeye>"
                                "<EyeSize> +54mm</EyeSize><Remarks>  kept as is </Remarks>"
                                "<UPC></UPC></s>"),
              NUtils::NXmlStatus::Ok);
    NJob job;
    job.SetValid(true);
    job.SetUpc("old");
    job.ReadXml(document.GetRoot("S"));
    EXPECT_FALSE(job.IsValid());
    EXPECT_EQ(job.GetEyesToProcess(), 'B');
    EXPECT_EQ(job.GetActiveEyeCode(), 'R');
    // The number parser skips the leading blank, accepts the plus sign and stops at the first
    // other character, so " +54mm" gives 54.
    EXPECT_EQ(job.GetEyeSize(), 54);
    EXPECT_EQ(job.GetRemarks(), "  kept as is ");
    // An empty UPC element does not clear the member. Remarks, in contrast, are taken over with
    // their outer blanks.
    EXPECT_EQ(job.GetUpc(), "old");

    ASSERT_EQ(document.LoadText("<s><Do>Q</Do><EyeSize>abc</EyeSize></s>"), NUtils::NXmlStatus::Ok);
    job.ReadXml(document.GetRoot("s"));
    // Q is kept as read, although Z became B above, so code that uses this value can meet letters
    // other than B, R and L. Text without digits turns the eye size from 54 back to unset.
    EXPECT_EQ(job.GetEyesToProcess(), 'Q');
    EXPECT_EQ(job.GetEyeSize(), kUnsetInt);
}

TEST(NJob, NumberIsKeptAsGivenUpToTwentyCharacters) {
    NJob job;
    job.SetNumber("1234567890ABCDEFGHIJKLMNO");
    // The input has 25 characters, of which the first 20 are kept and the last five dropped. No
    // error is raised for the cut.
    EXPECT_STREQ(job.GetNumber(), "1234567890ABCDEFGHIJ");
    EXPECT_EQ(NJob::GetNumberLength(), 20U);
    job.SetNumber("../x");
    EXPECT_STREQ(job.GetNumber(), "../x");
    // The rest of the buffer is NUL after a shorter number.
    for (size_t i = 4; i <= NJob::kNumberLength; ++i) {
        // The loop includes index kNumberLength, because the buffer has one more character than
        // the longest number, for the closing NUL.
        EXPECT_EQ(job.GetNumberBuffer()[i], '\0');
    }

    TempDir dir;
    const std::string file = dir / "job.xml";
    job.SetNumber("1234567890ABCDEFGHIJKLMNO");
    ASSERT_TRUE(job.Save(file, "PreCycle"));
    NJob read;
    read.Load(file, "PreCycle");
    EXPECT_STREQ(read.GetNumber(), "1234567890ABCDEFGHIJ");
}

// A save replaces only the section it names and keeps the others, but the number sits on the root
// and is shared by all sections.
TEST(NJob, SectionsKeepTheirPlacesAndTheNumberFollowsTheLastSave) {
    TempDir dir;
    const std::string file = dir / "job.xml";
    NJob job;
    job.SetNumber("A1");
    job.SetRemarks("first");
    ASSERT_TRUE(job.Save(file, "PreCycle"));
    job.SetNumber("A2");
    job.SetRemarks("second");
    ASSERT_TRUE(job.Save(file, "PostCycle"));
    job.SetNumber("A3");
    job.SetRemarks("third");
    ASSERT_TRUE(job.Save(file, "PreCycle"));

    NXmlDocument document;
    ASSERT_EQ(document.LoadFile(file), NUtils::NXmlStatus::Ok);
    EXPECT_TRUE(document.HasDeclaration());
    const NXmlElement root = document.GetRoot("Job");
    ASSERT_TRUE(root);
    EXPECT_EQ(root.GetAttributeCount(), 1);
    EXPECT_EQ(root.GetAttribute("Number"), "A3");
    ASSERT_EQ(root.GetChildCount(), 2);
    // PreCycle was saved first and again last, and still comes before PostCycle: its content is
    // replaced where it stands, not appended as a second section.
    EXPECT_EQ(root.GetChild(0).GetName(), "PreCycle");
    EXPECT_EQ(root.GetChild(1).GetName(), "PostCycle");
    EXPECT_EQ(root.GetChild(0).FindChild("Remarks").GetText(), "third");
    EXPECT_EQ(root.GetChild(0).GetChildCount("Remarks"), 1);
    EXPECT_EQ(root.GetChild(1).FindChild("Remarks").GetText(), "second");

    NJob read;
    read.Load(file, "PostCycle");
    EXPECT_EQ(read.GetRemarks(), "second");
    // The PostCycle section was saved under number A2, but the later PreCycle save changed the
    // root to A3, and that is what loading any section gives.
    EXPECT_STREQ(read.GetNumber(), "A3");
}

TEST(NJob, LoadingAMissingSectionLeavesTheResetJobWithTheFileNumber) {
    TempDir dir;
    const std::string file = dir / "job.xml";
    NJob job;
    job.SetNumber("N7");
    job.SetFrameType(NJob::kRimless);
    ASSERT_TRUE(job.Save(file, "PreCycle"));

    NJob read;
    read.SetFrameType(NJob::kPlastic);
    read.DefineParameters();
    // A missing section is not an error: the status is Ok and the number still comes from the
    // root. Metal is the reset value, neither the Plastic set before nor the Rimless stored under
    // PreCycle, so no other section stands in.
    EXPECT_EQ(read.Load(file, "Cycle"), NUtils::NXmlStatus::Ok);
    EXPECT_STREQ(read.GetNumber(), "N7");
    EXPECT_EQ(read.GetFrameType(), NJob::kMetal);
    EXPECT_FALSE(read.GetRightEye()->HasMaterial());
    EXPECT_EQ(read.GetRightEye()->GetLastFrameType(), 0);
}

// The status tells an absent file from an unreadable one. The damaged text already holds a number
// and a true Valid before it breaks off, and neither may reach the job.
TEST(NJob, LoadingAMissingOrDamagedFileYieldsTheResetJobAndSaysWhy) {
    TempDir dir;
    NJob job;
    EXPECT_EQ(job.Load(dir / "none.xml", "PreCycle"), NUtils::NXmlStatus::Missing);
    EXPECT_EQ(job.GetFrameType(), NJob::kMetal);

    const std::string damaged = dir / "damaged.xml";
    WriteFile(damaged, "<Job Number=\"5\"><PreCycle><Valid>true</Valid>");
    job.DefineParameters();
    EXPECT_EQ(job.Load(damaged, "PreCycle"), NUtils::NXmlStatus::Malformed);
    EXPECT_FALSE(job.IsValid());
    EXPECT_STREQ(job.GetNumber(), "");
    // The damaged file is left as it was.
    EXPECT_EQ(ReadFile(damaged), "<Job Number=\"5\"><PreCycle><Valid>true</Valid>");
}

TEST(NJob, SavingOverAnotherDocumentStartsANewJobDocument) {
    TempDir dir;
    const std::string file = dir / "job.xml";
    WriteFile(file, "<?xml version=\"1.0\"?><Other><PreCycle/></Other>");
    NJob job;
    ASSERT_TRUE(job.Save(file, "Cycle"));
    NXmlDocument document;
    ASSERT_EQ(document.LoadFile(file), NUtils::NXmlStatus::Ok);
    // A root with another name is discarded whole, including its PreCycle child, so the new Job
    // root holds nothing but the saved Cycle section.
    EXPECT_FALSE(document.GetRoot("Other"));
    ASSERT_TRUE(document.GetRoot("Job"));
    EXPECT_EQ(document.GetRoot("Job").GetChildCount(), 1);

    // An existing root of another letter case is used, and its first attribute replaced.
    WriteFile(file, "<job Old=\"x\" Keep=\"y\"><a/></job>");
    // The save adds b beside the existing a, which makes two children. Old gives way to Number,
    // which is empty because this job never had one, and Keep stays.
    ASSERT_TRUE(job.Save(file, "b"));
    ASSERT_EQ(document.LoadFile(file), NUtils::NXmlStatus::Ok);
    const NXmlElement root = document.GetRoot("JOB");
    EXPECT_EQ(root.GetName(), "job");
    EXPECT_FALSE(root.HasAttribute("Old"));
    EXPECT_EQ(root.GetAttribute("Keep"), "y");
    EXPECT_EQ(root.GetAttribute("Number"), "");
    EXPECT_EQ(root.GetChildCount(), 2);

    // A "Number" that is not the first attribute gives way to the new one.
    WriteFile(file, "<Job Version=\"2\" Number=\"OLD\"><a/></Job>");
    job.SetNumber("NEW");
    ASSERT_TRUE(job.Save(file, "b"));
    NJob loaded;
    loaded.Load(file, "b");
    EXPECT_STREQ(loaded.GetNumber(), "NEW");
    ASSERT_EQ(document.LoadFile(file), NUtils::NXmlStatus::Ok);
    // Version stood first and is replaced by the new Number, and the old Number goes as well, so
    // two attributes become one.
    EXPECT_EQ(document.GetRoot("Job").GetAttributeCount(), 1);
}

TEST(NJob, SavingOverADamagedFileKeepsItAside) {
    TempDir dir;
    const std::string file = dir / "job.xml";
    const std::string damaged = "<Job Number=\"5\"><PreCycle><Valid>true";
    WriteFile(file, damaged);
    NJob job;
    job.SetNumber("6");
    ASSERT_TRUE(job.Save(file, "PreCycle"));
    // The unreadable content is kept byte for byte under the same name with ".bad" added, and a
    // fresh document then takes its place.
    EXPECT_EQ(ReadFile(file + ".bad"), damaged);
    NJob read;
    EXPECT_EQ(read.Load(file, "PreCycle"), NUtils::NXmlStatus::Ok);
    EXPECT_STREQ(read.GetNumber(), "6");

    // When it cannot be kept aside, it is not replaced.
    WriteFile(file, damaged);
    std::filesystem::remove(file + ".bad");
    std::filesystem::create_directory(file + ".bad");
    // A folder with a file in it now occupies the ".bad" name, so the damaged file cannot be put
    // there. The save has to give up, because going on would destroy the only copy.
    WriteFile(file + ".bad/x", "x");
    std::string error;
    EXPECT_FALSE(job.Save(file, "PreCycle", &error));
    EXPECT_NE(error.find("cannot be kept"), std::string::npos);
    EXPECT_EQ(ReadFile(file), damaged);
}

// Whatever stops a save, the file must hold either the complete old content or the complete new
// content.
TEST(NJob, FailedSaveKeepsTheOldFileAndReportsTheFailure) {
    TempDir dir;
    const std::string file = dir / "job.xml";
    NJob job;
    job.SetRemarks("old");
    ASSERT_TRUE(job.Save(file, "PreCycle"));
    const std::string before = ReadFile(file);

    job.SetRemarks("new");
    for (NUtils::NWriteFault fault :
         {NUtils::NWriteFault::FailCreate, NUtils::NWriteFault::FailWrite}) {
        // The fault is injected again ahead of each save, and the byte comparison afterwards shows
        // that neither failure touched the existing file.
        NUtils::InjectWriteFault(fault);
        std::string error;
        EXPECT_FALSE(job.Save(file, "PreCycle", &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ReadFile(file), before);
    }
    // A crash half-way leaves the old file in place too.
    NUtils::InjectWriteFault(NUtils::NWriteFault::CrashMidWrite);
    EXPECT_FALSE(job.Save(file, "PreCycle"));
    EXPECT_EQ(ReadFile(file), before);

    // A folder that does not exist, and a section name no reader could parse back.
    EXPECT_FALSE(job.Save(dir / "no/such/folder/job.xml", "PreCycle"));
    EXPECT_FALSE(job.Save(file, "Pre Cycle"));
    EXPECT_EQ(ReadFile(file), before);

    // Succeeds without any fault being cleared, so an injected fault does not outlast the failing
    // saves before it, and those saves leave nothing behind that blocks a later one.
    ASSERT_TRUE(job.Save(file, "PreCycle"));
    NJob read;
    read.Load(file, "PreCycle");
    EXPECT_EQ(read.GetRemarks(), "new");
}

// Takes addresses at several depths, from the job itself down to a parameter inside a lens, then
// runs the calls that rewrite the fields. These must assign in place: recreating an eye or a lens
// would leave the holders of the pointers with dead addresses.
TEST(NJob, FieldAddressesStayForTheJobsLife) {
    NJob job;
    char* number = job.GetNumberBuffer();
    int32_t* activeEye = job.GetActiveEyeRef();
    int32_t* frameType = job.GetFrameTypeRef();
    NEye* right = job.GetRightEye();
    int32_t* material = right->GetMaterialRef();
    NBoolParam* probe = &right->GetProbe2mmInParam();
    NLens* finished = right->GetFinishedLens();
    NDoubleParam* thickness = &finished->CenterThicknessParam();

    TempDir dir;
    const std::string file = dir / "job.xml";
    job.SetNumber("77");
    ASSERT_TRUE(job.Save(file, "PreCycle"));
    job.DefineParameters();
    job.Load(file, "PreCycle");
    job.ResetRunState();

    EXPECT_EQ(job.GetNumberBuffer(), number);
    // Reads the loaded number through the pointer taken before the load.
    EXPECT_STREQ(number, "77");
    EXPECT_EQ(job.GetActiveEyeRef(), activeEye);
    EXPECT_EQ(job.GetFrameTypeRef(), frameType);
    EXPECT_EQ(job.GetRightEye(), right);
    EXPECT_EQ(right->GetMaterialRef(), material);
    EXPECT_EQ(&right->GetProbe2mmInParam(), probe);
    EXPECT_EQ(right->GetFinishedLens(), finished);
    EXPECT_EQ(&finished->CenterThicknessParam(), thickness);

    // The edit items write through the addresses.
    *frameType = NJob::kCustom;
    // The size passed counts the closing NUL, hence the extra one. The getters see the new values
    // at once, so the job may not hold a second copy of these fields.
    std::snprintf(number, NJob::kNumberLength + 1, "%s", "A-9");
    EXPECT_EQ(job.GetFrameType(), NJob::kCustom);
    EXPECT_STREQ(job.GetNumber(), "A-9");
}
