/*
 * Drives whole records through DcsParseReply and checks what reaches the context's queue, the
 * status receiver and the error reporter. Most tests frame a few lines, parse them and pop the
 * queued record; a result of 1 goes with a record, 0 with an empty queue. The merge tests first
 * let DcsMergeFrameText rewrite a record with a stored frame's lines and then parse the outcome,
 * so framing, CRC and binary line lengths must survive the rewrite. Settings, hooks and option
 * files act through the fixture's shared context and directory, and therefore have to be set
 * before the parse they should affect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsParser.h"
#include "Comm/DcsTestSupport.h"

using namespace dcstest;

namespace {

// Fixture for single parses over the inherited context. Parse hands back result and record
// separately, so refusals can be tested; ParseOk is for lines that must be accepted.
class DcsParser : public DcsTest {
protected:
    // Parses the framed lines; answers the parse result and the queued record (if any).
    int Parse(const std::string& lines, std::unique_ptr<DCSInStruct>& record,
              const std::string& expected = "") {
        std::string text = Framed(lines);
        const int result = DcsParseReply(mContext, text, expected, false);
        // An empty queue gives a null pointer here. Popping after each parse also keeps one case's
        // record from being taken for the next one's.
        record = mContext.Queue().PopFront();
        return result;
    }
    std::unique_ptr<DCSInStruct> ParseOk(const std::string& lines) {
        std::unique_ptr<DCSInStruct> record;
        EXPECT_EQ(Parse(lines, record), 1) << lines;
        if (!record)
            record = std::make_unique<DCSInStruct>();
        return record;
    }
};

// Builds the angles expected of an evenly spaced trace. Angles are in hundredths of a degree, so
// Steps(4, 9000) gives 0, 9000, 18000 and 27000, a full turn of 36000 split by four.
std::vector<double> Steps(int count, int step) {
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(i * step);
    return v;
}

// Binary trace bytes escaped as the host sends them.
std::string Escaped(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        // Each of these bytes becomes ESC followed by the byte with its top bit set: CR, 0x0D, is
        // sent as 0x1B 0x8D. ESC itself has to be in the list, or a data byte 0x1B would be read
        // as the start of a pair.
        if (b == '\r' || b == '\n' || b == 0x1B || b == 0x1C || b == 0x1E || b == 0x11) {
            out.push_back(DcsBytes::ESC);
            out.push_back(static_cast<char>(b | 0x80));
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

}  // namespace

namespace {

// A record's lines and what its parse must hold.
struct LabelCase {
    const char* lines;
    std::function<void(const DCSInStruct&)> check;
};

// Numbers, texts and the eyes' fields.
std::vector<LabelCase> ValueCases() {
    return {
        {"BSIZ=45.5\r\n",
         [](const DCSInStruct& r) {
             // A single value on this label counts for both eyes, so the left eye must hold 45.5
             // too.
             EXPECT_FLOAT_EQ(r.Right.BSIZ.value, 45.5F);
             EXPECT_TRUE(r.Left.BSIZ.present);
             EXPECT_FLOAT_EQ(r.Left.BSIZ.value, 45.5F);
         }},
        {"BSIZ=45.5;?\r\n",
         [](const DCSInStruct& r) {
             // The explicit "?" blocks that copying: the left eye was named and is unknown, which
             // differs from a missing second field.
             EXPECT_TRUE(r.Right.BSIZ.present);
             EXPECT_FALSE(r.Left.BSIZ.present);
         }},
        {"BCOCIN=2.03\r\n",
         [](const DCSInStruct& r) {
             // Whether a lone value spreads to the left eye depends on the label. BCOCIN keeps it
             // on the right, unlike BSIZ above.
             EXPECT_FLOAT_EQ(r.Right.BCOCIN.value, 2.03F);
             EXPECT_FALSE(r.Left.BCOCIN.present);
         }},
        {"SPH=?;-1.25\r\n",
         [](const DCSInStruct& r) {
             // The first field is the right eye's and the second the left's. An unknown value
             // keeps the unset marker, so code that reads it without looking at present gets no
             // stray zero.
             EXPECT_FALSE(r.Right.SPH.present);
             EXPECT_EQ(r.Right.SPH.value, kDcsUnsetFloat);
             EXPECT_FLOAT_EQ(r.Left.SPH.value, -1.25F);
         }},
        {"EYESIZ=48\r\nEYESIZ=?\r\n",
         [](const DCSInStruct& r) {
             // The last line of a label wins even when it is "?": the earlier 48 is wiped, not
             // kept.
             EXPECT_FALSE(r.EYESIZ.present);
             EXPECT_EQ(r.EYESIZ.value, kDcsUnsetInt);
         }},
        {"BSIZ=abc;12\r\nLMATID=x\r\nDBL=none\r\n",
         [](const DCSInStruct& r) {
             // A field without a number does not make a value present.
             EXPECT_FALSE(r.Right.BSIZ.present);
             // Each field is judged by itself, so "abc" for the right eye does not cost the left
             // eye its 12.
             EXPECT_TRUE(r.Left.BSIZ.present);
             EXPECT_FALSE(r.Right.LMATID.present);
             EXPECT_FALSE(r.Left.LMATID.present);
             EXPECT_FALSE(r.DBL.present);
         }},
        {"BEVP=4\r\nHICRV=3\r\nLTYP=SV;?\r\n",
         [](const DCSInStruct& r) {
             // BEVP spreads its single value to both eyes and HICRV does not. LTYP is text, where
             // "?" is stored as it stands instead of meaning unknown.
             EXPECT_EQ(r.Left.BEVP.value, 4);
             EXPECT_FALSE(r.Left.HICRV.present);
             EXPECT_EQ(r.Right.LTYP.value, "SV");
             EXPECT_EQ(r.Left.LTYP.value, "?");
         }},
        {"FRAM=\"Rx;7=A\"\r\nFMFR=ZEK\r\nJOB=\"23546\"\r\nDO=B\r\n_ORIGINALDO=?\r\n",
         [](const DCSInStruct& r) {
             // Quotes protect both separators, so ";" and "=" stay inside the text, and the quotes
             // themselves are dropped.
             EXPECT_EQ(r.FRAM.value, "Rx;7=A");
             EXPECT_EQ(r.FMFR.value, "ZEK");
             EXPECT_EQ(r.Job.value, "23546");
             EXPECT_EQ(r.Do, 'B');
             EXPECT_TRUE(r.DoValid);
             EXPECT_FALSE(r.OriginalDoValid);
         }},
        {"GARBAGE LINE\r\nEYESIZ=52\r\n",
         [](const DCSInStruct& r) { EXPECT_EQ(r.EYESIZ.value, 52); }},
    };
}

// Traces, shelves, bevels, drills and the record's status.
std::vector<LabelCase> FeatureCases() {
    return {
        {"TRCFMT=1;4;U;R;F\r\nR=2828;2828;2828;2828\r\nA=4500;13500;22500;31500\r\n",
         [](const DCSInStruct& r) {
             // Kind U takes its angles from the A line, in step with the radii.
             EXPECT_EQ(r.Right.Radii, std::vector<double>(4, 2828));
             EXPECT_EQ(r.Right.Angles, (std::vector<double>{4500, 13500, 22500, 31500}));
             EXPECT_EQ(r.Right.Trace.Kind, 'U');
         }},
        {"TRCFMT=1;4;E;R;F\r\nR=2828;2828\r\nR=2828;2828\r\nA=1;2;3;4\r\n",
         [](const DCSInStruct& r) {
             // Successive R lines add up until the four announced points are there. With kind E
             // the A line is ignored and the angles are computed, 36000 / 4 = 9000 apart.
             EXPECT_EQ(r.Right.Radii.size(), 4U);
             EXPECT_EQ(r.Right.Angles, Steps(4, 9000));
         }},
        {"TRCFMT=5;2;U;L;F\r\nR=29.00;29.5\r\n",
         [](const DCSInStruct& r) {
             // Format 5 gives radii with decimals; they are stored in hundredths like the others,
             // so 29.00 becomes 2900.
             EXPECT_EQ(r.Left.Radii, (std::vector<double>{2900, 2950}));
             EXPECT_TRUE(r.Right.Radii.empty());
         }},
        {"R=1;2\r\nTRCFMT=1;3;E;X;F\r\nR=5\r\n",
         [](const DCSInStruct& r) {
             // Radii before a header, and a header naming no eye, feed no trace.
             EXPECT_TRUE(r.Right.Radii.empty());
             EXPECT_TRUE(r.Left.Radii.empty());
         }},
        {"_SHLFFMT=1;3;E;L;F\r\n_S=10;11;?;12\r\n",
         [](const DCSInStruct& r) {
             // Neither the "?" nor the 12 behind it yields a radius. The angles still follow the
             // announced count of three, 36000 / 3 = 12000 apart, so the two lists can differ in
             // length.
             EXPECT_EQ(r.Left.ShelfRadii, (std::vector<double>{10, 11}));
             EXPECT_EQ(r.Left.ShelfAngles, Steps(3, 12000));
         }},
        {"_BEVEL=B;1;1000;2000\r\n_BEVEL=L;2;100;200\r\n",
         [](const DCSInStruct& r) {
             // A bevel for both eyes is kept as sent on the right and mirrored about the vertical
             // on the left. 1000 to 2000 turns into 18000 - 2000 = 16000 to 18000 - 1000 = 17000;
             // the ends swap so that start stays below end. The second line names the left eye
             // itself, so its 100 is not mirrored.
             ASSERT_EQ(r.Right.CustomBevels.size(), 1U);
             EXPECT_EQ(r.Right.CustomBevels[0].StartAngle, 1000);
             EXPECT_EQ(r.Right.CustomBevels[0].EndAngle, 2000);
             ASSERT_EQ(r.Left.CustomBevels.size(), 2U);
             EXPECT_EQ(r.Left.CustomBevels[0].Eye, 'B');
             EXPECT_EQ(r.Left.CustomBevels[0].Type, 1);
             EXPECT_EQ(r.Left.CustomBevels[0].StartAngle, 16000);
             EXPECT_EQ(r.Left.CustomBevels[0].EndAngle, 17000);
             EXPECT_EQ(r.Left.CustomBevels[1].StartAngle, 100);
         }},
        {"_BEVEL=B;1;30000;35000\r\n",
         [](const DCSInStruct& r) {
             // Here mirroring goes below zero and a full turn is added: 18000 - 35000 + 36000 =
             // 19000, and 18000 - 30000 + 36000 = 24000.
             EXPECT_EQ(r.Left.CustomBevels.at(0).StartAngle, 19000);
             EXPECT_EQ(r.Left.CustomBevels.at(0).EndAngle, 24000);
         }},
        {"_ZEK_LBEVEL=10;20;30;40;F;1.5\r\n",
         [](const DCSInStruct& r) {
             const LocalBevelStruct& right = r.Right.LocalBevels.at(0);
             const LocalBevelStruct& left = r.Left.LocalBevels.at(0);
             // These angles are in whole degrees, so the mirror is 180 minus the angle, taken in
             // reverse order: 180 - 40 = 140 comes first and 180 - 10 = 170 last.
             EXPECT_FLOAT_EQ(right.Angle[0], 10);
             EXPECT_FLOAT_EQ(left.Angle[0], 140);
             EXPECT_FLOAT_EQ(left.Angle[1], 150);
             EXPECT_FLOAT_EQ(left.Angle[2], 160);
             EXPECT_FLOAT_EQ(left.Angle[3], 170);
             EXPECT_EQ(left.Kind, 'F');
             EXPECT_FLOAT_EQ(left.Value, 1.5F);
         }},
        {"_ZEK_BEVA=F;12;D;5\r\n",
         [](const DCSInStruct& r) {
             // The left eye takes the first letter and number, F and 12, although a second pair
             // follows on the line.
             EXPECT_TRUE(r.Left.EdgeAnglePresent);
             EXPECT_EQ(r.Left.EdgeAngle, 'F');
             EXPECT_FLOAT_EQ(r.Left.EdgeAngleValue, 12);
         }},
        {"_ZEK_BEVA=F;?\r\n",
         [](const DCSInStruct& r) {
             // The letter and its number have separate flags, since a line can give the first and
             // leave the second unknown.
             EXPECT_TRUE(r.Right.EdgeAnglePresent);
             EXPECT_FALSE(r.Right.EdgeAngleValuePresent);
         }},
        {"DRILLE=B;C;19.7;-1.7;;;;;0;F;;\r\n_DRILLE=R;BNR;1;2;1.2;3;4;-0.5;2.9;A;5;6;7;8\r\n",
         [](const DCSInStruct& r) {
             // Both spellings of the label feed one list, in line order. Empty fields of the first
             // drill fall back to defaults: diameter 1.0 and an end point equal to the start,
             // while depth and angle stay unset. In the second, the feature type 2.9 is cut to 2,
             // not rounded.
             ASSERT_EQ(r.Drills.size(), 2U);
             const DrillEStruct& a = r.Drills[0];
             EXPECT_EQ(a.Eye, 'B');
             EXPECT_EQ(a.Reference, "C");
             EXPECT_FLOAT_EQ(a.StartX, 19.7F);
             EXPECT_FLOAT_EQ(a.Diameter, 1.0F);
             EXPECT_FLOAT_EQ(a.EndX, 19.7F);
             EXPECT_FLOAT_EQ(a.EndY, -1.7F);
             EXPECT_EQ(a.DepthValue, kDcsUnsetFloat);
             EXPECT_EQ(a.FeatureType, 0);
             EXPECT_EQ(a.AngleMode, "F");
             EXPECT_EQ(a.LateralAngle, kDcsUnsetFloat);
             const DrillEStruct& b = r.Drills[1];
             EXPECT_EQ(b.Reference, "BNR");
             EXPECT_FLOAT_EQ(static_cast<float>(b.DepthValue), -0.5F);
             EXPECT_EQ(b.FeatureType, 2);
             EXPECT_EQ(b.AngleMode, "A");
             EXPECT_FLOAT_EQ(b.VerticalAngle, 6);
             EXPECT_FLOAT_EQ(b.Extra2, 8);
         }},
        {"STATUS=5\r\nDEF=CORVAN x;4711\r\n",
         [](const DCSInStruct& r) {
             // Status 5 does not stop a record from being queued. The definition name ends at the
             // first blank, and the second field of DEF becomes the request number.
             EXPECT_EQ(r.Status, 5);
             EXPECT_EQ(r.DefinitionName, "CORVAN");
             EXPECT_EQ(r.RequestNumber.value, 4711);
         }},
        {"STATUS=14\r\n", [](const DCSInStruct& r) { EXPECT_EQ(r.Status, 14); }},
        {"STATUS=10000\r\nJOB=5\r\n", [](const DCSInStruct& r) { EXPECT_EQ(r.Job.value, "5"); }},
    };
}

}  // namespace

TEST_F(DcsParser, ReadsValuesByTheirLabelKinds) {
    for (const auto& cases : {ValueCases(), FeatureCases()}) {
        for (const LabelCase& c : cases) {
            // Adds the record's lines to any failure inside the check, which otherwise could not
            // tell which case it came from.
            SCOPED_TRACE(c.lines);
            // The returned pointer is a temporary that lives to the end of this statement, so a
            // check must not keep a reference to the record.
            c.check(*ParseOk(c.lines));
        }
    }
}

// Each of these records must be dropped whole, leaving nothing half read in the queue. An answer
// has to match completely, so "ED" does not pass for "EDG", and point counts that are negative or
// too large are refused; 2401 is already too many for a shelf.
TEST_F(DcsParser, RefusedRecordsQueueNothing) {
    struct Case {
        const char* lines;
        const char* expected;
    } cases[] = {
        {"ANS=XYZ\r\nJOB=1\r\n", "EDG"},
        {"ANS=ED\r\n", "EDG"},
        {"STATUS=2\r\n", ""},
        {"SHLFFMT=1;2401;E;R;F\r\n", ""},
        {"TRCFMT=1;99999999;E;R;F\r\n", ""},
        {"TRCFMT=1;-4;E;R;F\r\n", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DCSInStruct> record;
        EXPECT_EQ(Parse(c.lines, record, c.expected), 0) << c.lines;
        EXPECT_EQ(record, nullptr) << c.lines;
    }
    std::unique_ptr<DCSInStruct> accepted;
    // The counterpart to the first two cases: the same expected answer lets the record through
    // when the line matches it.
    EXPECT_EQ(Parse("ANS=EDG\r\n", accepted, "EDG"), 1);
    EXPECT_EQ(accepted->Answer.value, "EDG");
}

TEST_F(DcsParser, WrongAnswerPostsStatus2) {
    std::unique_ptr<DCSInStruct> record;
    EXPECT_EQ(Parse("ANS=INI\r\n", record, "1234"), 0);
    // Comparing the whole list also proves that the code is posted once and that no other status
    // goes with it.
    EXPECT_EQ(mReceiver.Codes(), std::vector<int>{2});
}

// A STATUS of 1 is the host's refusal. It queues no record but is announced twice, as a status to
// the receiver and as an error report that names the job.
TEST_F(DcsParser, HostRefusalPostsItsTextAndReportsTheJob) {
    std::unique_ptr<DCSInStruct> record;
    EXPECT_EQ(Parse("JOB=1234\r\nSTATUS=1;Job not found\r\n", record), 0);
    EXPECT_EQ(record, nullptr);
    const std::vector<DcsHostStatus> statuses = mReceiver.Statuses();
    ASSERT_EQ(statuses.size(), 1U);
    // The posted code is not the host's own number: status 1 on the line arrives at the receiver
    // as 3, with the host's text beside it.
    EXPECT_EQ(statuses[0].Code, 3);
    EXPECT_EQ(statuses[0].Text, "Job not found");
    const std::vector<Report> reports = mReporter.Reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0].Number, 1014);
    // The job number comes from the JOB line of the same refused record, so its value must still
    // be at hand when the report is built.
    EXPECT_EQ(reports[0].Text, "1234 (Job not found)");
}

// With automation on, DisplayMessages decides about both the report and the lamp. The same refusal
// is parsed twice, first with messages off and then with them on.
TEST_F(DcsParser, HostRefusalUnderAutomationLightsTheRedLampOnlyWhenMessagesAreShown) {
    struct Lights : DcsTowerLights {
        std::vector<bool> calls;
        void ShowHostRefusal(bool on) override { calls.push_back(on); }
    } lights;
    DcsSettings settings;
    settings.Automation = 1;
    settings.DisplayMessages = 0;
    mContext.SetSettings(settings);
    mContext.SetTowerLights(&lights, true);
    std::unique_ptr<DCSInStruct> record;
    Parse("JOB=1\r\nSTATUS=1;No\r\n", record);
    EXPECT_TRUE(mReporter.Reports().empty());
    settings.DisplayMessages = 1;
    // The setting takes effect only once it is handed to the context again; changing the local
    // struct is not enough.
    mContext.SetSettings(settings);
    Parse("JOB=1\r\nSTATUS=1;No\r\n", record);
    EXPECT_EQ(mReporter.Reports().size(), 1U);
    // The list gathers calls from both parses. One on and one off therefore mean that the silent
    // first parse never touched the lamp and that the second did not leave it lit.
    EXPECT_EQ(lights.calls, (std::vector<bool>{true, false}));
}

TEST_F(DcsParser, IgnoreSectionSkipsLabelsWhateverTheirCase) {
    // The lower-case entry must still match EYESIZ. FTYP stands under another section heading,
    // which ends the ignore list, so that label is read as usual.
    testsupport::WriteFile(mDir / "setup/optionsdcs.ini",
                           "[Ignore]\r\neyesiz\r\n\r\n[Other]\r\nFTYP\r\n");
    auto record = ParseOk("EYESIZ=48\r\nFTYP=3\r\n");
    EXPECT_FALSE(record->EYESIZ.present);
    EXPECT_EQ(record->FTYP.value, 3);
}

TEST_F(DcsParser, DecodesFormat3Differences) {
    // 1000, +127, -127, absolute 3000, -1
    const std::vector<uint8_t> bytes = {0xE8, 0x03, 0x7F, 0x81, 0x80, 0xB8, 0x0B, 0xFF};
    // The first two bytes are the start value, low byte first: 0xE8 0x03 is 0x03E8, or 1000. Later
    // bytes are signed steps, and 0x80 announces a fresh 16-bit absolute value, here 0xB8 0x0B for
    // 3000.
    auto record = ParseOk("TRCFMT=3;5;E;R;F\r\nR=" + Escaped(bytes) + "\r\nJOB=9\r\n");
    EXPECT_EQ(record->Right.Radii, (std::vector<double>{1000, 1127, 1000, 3000, 2999}));
    // None of these eight bytes needs escaping, so the length equals the unescaped data.
    EXPECT_EQ(record->Right.BinaryTraceLength, 8);
    EXPECT_EQ(record->Job.value, "9");
}

TEST_F(DcsParser, DecodesFormats2And4WithEscapedControlBytes) {
    // 16-bit 0x0D0A (CR LF as data), switch to 8 bits, +27 (ESC as data), switch to 4 bits,
    // +1, -1, back to 8 bits, -2; then 16-bit absolute values in format 2.
    const std::vector<uint8_t> four = {0x0A, 0x0D, 0x00, 0x80, 0x1B, 0x80, 0x1F, 0x8F, 0xE0};
    auto record = ParseOk("TRCFMT=4;5;E;L;F\r\nR=" + Escaped(four) + "\r\n");
    // The steps between the radii are 27, 28, 27 and -2. An 8-bit code is the step itself, while a
    // 4-bit code changes the previous step: 27 + 1 = 28, then 28 - 1 = 27. The final 8-bit -2
    // starts afresh, which gives 82 - 2 = 80.
    EXPECT_EQ(record->Left.Radii,
              (std::vector<double>{0x0D0A, 0x0D0A + 27, 0x0D0A + 55, 0x0D0A + 82, 0x0D0A + 80}));
    // The length counts bytes as received, escapes included: nine data bytes, three of them sent
    // as pairs, make twelve.
    EXPECT_EQ(record->Left.BinaryTraceLength, static_cast<int32_t>(Escaped(four).size()));

    const std::vector<uint8_t> two = {0x10, 0x27, 0x1E, 0x00, 0x00, 0x1C};
    record = ParseOk("TRCFMT=2;3;E;R;F\r\nR=" + Escaped(two) + "\r\n");
    // Format 2 is plain 16-bit values, low byte first: 0x10 0x27 is 10000, 0x1E 0x00 is 30 and
    // 0x00 0x1C is 7168.
    EXPECT_EQ(record->Right.Radii, (std::vector<double>{10000, 30, 7168}));
}

TEST_F(DcsParser, UnescapedControlBytesInBinaryDataAreDataNotLineOrRecordEnds) {
    // The same six bytes as in the format 2 case, but sent raw. Taken for control bytes, 0x1E
    // would end the record and 0x1C would begin another.
    const std::string data("\x10\x27\x1E\x00\x00\x1C", 6);
    auto record = ParseOk("TRCFMT=2;3;E;R;F\r\nR=" + data + "\r\nEYESIZ=50\r\n");
    EXPECT_EQ(record->Right.Radii, (std::vector<double>{10000, 30, 7168}));
    // Reading the line behind the trace shows that the scanner found the true end of the binary
    // data.
    EXPECT_EQ(record->EYESIZ.value, 50);
}

TEST_F(DcsParser, RadiiAfterAnUnreadableTraceFormatAreNotDecodedAsBinary) {
    const std::string data("\x10\x27\x20\x27", 4);
    // The second header has no readable format, so format 2 of the first must not carry over to
    // its R line. The same data follows both headers to make a leak visible as left radii.
    auto r = ParseOk("TRCFMT=2;2;E;R;F\r\nR=" + data + "\r\nTRCFMT=?;2;E;L;F\r\nR=" + data +
                     "\r\nEYESIZ=50\r\n");
    // 0x20 0x27 is 0x2720, or 10016, after 10000 for the first pair.
    EXPECT_EQ(r->Right.Radii, (std::vector<double>{10000, 10016}));
    EXPECT_TRUE(r->Left.Radii.empty());
    EXPECT_EQ(r->EYESIZ.value, 50);
}

TEST_F(DcsParser, ShortBinaryDataStopsWithoutOverrun) {
    // The header announces 400 points, but the single byte is only half of the 16-bit start value.
    // Decoding has to give up without a radius and leave the next line intact.
    auto record = ParseOk("TRCFMT=4;400;E;R;F\r\nR=\x10\r\nEYESIZ=50\r\n");
    EXPECT_TRUE(record->Right.Radii.empty());
    EXPECT_EQ(record->EYESIZ.value, 50);
}

TEST_F(DcsParser, EquiangularTraceOf400PointsHasAnglesEvery90) {
    std::string lines = "TRCFMT=1;400;E;R;F\r\n";
    // Forty lines of ten values fill the 400 announced points, and 36000 / 400 gives the step of
    // 90.
    for (int i = 0; i < 40; ++i)
        lines += "R=2900;2900;2900;2900;2900;2900;2900;2900;2900;2900\r\n";
    auto record = ParseOk(lines);
    EXPECT_EQ(record->Right.Radii.size(), 400U);
    EXPECT_EQ(record->Right.Angles, Steps(400, 90));
}

TEST_F(DcsParser, DecodesTheRealFormat4Capture) {
    const std::string path = DcsReference("derived/vcforum-5182-fmt4-decoded.txt");
    if (path.empty())
        GTEST_SKIP() << "reference data not available";
    std::ifstream in(path);
    std::string line, hex;
    std::vector<double> expected;
    while (std::getline(in, line)) {
        // The reference file holds both sides of the test: a comment line with the captured bytes
        // in hex, and R lines with the radii they should decode to.
        if (line.rfind("# 5d", 0) == 0)
            hex = line.substr(2);
        if (line.rfind("R=", 0) == 0) {
            std::stringstream values(line.substr(2));
            std::string v;
            while (std::getline(values, v, ';'))
                expected.push_back(std::stod(v));
        }
    }
    std::string payload;
    std::stringstream bytes(hex);
    std::string b;
    while (bytes >> b)
        payload.push_back(static_cast<char>(std::stoi(b, nullptr, 16)));
    // Guards the test's own reading of the file; a changed or cut hex line would otherwise look
    // like a decoder failure.
    ASSERT_EQ(payload.size(), 283U);
    // The payload goes in as captured, without Escaped, and the header keeps its odd blanks, which
    // the parser must tolerate. The 283 bytes stand for 512 points, so most points take far less
    // than 16 bits.
    auto record = ParseOk("TRCFMT=  4;512 ;E; R;F\r\nR=" + payload + "\r\n");
    EXPECT_EQ(record->Right.BinaryTraceLength, 283);
    ASSERT_EQ(record->Right.Radii.size(), 512U);
    ASSERT_EQ(expected.size(), 512U);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(record->Right.Radii[i], expected[i]) << i;
}

TEST_F(DcsParser, ReadsRealLabFiles) {
    const std::string gt = DcsReference("samples/omafiledesigner-gt3000-400pt.oma");
    const std::string lms = DcsReference("samples/lensprotocol-R360_3.oma");
    const std::string fmt6 = DcsReference("samples/lensprotocol-TRCFMT6.oma");
    if (gt.empty() || lms.empty() || fmt6.empty())
        GTEST_SKIP() << "reference data not available";

    auto record = ParseOk(testsupport::ReadFile(gt));
    EXPECT_EQ(record->Job.value, "23546");
    EXPECT_EQ(record->Right.Radii.size(), 400U);
    EXPECT_EQ(record->Left.Radii.size(), 400U);
    EXPECT_EQ(record->Right.Radii[0], 2550);

    record = ParseOk(testsupport::ReadFile(lms));
    EXPECT_EQ(record->Job.value, "L424775600");
    EXPECT_EQ(record->Status, 0);
    EXPECT_EQ(record->Right.BEVP.value, 2);
    EXPECT_FLOAT_EQ(record->Right.CIRC.value, 150.759F);
    EXPECT_EQ(record->Right.Radii.size(), 360U);
    EXPECT_EQ(record->Left.Radii.size(), 360U);

    // A vendor's own trace encoding is refused; the rest of the record is read.
    record = ParseOk(testsupport::ReadFile(fmt6));
    EXPECT_TRUE(record->Right.Radii.empty());
    EXPECT_EQ(record->Right.BEVP.value, 4);
    EXPECT_TRUE(record->Right.GDEPTH.present);
}

TEST_F(DcsParser, MergeReplacesLabelsAndFlagsTheirGroups) {
    std::string record =
        Framed("JOB=77\r\nFRAM=Old\r\nEYESIZ=40\r\nPRVM=1;1\r\nTRCFMT=1;2;E;R;F\r\nR=1;2\r\n");
    const std::string frame =
        "FMFR=ZEK\nFRAM=Square\nEYESIZ=48\nPRVM=2;2\nGBASE=4;4\nTRCFMT=1;2;E;R;F\nR=3000;3100\n";
    DcsFrameOverrides o;
    // The merge rewrites the record in place and fills the overrides. Its frame lines end in LF
    // alone, while the record uses CR LF.
    ASSERT_TRUE(DcsMergeFrameText(mContext, record, frame, o));
    // The CRC has to match only when the context's CRC flag is on; with the flag off, either
    // outcome is accepted.
    EXPECT_TRUE(DcsCheckRecordCrc(record) || !mContext.GetCrcFlag());
    const int result = DcsParseReply(mContext, record, "", false);
    EXPECT_EQ(result, 1);
    auto parsed = mContext.Queue().PopFront();
    // The stored frame has no JOB line, so the record keeps its own.
    EXPECT_EQ(parsed->Job.value, "77");
    EXPECT_EQ(parsed->FRAM.value, "Square");
    EXPECT_EQ(parsed->EYESIZ.value, 48);
    EXPECT_EQ(parsed->Right.Radii, (std::vector<double>{3000, 3100}));
    // The merge answers the label groups the frame supplied.
    EXPECT_EQ(o.Get(9), 1);   // R
    EXPECT_EQ(o.Get(16), 1);  // GBASE
    EXPECT_EQ(o.Get(21), 1);  // PRVM
    EXPECT_EQ(o.Get(22), 0);  // PRVA
    EXPECT_EQ(o.Get(15), 1);
    EXPECT_EQ(o.Get(1), 0);
}

TEST_F(DcsParser, MergeKeepsBinaryTraceDataWithNulBytes) {
    // With its NULs and the FS byte 0x1C, this data breaks if the merge copies it as a C string or
    // splits it at control bytes. It decodes to 10000, 0 and 28.
    const std::string data("\x10\x27\x00\x00\x1C\x00", 6);
    std::string record = Framed("TRCFMT=2;3;E;R;F\r\nR=" + data + "\r\nFRAM=Old\r\n");
    DcsFrameOverrides overrides;
    ASSERT_TRUE(DcsMergeFrameText(mContext, record, "FRAM=New\n", overrides));
    EXPECT_EQ(DcsParseReply(mContext, record, "", false), 1);
    auto parsed = mContext.Queue().PopFront();
    EXPECT_EQ(parsed->Right.Radii, (std::vector<double>{10000, 0, 28}));
    EXPECT_EQ(parsed->FRAM.value, "New");
}

TEST_F(DcsParser, MergeTakesAStoredFramesBinaryTraceWholeWithTheLinesAfterIt) {
    const std::string data("\x10\x27\x00\x00\x1C\x00", 6);
    const std::string frame = "TRCFMT=2;3;E;R;F\nR=" + data + "\nFRAM=New\n";
    std::string record = Framed("FRAM=Old\r\nTRCFMT=1;2;E;R;F\r\nR=1;2\r\n");
    DcsFrameOverrides overrides;
    ASSERT_TRUE(DcsMergeFrameText(mContext, record, frame, overrides));
    EXPECT_EQ(DcsParseReply(mContext, record, "", false), 1);
    auto parsed = mContext.Queue().PopFront();
    // The old trace was text in format 1. Header and radii must be replaced together, or binary
    // bytes would be read under a text header.
    EXPECT_EQ(parsed->Right.Radii, (std::vector<double>{10000, 0, 28}));
    // FRAM follows the binary line in the stored frame, so its new value shows that the merge went
    // on behind the trace.
    EXPECT_EQ(parsed->FRAM.value, "New");
    // A stored frame kept as a whole record brings its lines, not its framing.
    std::string other = Framed("FRAM=Old\r\nJOB=5\r\n");
    ASSERT_TRUE(DcsMergeFrameText(mContext, other, Framed("FRAM=Framed\r\n"), overrides));
    // Both lines here are plain text, so each framing byte found in the record is real framing and
    // can simply be counted.
    EXPECT_EQ(std::count(other.begin(), other.end(), DcsBytes::FS), 1);
    EXPECT_EQ(std::count(other.begin(), other.end(), DcsBytes::RS), 1);
    EXPECT_EQ(DcsParseReply(mContext, other, "", false), 1);
    parsed = mContext.Queue().PopFront();
    EXPECT_EQ(parsed->FRAM.value, "Framed");
    EXPECT_EQ(parsed->Job.value, "5");
}

// Format-3 radii 2500, 2500, 2501 (a 16-bit start, then signed steps): the bytes hold NULs.
const std::string kBinary3("\xC4\x09\x00\x01", 4);

// The framing a merged record must keep: FS, the RS that ends its data, a matching CRC line
// (the CRC flag is on) and GS.
void ExpectFramed(const std::string& record) {
    // Stops the helper before front and back are called on an empty string. It returns from the
    // helper only, so the calling test goes on.
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.front(), DcsBytes::FS);
    EXPECT_EQ(record.back(), DcsBytes::GS);
    EXPECT_NE(DcsFindDataEnd(record), std::string::npos);
    EXPECT_TRUE(DcsCheckRecordCrc(record));
}

TEST_F(DcsParser, MergeMovesATraceHeaderAndItsRadiiAsOneBlockPerEye) {
    // With the flag on, a merged record must carry a CRC line that fits its new content, which
    // ExpectFramed then checks.
    mContext.SetCrcFlag(true);
    struct Case {
        const char* what;
        std::string frame;
        std::vector<double> right;
        std::vector<double> left;
    } cases[] = {
        {"text radii of no eye are left out; the binary trace stays",
         "R=2600;2600;2600\nFRAM=New\n",
         {2500, 2500, 2501},
         {2700, 2700}},
        {"the right eye's trace replaces the right eye's only",
         "TRCFMT=1;3;E;R;F\nR=2600;2600;2600\nFRAM=New\n",
         {2600, 2600, 2600},
         {2700, 2700}},
        {"a binary left trace replaces the text one",
         "TRCFMT=3;3;E;L;F\nR=" + kBinary3 + "\n",
         {2500, 2500, 2501},
         {2500, 2500, 2501}},
    };
    for (const Case& c : cases) {
        DcsFrameOverrides overrides;
        // The record mixes a binary right trace with a text left one. A merge that moved R lines
        // without their headers would put radii under the wrong eye or the wrong format.
        std::string record = Framed("JOB=1\r\nFRAM=Old\r\nTRCFMT=3;3;E;R;F\r\nR=" + kBinary3 +
                                    "\r\nTRCFMT=1;2;E;L;F\r\nR=2700;2700\r\n");
        ASSERT_TRUE(DcsMergeFrameText(mContext, record, c.frame, overrides)) << c.what;
        ExpectFramed(record);
        // Stops on a refused parse, since the popped record is dereferenced next.
        ASSERT_EQ(DcsParseReply(mContext, record, "", false), 1) << c.what;
        auto parsed = mContext.Queue().PopFront();
        EXPECT_EQ(parsed->Right.Radii, c.right) << c.what;
        EXPECT_EQ(parsed->Left.Radii, c.left) << c.what;
        EXPECT_EQ(parsed->Job.value, "1") << c.what;
    }
    // Radii of no eye supply no trace: the radius group is not flagged.
    std::string record = Framed("JOB=1\r\n");
    DcsFrameOverrides overrides;
    ASSERT_TRUE(DcsMergeFrameText(mContext, record, "R=2600;2600\nFRAM=New\n", overrides));
    EXPECT_EQ(overrides.Get(9), 0);
}

TEST_F(DcsParser, MergeKeepsTheRecordsFramingAndLineKindsOrAnswersFalse) {
    mContext.SetCrcFlag(true);
    // FRAM and EYESIZ stand behind the binary trace on purpose: they can be read only if that line
    // keeps its exact length and line end.
    const std::string original =
        Framed("JOB=2\r\nTRCFMT=3;3;E;R;F\r\nR=" + kBinary3 + "\r\nFRAM=Old\r\nEYESIZ=50\r\n");
    struct Case {
        const char* what;
        std::string frame;
        std::vector<double> right;
        const char* model;
    } cases[] = {
        {"a binary last line without a line end",
         "FRAM=New\nTRCFMT=3;3;E;R;F\nR=" + std::string("\xD0\x07\x01\x01", 4),
         {2000, 2001, 2002},
         "New"},
        {"frame text that stops at a NUL",
         std::string("FRAM=New\0EYESIZ=9\n", 18),
         {2500, 2500, 2501},
         "New"},
        {"a trace header without radii", "TRCFMT=1;3;E;R;F\nFRAM=New", {2500, 2500, 2501}, "New"},
        {"a framed stored record", Framed("FRAM=New\r\nTRCFMT=1;1;E;R;F\r\nR=2222"), {2222}, "New"},
    };
    for (const Case& c : cases) {
        DcsFrameOverrides overrides;
        // Each case starts from a fresh copy because the merge changes its record in place.
        std::string record = original;
        ASSERT_TRUE(DcsMergeFrameText(mContext, record, c.frame, overrides)) << c.what;
        ExpectFramed(record);
        ASSERT_EQ(DcsParseReply(mContext, record, "", false), 1) << c.what;
        auto parsed = mContext.Queue().PopFront();
        EXPECT_EQ(parsed->Right.Radii, c.right) << c.what;
        EXPECT_EQ(parsed->FRAM.value, c.model) << c.what;
        // Also covers the NUL case: the EYESIZ=9 behind the NUL in the frame text must not replace
        // the record's 50.
        EXPECT_EQ(parsed->EYESIZ.value, 50) << c.what << ": every later line is read";
    }
    // A binary line ending in half an escape pair cannot be given a line end without changing
    // its data: the merge is refused and the record stays as it was.
    std::string record = original;
    DcsFrameOverrides overrides;
    // The data ends in a lone ESC. A CR put behind it would be taken as the second half of the
    // pair, and the line would lose its end.
    EXPECT_FALSE(
        DcsMergeFrameText(mContext, record, "TRCFMT=3;2;E;R;F\nR=\xC4\x09\x1B", overrides));
    // A refused merge must leave no partial edit, so a caller can go on with the record it had.
    EXPECT_EQ(record, original);
    // So is a merge into a record without the RS that ends its data.
    std::string unended =
        "\x1C"
        "FRAM=Old\r\n";
    EXPECT_FALSE(DcsMergeFrameText(mContext, unended, "FRAM=New\n", overrides));
    EXPECT_EQ(unended,
              "\x1C"
              "FRAM=Old\r\n");
}

TEST_F(DcsParser, FrameHeaderReadsTheFourLabels) {
    // The preset values show what happens to a label the text lacks: with no FUPC line, "keep"
    // must survive.
    std::string upc = "keep", manufacturer, model;
    int32_t eyeSize = -1;
    DcsReadFrameHeader("FMFR=Acme\nFRAM=\"Rx/7\"\nEYESIZ=52mm\nOTHER=1\n", upc, manufacturer, model,
                       eyeSize);
    EXPECT_EQ(upc, "keep");
    EXPECT_EQ(manufacturer, "Acme");
    EXPECT_EQ(model, "Rx/7");
    // Digits are read up to the first other character, so the unit behind 52 does no harm.
    EXPECT_EQ(eyeSize, 52);
}

namespace {

struct FrameHeader {
    std::string upc = "-", manufacturer = "-", model = "-";
    int32_t eyeSize = -1;
    // Compares the four fields in one go. The "-" and -1 defaults mark fields that were never
    // written, which an empty text or a zero would not show.
    bool operator==(const FrameHeader&) const = default;
};

// The header as read by splitting every text line of the data into its fields.
FrameHeader HeaderOfEveryLine(std::string_view text) {
    // A slow, plain reference for DcsReadFrameHeader: it tokenizes each text line instead of
    // looking at labels first. If the rules for header fields change, both have to change
    // together.
    FrameHeader h;
    DcsLineScanner scanner(text);
    DcsLineView line;
    DcsTokens tokens;
    while (scanner.Next(line)) {
        // A binary radius line may hold bytes that look like "FMFR=", so it is never split into a
        // label and fields.
        if (line.Binary)
            continue;
        DcsTokenizeLine(text.substr(line.Start, line.End - line.Start), tokens);
        // Header texts are cut to 79 characters; the case with 100 times "m" expects exactly that.
        const std::string field = tokens.Field(1).substr(0, 79);
        if (tokens.Label == "FUPC")
            h.upc = field;
        else if (tokens.Label == "FMFR")
            h.manufacturer = field;
        else if (tokens.Label == "FRAM")
            h.model = field;
        else if (tokens.Label == "EYESIZ") {
            // Blanks, then digits until the value reaches nine of them.
            size_t p = field.find_first_not_of(" \t");
            // -1 stands for "no digit yet"; the max in the loop lifts it to 0 when the first digit
            // comes. For 123456789012 the loop stops at 123456789, which still fits into 32 bits.
            int64_t value = -1;
            for (; p < field.size() && std::isdigit(static_cast<unsigned char>(field[p])) &&
                   value < 100000000;
                 ++p)
                value = std::max<int64_t>(value, 0) * 10 + (field[p] - '0');
            // A line without a number leaves the earlier size alone, so EYESIZ=40 followed by
            // EYESIZ=x stays 40.
            if (value >= 0)
                h.eyeSize = static_cast<int32_t>(value);
        }
    }
    return h;
}

}  // namespace

TEST_F(DcsParser, FrameHeaderReadsWhatSplittingEveryLineReads) {
    using namespace std::string_literals;
    // Together with a four-letter label this fills the bound exactly, so "tail" is cut off and
    // FMFR is recognised. The FRAM line uses two blanks fewer; "ta" then stays in the label, and
    // it no longer matches.
    const std::string padded = std::string(kDcsMaxLabelLength - 4, ' ');
    struct Case {
        std::string text;
        FrameHeader expected;
    } cases[] = {
        {"  FMFR \t= Acme \nFRAM=\"Rx;7\";x\nEYESIZ=\t52mm\nFUPC=U1\n", {"U1", "Acme", "Rx;7", 52}},
        // Only the four labels, in their letter case.
        {"fmfr=Acme\nFram=Rx\neyesiz=50\nFUPCX=U\nF UPC=U\n", {}},
        // Fields after the trace still count, the last of each label wins.
        {"FMFR=A\nTRCFMT=1;2;E;R;F\nR=1;2\nR=3;4\nFMFR=B\nEYESIZ=40\nEYESIZ=x\n",
         {"-", "B", "-", 40}},
        // A label beyond the bound is cut before its blanks are trimmed.
        {"FMFR" + padded + "tail=Cut\nFRAM" + padded.substr(2) + "tail=Kept\n",
         {"-", "Cut", "-", -1}},
        {"FRAM=" + std::string(100, 'm') + "\nEYESIZ=123456789012\n",
         {"-", "-", std::string(79, 'm'), 123456789}},
        // Binary radius lines are passed over whatever bytes they hold; the data ends at RS.
        {"FMFR=A\r\nTRCFMT=4;2;E;R;F\r\nR=FMFR=\x1e\0Z\r\nFRAM=M\r\n\x1e"
         "FUPC=late\r\n"s,
         {"-", "A", "M", -1}},
        {"\x1c"
         "FUPC=\"U 9\"\r\nEYESIZ=\xff\r\n\0FMFR=after nul\n"s,
         {"U 9", "-", "-", -1}},
        {"", {}},
    };
    for (const Case& c : cases) {
        FrameHeader h;
        DcsReadFrameHeader(c.text, h.upc, h.manufacturer, h.model, h.eyeSize);
        // Two checks on purpose: the first ties the reader to the reference above, the second to
        // fixed values, so an error shared by both readers still shows.
        EXPECT_EQ(h, HeaderOfEveryLine(c.text)) << c.text;
        EXPECT_EQ(h, c.expected) << c.text;
    }
}

TEST_F(DcsParser, ParseOptionsWritesTheDefaultAutoInitListOnce) {
    // The file has an ignore list but no auto-init section, which is the condition for writing the
    // defaults.
    testsupport::WriteFile(mDir / "setup/optionsdcs.ini", "[Ignore]\r\nFOO\r\n");
    std::vector<std::string> labels;
    DcsReadParseOptions(mContext, labels);
    EXPECT_EQ(labels.size(), 70U);
    EXPECT_EQ(labels.front(), "BCOCIN");
    EXPECT_EQ(labels.back(), "FUPC");
    const std::string file = testsupport::ReadFile(mDir / "setup/optionsdcs.ini");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The old content stays first, and the new section follows after a blank line.
    EXPECT_EQ(file.rfind("[Ignore]\r\nFOO\r\n\r\n[Auto-Init]\r\nBCOCIN\r\nBCOCUP\r\n", 0), 0U);
    DcsReadParseOptions(mContext, labels);
    // The second call finds the section in place and must not append it again; the file stays the
    // same byte for byte.
    EXPECT_EQ(testsupport::ReadFile(mDir / "setup/optionsdcs.ini"), file);
    // The appended section must not leak into the ignore list, which still ends after FOO.
    EXPECT_EQ(DcsReadIgnoreLabels(mContext), std::vector<std::string>{"FOO"});
}

TEST_F(DcsParser, MergeHookRunsOnlyWhenAskedAndNotBypassed) {
    struct Merger : DcsFrameMerger {
        const DcsContext* context = nullptr;
        int calls = 0;
        DcsFrameOverrides MergeStoredFrame(std::string& record) override {
            ++calls;
            DcsFrameOverrides overrides;
            // Replaces the record's eye size and adds a GBASE line, so a merge shows both in the
            // parsed value and in the override flags.
            DcsMergeFrameText(*context, record, "EYESIZ=61\nGBASE=4;4\n", overrides);
            return overrides;
        }
    } merger;
    merger.context = &mContext;
    mContext.SetFrameMerger(&merger);
    std::string text = Framed("EYESIZ=40\r\n");
    // The last argument asks for the merge; it happens inside the parse, before the record's
    // values are read.
    DcsParseReply(mContext, text, "", true);
    auto merged = mContext.Queue().PopFront();
    EXPECT_EQ(merged->EYESIZ.value, 61);
    // The record carries the label groups its stored frame supplied.
    EXPECT_EQ(merged->FrameOverrides.Get(16), 1);
    EXPECT_EQ(merged->FrameOverrides.Get(15), 1);
    // Sets the mode that bypasses the merger. The next parse still asks for a merge but must get
    // the record's own 40 and no flag for GBASE.
    mContext.SetJobScreenModes(false, true, false);
    std::string other = Framed("EYESIZ=40\r\n");
    DcsParseReply(mContext, other, "", true);
    auto bypassed = mContext.Queue().PopFront();
    EXPECT_EQ(bypassed->EYESIZ.value, 40);
    EXPECT_EQ(bypassed->FrameOverrides.Get(16), 0);
    // Counted over both parses: the bypass skips the hook itself and does not merely drop its
    // result.
    EXPECT_EQ(merger.calls, 1);
}
