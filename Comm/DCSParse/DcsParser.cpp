/*
 * Turns the text of one host record into a DCSInStruct and passes the result on. DcsParseRecord
 * reads the ignore list, lets the stored frame be merged into the text, then walks the lines with
 * DcsLineScanner: binary radii go to Parser::DecodeBinary, other lines are tokenized and go to
 * Parser::ParseLabel, which finds the label in a fixed table and stores the fields. A trace header
 * must come before its radii and angles, because it chooses the lists that they fill.
 * DcsParseReply adds the last steps, queueing the record and reporting a refusal by the host.
 */
#include "Comm/DCSParse/DcsParser.h"

#include <algorithm>
#include <unordered_map>

#include "src/utils/core/NLog.h"

namespace {

const NLogSource kLog("DCS");

// Says how ParseLabel reads a label's fields. A pair holds the right eye's value in field 1 and
// the left eye's in field 2; the copied kinds let the right value stand in for a missing left one.
enum class Kind {
    FloatPair,
    FloatPairCopied,
    IntPair,
    IntPairCopied,
    TextPair,
    SingleInt,
    SingleFloat,
    SingleText,
    Answer,
    Status,
    Definition,
    Job,
    Do,
    OriginalDo,
    Drill,
    EdgeAngle,
    LocalBevel,
    CustomBevel,
    TraceHeader,
    ShelfHeader,
    Radii,
    ShelfRadii,
    Angles,
    ShelfAngles,
};

// Ties a label to its target in the record. ParseLabel follows the member pointer that belongs to
// the kind without testing it for null, so a pair or single kind needs its matching pointer; the
// other kinds leave all pointers null.
struct Entry {
    Kind kind;
    DcsFloat DCSInEyeStruct::*eyeFloat = nullptr;
    DcsInt DCSInEyeStruct::*eyeInt = nullptr;
    DcsText DCSInEyeStruct::*eyeText = nullptr;
    DcsInt DCSInStruct::*recordInt = nullptr;
    DcsFloat DCSInStruct::*recordFloat = nullptr;
    DcsText DCSInStruct::*recordText = nullptr;
};

using Table = std::unordered_map<std::string, Entry>;

// Built on the first call and shared from then on. Lookup is by exact spelling, letter case
// included, unlike the ignore list. If a label is entered twice, emplace keeps the first entry.
const Table& LabelTable() {
    static const Table table = [] {
        Table t;
        using E = DCSInEyeStruct;
        using R = DCSInStruct;
        auto eyeFloat = [&t](const char* label, DcsFloat E::*member, bool copied) {
            Entry e{copied ? Kind::FloatPairCopied : Kind::FloatPair};
            e.eyeFloat = member;
            t.emplace(label, e);
        };
        auto eyeInt = [&t](const char* label, DcsInt E::*member, bool copied) {
            Entry e{copied ? Kind::IntPairCopied : Kind::IntPair};
            e.eyeInt = member;
            t.emplace(label, e);
        };
        eyeFloat("BCOCIN", &E::BCOCIN, false);
        eyeFloat("BCOCUP", &E::BCOCUP, false);
        eyeFloat("BCSGIN", &E::BCSGIN, false);
        eyeFloat("BCSGUP", &E::BCSGUP, false);
        eyeFloat("BEVC", &E::BEVC, false);
        eyeFloat("BEVM", &E::BEVM, false);
        eyeInt("BEVP", &E::BEVP, true);
        eyeFloat("BSIZ", &E::BSIZ, true);
        eyeFloat("CIRC", &E::CIRC, true);
        eyeFloat("CRIB", &E::CRIB, false);
        eyeFloat("CSIZ", &E::CSIZ, true);
        eyeFloat("CYL", &E::CYL, false);
        eyeFloat("CTHICK", &E::CTHICK, false);
        eyeFloat("DIA", &E::DIA, false);
        eyeFloat("FBFCIN", &E::FBFCIN, false);
        eyeFloat("FBFCUP", &E::FBFCUP, false);
        eyeFloat("FBOCIN", &E::FBOCIN, false);
        eyeFloat("FBOCUP", &E::FBOCUP, false);
        eyeFloat("FBSGIN", &E::FBSGIN, false);
        eyeFloat("FBSGUP", &E::FBSGUP, false);
        eyeFloat("FCOCIN", &E::FCOCIN, false);
        eyeFloat("FCOCUP", &E::FCOCUP, false);
        eyeFloat("FCRV", &E::FCRV, true);
        eyeFloat("FPINB", &E::FPINB, false);
        eyeFloat("FRNT", &E::FRNT, false);
        eyeFloat("GAX", &E::GAX, false);
        eyeFloat("GBASE", &E::GBASE, false);
        eyeFloat("GBASEX", &E::GBASEX, false);
        eyeFloat("GCROS", &E::GCROS, false);
        eyeFloat("GCROSX", &E::GCROSX, false);
        eyeFloat("GDEPTH", &E::GDEPTH, false);
        eyeFloat("GPRVA", &E::GPRVA, false);
        eyeFloat("GPRVM", &E::GPRVM, false);
        eyeFloat("GTHK", &E::GTHK, false);
        eyeFloat("GWIDTH", &E::GWIDTH, false);
        eyeFloat("HBOX", &E::HBOX, true);
        eyeFloat("VBOX", &E::VBOX, true);
        eyeInt("HICRV", &E::HICRV, false);
        eyeFloat("IFRNT", &E::IFRNT, false);
        eyeFloat("IPD", &E::IPD, false);
        eyeFloat("LAPBASX", &E::LAPBASX, false);
        eyeFloat("LAPCRSX", &E::LAPCRSX, false);
        eyeFloat("_LBLHI", &E::LBLHI, false);
        eyeInt("LMATID", &E::LMATID, true);
        eyeInt("LMATTYPE", &E::LMATTYPE, true);
        {
            Entry e{Kind::TextPair};
            e.eyeText = &E::LTYP;
            t.emplace("LTYP", e);
        }
        eyeInt("_ZEK_FINISH", &E::ZEK_FINISH, true);
        eyeInt("_ZEK_FINISH_TOOL", &E::ZEK_FINISH_TOOL, true);
        eyeInt("_ZEK_FINISH_TOOL_MM", &E::ZEK_FINISH_TOOL_MM, true);
        eyeInt("_ZEK_ROUGH", &E::ZEK_ROUGH, true);
        eyeInt("_ZEK_ROUGH_TOOL", &E::ZEK_ROUGH_TOOL, true);
        eyeInt("_ZEK_ROUGH_TOOL_MM", &E::ZEK_ROUGH_TOOL_MM, true);
        eyeInt("_ZEK_SHELF", &E::ZEK_SHELF, true);
        eyeInt("_ZEK_SHELF_TOOL", &E::ZEK_SHELF_TOOL, true);
        eyeInt("_ZEK_SHELF_TOOL_MM", &E::ZEK_SHELF_TOOL_MM, true);
        eyeFloat("NPD", &E::NPD, false);
        eyeFloat("OCHT", &E::OCHT, false);
        eyeFloat("PINB", &E::PINB, false);
        eyeFloat("PIND", &E::PIND, false);
        eyeFloat("PRVA", &E::PRVA, false);
        eyeFloat("PRVM", &E::PRVM, false);
        eyeFloat("SBFCIN", &E::SBFCIN, false);
        eyeFloat("SBFCUP", &E::SBFCUP, false);
        eyeFloat("SBOCIN", &E::SBOCIN, false);
        eyeFloat("SBOCUP", &E::SBOCUP, false);
        eyeFloat("SBSGIN", &E::SBSGIN, false);
        eyeFloat("SBSGUP", &E::SBSGUP, false);
        eyeFloat("_SHLFC", &E::SHLFC, false);
        eyeFloat("_SHLFM", &E::SHLFM, false);
        eyeInt("_SHLFP", &E::SHLFP, false);
        eyeFloat("SDEPTH", &E::SDEPTH, false);
        eyeFloat("SEGHT", &E::SEGHT, false);
        eyeFloat("SPH", &E::SPH, false);
        eyeFloat("SWIDTH", &E::SWIDTH, false);
        eyeFloat("_ZEK_SHELF_OFFSET_0", &E::ZEK_SHELF_OFFSET_0, false);
        eyeFloat("_ZEK_SHELF_OFFSET_1", &E::ZEK_SHELF_OFFSET_1, false);
        eyeFloat("_ZEK_SHELF_OFFSET_2", &E::ZEK_SHELF_OFFSET_2, false);
        eyeFloat("_ZEK_SHELF_OFFSET_3", &E::ZEK_SHELF_OFFSET_3, false);
        eyeInt("_ZEK_MATERIAL", &E::ZEK_MATERIAL, false);

        auto recordInt = [&t](const char* label, DcsInt R::*member) {
            Entry e{Kind::SingleInt};
            e.recordInt = member;
            t.emplace(label, e);
        };
        recordInt("CPID", &R::CPID);
        recordInt("ETYP", &R::ETYP);
        recordInt("EYESIZ", &R::EYESIZ);
        recordInt("FTYP", &R::FTYP);
        recordInt("POLISH", &R::POLISH);
        recordInt("_SmoothingFilter", &R::SmoothingFilter);
        {
            Entry e{Kind::SingleFloat};
            e.recordFloat = &R::DBL;
            t.emplace("DBL", e);
        }
        auto recordText = [&t](const char* label, DcsText R::*member) {
            Entry e{Kind::SingleText};
            e.recordText = member;
            t.emplace(label, e);
        };
        recordText("REM", &R::REM);
        recordText("FMFR", &R::FMFR);
        recordText("FRAM", &R::FRAM);
        recordText("FUPC", &R::FUPC);
        t.emplace("ANS", Entry{Kind::Answer});
        t.emplace("STATUS", Entry{Kind::Status});
        t.emplace("DEF", Entry{Kind::Definition});
        t.emplace("JOB", Entry{Kind::Job});
        t.emplace("DO", Entry{Kind::Do});
        t.emplace("_ORIGINALDO", Entry{Kind::OriginalDo});
        t.emplace("DRILLE", Entry{Kind::Drill});
        t.emplace("_DRILLE", Entry{Kind::Drill});
        t.emplace("_ZEK_BEVA", Entry{Kind::EdgeAngle});
        t.emplace("_ZEK_LBEVEL", Entry{Kind::LocalBevel});
        t.emplace("_BEVEL", Entry{Kind::CustomBevel});
        t.emplace("TRCFMT", Entry{Kind::TraceHeader});
        t.emplace("SHLFFMT", Entry{Kind::ShelfHeader});
        t.emplace("_SHLFFMT", Entry{Kind::ShelfHeader});
        t.emplace("R", Entry{Kind::Radii});
        t.emplace("S", Entry{Kind::ShelfRadii});
        t.emplace("_S", Entry{Kind::ShelfRadii});
        t.emplace("A", Entry{Kind::Angles});
        t.emplace("SA", Entry{Kind::ShelfAngles});
        t.emplace("_SA", Entry{Kind::ShelfAngles});
        return t;
    }();
    return table;
}

std::string Bounded(const std::string& text, size_t maximum) {
    return text.size() <= maximum ? text : text.substr(0, maximum);
}

// Value readers. A "copied" pair gives the right value to the left eye only when the left
// field is missing or empty; "?" says the left value is unknown. A field that holds no number
// leaves the value as it was and not present.
void ReadFloat(const std::string& field, DcsFloat& value) {
    double v = 0;
    if (DcsFieldUsable(field) && DcsReadFloat(field, v)) {
        value.value = static_cast<float>(v);
        value.present = true;
    }
}

void ReadInt(const std::string& field, DcsInt& value) {
    int32_t v = 0;
    if (DcsFieldUsable(field) && DcsReadInt(field, v)) {
        value.value = v;
        value.present = true;
    }
}

// For values with no presence flag: the fallback covers an empty field, one starting with "?" and
// one without a number.
float FloatOr(const std::string& field, float fallback) {
    double v = 0;
    if (DcsFieldUsable(field) && DcsReadFloat(field, v))
        return static_cast<float>(v);
    return fallback;
}

int32_t IntOr(const std::string& field, int32_t fallback) {
    int32_t v = 0;
    if (DcsFieldUsable(field) && DcsReadInt(field, v))
        return v;
    return fallback;
}

// Lifts negative angles into the turn of 36000: -9000 becomes 27000. Values of 36000 and more are
// returned as they are. ReadCustomBevel bounds its angles first, which keeps the loop to at most
// 28 rounds.
int32_t Wrap36000(int32_t angle) {
    while (angle < 0)
        angle += 36000;
    return angle;
}

// The state of one parse: the record under construction, the line buffer and the trace target.
class Parser {
public:
    Parser(const DcsContext& context, const std::string& expected)
        : mContext(context), mExpected(expected) {}

    // Exists from the start and is moved out by DcsParseRecord at the end, after which no line may
    // be parsed.
    std::unique_ptr<DCSInStruct> mRecord = std::make_unique<DCSInStruct>();
    DcsTokens mTokens;
    // The host's refusal to report once the parse has let go of its lock.
    std::string mRefusal;

    // Takes the line in mTokens. The result is kDcsParseGoOn, kDcsParseAbort or the host's status
    // code, and DcsParseRecord decides from it whether to go on.
    int ParseLabel();
    void ReadDrill();
    void ReadEdgeAngle();
    void ReadLocalBevel();
    void ReadCustomBevel();
    void DecodeBinary(std::string_view text, size_t dataStart, size_t dataEnd);
    bool AngleLineSkipped() const { return mKind == 'E'; }
    bool HasTextRadii() const { return mFormat == 1 || mFormat == 5; }

private:
    int TraceHeader(bool shelf);
    void AppendValues(std::vector<double>* list, bool questionEnds, bool angles);

    const DcsContext& mContext;
    std::string mExpected;
    // These pointers lead into mRecord and are null until a header is accepted. They stay valid
    // because the record is not replaced during the parse.
    std::vector<double>* mRadii = nullptr;
    std::vector<double>* mAngles = nullptr;
    int32_t* mBinaryLength = nullptr;
    int32_t mFormat = 0;
    int32_t mCount = 0;
    char mKind = 0;
};

// Makes the named eye's trace or shelf the target of the lines that follow. A header without R or
// L in field 4 changes nothing, so the former target stays in force.
int Parser::TraceHeader(bool shelf) {
    const std::string& eyeField = mTokens.Field(4);
    if (eyeField.empty() || (eyeField[0] != 'R' && eyeField[0] != 'L'))
        return kDcsParseGoOn;
    DCSInEyeStruct& eye = eyeField[0] == 'R' ? mRecord->Right : mRecord->Left;
    int32_t count = 0;
    const bool haveCount = DcsReadInt(mTokens.Field(2), count);
    const int32_t limit = shelf ? kDcsMaxShelfPoints : kDcsMaxTracePoints;
    // An unreadable count, or one outside 0 to limit, refuses the whole record; the check comes
    // before the reserve and the loop below, which rely on the count.
    if (!haveCount || count < 0 || count > limit) {
        NLog::Write(kLog, NLogCategory::Dcs, 2, "Trace header refused: point count %s",
                    mTokens.Field(2).c_str());
        return kDcsParseAbort;
    }
    DcsTraceHeader& header = shelf ? eye.ShelfTrace : eye.Trace;
    header.Format = IntOr(mTokens.Field(1), kDcsUnsetInt);
    header.Count = count;
    header.Kind = mTokens.Field(3).empty() ? kDcsUnsetChar : mTokens.Field(3)[0];
    header.Eye = eyeField[0];
    header.Mode = mTokens.Field(5).empty() ? kDcsUnsetChar : mTokens.Field(5)[0];
    mRadii = shelf ? &eye.ShelfRadii : &eye.Radii;
    mAngles = shelf ? &eye.ShelfAngles : &eye.Angles;
    mBinaryLength = &eye.BinaryTraceLength;
    mFormat = header.Format;
    mCount = count;
    mKind = header.Kind;
    mRadii->clear();
    mAngles->clear();
    mAngles->reserve(static_cast<size_t>(count));
    // Generates evenly spaced angles, used unless angle lines replace them. With 400 points the
    // step is 90; with 7, integer division gives 0, 5142, 10285 and so on. The 64-bit product
    // cannot overflow, and a count of 0 never reaches the division.
    for (int32_t i = 0; i < count; ++i)
        mAngles->push_back(static_cast<double>(static_cast<int64_t>(i) * 36000 / count));
    if (mFormat < 1 || mFormat > 5) {
        NLog::Write(kLog, NLogCategory::Dcs, 2, "Trace format %d is not supported; trace ignored",
                    mFormat);
    }
    return kDcsParseGoOn;
}

void Parser::AppendValues(std::vector<double>* list, bool questionEnds, bool angles) {
    if (list == nullptr)
        return;
    if (!angles && !HasTextRadii())
        return;  // refused trace format
    // The header leaves mCount generated angles in the list, so the first angle line finds it full
    // and empties it. With 400 points and ten angles a line, the second line finds ten and
    // appends. Radii need no such step, since the header leaves their list empty.
    if (angles && static_cast<int32_t>(list->size()) == mCount)
        list->clear();
    for (size_t i = 1; i <= mTokens.FieldCount; ++i) {
        const std::string& field = mTokens.Field(i);
        if (field.empty())
            break;
        if (questionEnds && field[0] == '?')
            break;
        double v = 0;
        if (!DcsReadFloat(field, v))
            break;
        // Format 5 values are stored a hundredfold, radii and angles alike: 24.5 becomes 2450.
        if (mFormat == 5)
            v *= 100;
        // The cap does not depend on the header's count; a text radius list that ends up longer
        // than announced is reported by LogShortTraces.
        if (list->size() >= static_cast<size_t>(kDcsMaxTracePoints))
            break;
        list->push_back(v);
    }
}

// Decodes one binary radius line as a whole trace: the bytes are unescaped, then read as 16-bit
// radii, 8-bit differences or nibbles until mCount points are reached or the data runs out.
void Parser::DecodeBinary(std::string_view text, size_t dataStart, size_t dataEnd) {
    // The scanner follows trace headers even when the ignore list keeps them from the parser; a
    // binary line then arrives with no target list.
    if (mRadii == nullptr || mBinaryLength == nullptr)
        return;
    // Unescape.
    std::vector<uint8_t> bytes;
    bytes.reserve(dataEnd - dataStart);
    for (size_t p = dataStart; p < dataEnd; ++p) {
        uint8_t b = static_cast<uint8_t>(text[p]);
        // An ESC is dropped and the next byte loses its top bit, so ESC 0x8D stands for 0x0D. That
        // way a CR or LF can be carried without ending the line. An ESC as the last byte is kept
        // as data.
        if (b == static_cast<uint8_t>(DcsBytes::ESC) && p + 1 < dataEnd) {
            b = static_cast<uint8_t>(static_cast<uint8_t>(text[++p]) & 0x7F);
        }
        bytes.push_back(b);
    }
    *mBinaryLength = static_cast<int32_t>(dataEnd - dataStart);
    mRadii->clear();
    const size_t nibbles = bytes.size() * 2;
    size_t pos = 0;  // nibble position
    // High half first. The three readers test for enough data before moving pos, so a failed read
    // consumes nothing.
    auto nibble = [&](int& out) {
        if (pos >= nibbles)
            return false;
        const uint8_t b = bytes[pos / 2];
        out = (pos % 2 == 0) ? (b >> 4) : (b & 0x0F);
        ++pos;
        return true;
    };
    // Need not start on a byte boundary: after an odd number of nibbles it joins the low half of
    // one byte and the high half of the next.
    auto byte = [&](int& out) {
        int hi = 0, lo = 0;
        if (pos + 2 > nibbles)
            return false;
        nibble(hi);
        nibble(lo);
        out = (hi << 4) | lo;
        return true;
    };
    // Low byte first: 0x10 0x27 reads as 0x2710, which is 10000.
    auto word = [&](int& out) {
        int lo = 0, hi = 0;
        if (pos + 4 > nibbles)
            return false;
        byte(lo);
        byte(hi);
        out = lo | (hi << 8);
        return true;
    };
    const size_t count = static_cast<size_t>(mCount);
    // Format 3 starts with a full radius, then sends signed byte differences; 0x80 announces
    // another full radius. The bytes 10 27 05 FB 80 E8 03 give 10000, 10005, 10000 and 1000.
    if (mFormat == 3) {
        int v = 0;
        if (!word(v))
            return;
        int32_t previous = v;
        mRadii->push_back(v);
        while (mRadii->size() < count) {
            int b = 0;
            if (!byte(b))
                break;
            if (b == 0x80) {
                if (!word(v))
                    break;
                previous = v;
            } else {
                previous = (previous + static_cast<int8_t>(b)) & 0xFFFF;
            }
            mRadii->push_back(previous);
        }
    } else {
        // k16 holds full radii, k8 differences, and k4 changes of the difference. Words 1000 and
        // 1010, then 0x8000, byte 12, 0x80 and nibbles 1 and F give 1000, 1010, 1022, 1035 and
        // 1047. The markers move between modes and add no point.
        enum { k16, k8, k4 } mode = k16;
        int32_t previous = 0;
        int32_t difference = 0;
        while (mRadii->size() < count) {
            int v = 0;
            bool ok = true;
            if (mode == k16) {
                if (!(ok = word(v)))
                    break;
                if (v == 0x8000) {
                    mode = k8;
                    continue;
                }
                // Kept up to date here as well, because 0x80 may follow 0x8000 directly and the
                // nibbles then build on this difference.
                difference = v - previous;
                previous = v;
            } else if (mode == k8) {
                if (!(ok = byte(v)))
                    break;
                if (v == 0x80) {
                    mode = k4;
                    continue;
                }
                difference = static_cast<int8_t>(v);
                previous = (previous + difference) & 0xFFFF;
            } else {
                if (!(ok = nibble(v)))
                    break;
                // A nibble of 8 leads back to bytes, not to words; from k8 or k4 no marker returns
                // to k16.
                if (v == 8) {
                    mode = k8;
                    continue;
                }
                // A signed nibble: 1 to 7 raise the difference, while 9 to 15 stand for -7 to -1
                // and lower it.
                difference += v >= 8 ? v - 16 : v;
                previous = (previous + difference) & 0xFFFF;
            }
            mRadii->push_back(previous);
        }
    }
    if (mRadii->size() < count)
        NLog::Write(kLog, NLogCategory::Dcs, 2, "Binary trace ends after %zu of %zu points",
                    mRadii->size(), count);
}

void Parser::ReadDrill() {
    DCSInStruct& r = *mRecord;
    const std::string& f1 = mTokens.Field(1);
    const std::string& f2 = mTokens.Field(2);
    DrillEStruct d;
    d.Eye = f1.empty() ? kDcsUnsetChar : f1[0];
    d.Reference = Bounded(f2, DrillEStruct::kMaxReference);
    d.StartX = FloatOr(mTokens.Field(3), kDcsUnsetFloat);
    d.StartY = FloatOr(mTokens.Field(4), kDcsUnsetFloat);
    d.Diameter = FloatOr(mTokens.Field(5), 1.0F);
    // Without an end point the drill ends where it starts, so the start has to be read first: 10
    // and 5 in fields 3 and 4 alone also give the end 10 and 5.
    d.EndX = FloatOr(mTokens.Field(6), d.StartX);
    d.EndY = FloatOr(mTokens.Field(7), d.StartY);
    d.DepthValue = FloatOr(mTokens.Field(8), kDcsUnsetFloat);
    double type = 0;
    // Read as a decimal number and cut to its whole part, so 2.9 gives 2. The bounds keep the
    // conversion to a 32-bit integer defined; outside them FeatureType keeps its default.
    if (DcsFieldUsable(mTokens.Field(9)) && DcsReadFloat(mTokens.Field(9), type) && type > -2e9 &&
        type < 2e9)
        d.FeatureType = static_cast<int32_t>(type);
    d.AngleMode = DcsFieldUsable(mTokens.Field(10))
                      ? Bounded(mTokens.Field(10), DrillEStruct::kMaxAngleMode)
                      : std::string("F");
    d.LateralAngle = FloatOr(mTokens.Field(11), kDcsUnsetFloat);
    d.VerticalAngle = FloatOr(mTokens.Field(12), kDcsUnsetFloat);
    d.Extra1 = FloatOr(mTokens.Field(13), kDcsUnsetFloat);
    d.Extra2 = FloatOr(mTokens.Field(14), kDcsUnsetFloat);
    // A host record cannot grow without bound: one line per drill.
    if (r.Drills.size() < 1000)
        r.Drills.push_back(d);
}

void Parser::ReadEdgeAngle() {
    DCSInStruct& r = *mRecord;
    const std::string& f1 = mTokens.Field(1);
    const std::string& f2 = mTokens.Field(2);
    // Each line replaces the one before it. The flags are cleared first, so a line with neither D
    // nor F withdraws an earlier setting from both eyes.
    for (DCSInEyeStruct* eye : {&r.Right, &r.Left}) {
        eye->EdgeAnglePresent = false;
        eye->EdgeAngleValuePresent = false;
    }
    if (!f1.empty() && (f1[0] == 'D' || f1[0] == 'F')) {
        double v = 0;
        // The value must start with a digit, so a signed one such as -5 leaves the letter present
        // without a value.
        const bool haveValue = !f2.empty() && f2[0] >= '0' && f2[0] <= '9' && DcsReadFloat(f2, v);
        for (DCSInEyeStruct* eye : {&r.Right, &r.Left}) {
            eye->EdgeAnglePresent = true;
            eye->EdgeAngle = f1[0];
            if (haveValue) {
                eye->EdgeAngleValuePresent = true;
                eye->EdgeAngleValue = static_cast<float>(v);
            }
        }
    }
}

void Parser::ReadLocalBevel() {
    DCSInStruct& r = *mRecord;
    LocalBevelStruct right;
    for (int i = 0; i < 4; ++i)
        right.Angle[i] = FloatOr(mTokens.Field(static_cast<size_t>(i + 1)), kDcsUnsetFloat);
    right.Kind = mTokens.Field(5).empty() ? kDcsUnsetChar : mTokens.Field(5)[0];
    right.Value = FloatOr(mTokens.Field(6), kDcsUnsetFloat);
    LocalBevelStruct left = right;
    // Mirrors about 90 degrees and reverses the order, so rising angles stay rising: 10, 20, 30,
    // 40 become 140, 150, 160, 170. An unset angle is carried over as unset, since 180 minus the
    // marker would no longer be recognised as unset.
    for (int i = 0; i < 4; ++i) {
        const float a = right.Angle[3 - i];
        left.Angle[i] = a == kDcsUnsetFloat ? kDcsUnsetFloat : 180.0F - a;
    }
    if (r.Right.LocalBevels.size() < 1000) {
        r.Right.LocalBevels.push_back(right);
        r.Left.LocalBevels.push_back(left);
    }
}

// R and L lines go to their eye as sent; a B line goes to the right eye as sent and to the left
// eye mirrored. Lines with another eye are dropped.
void Parser::ReadCustomBevel() {
    DCSInStruct& r = *mRecord;
    const std::string& f1 = mTokens.Field(1);
    const std::string& f2 = mTokens.Field(2);
    DCSInCustomBevelStruct b;
    b.Eye = f1.empty() ? kDcsUnsetChar : f1[0];
    b.Type = IntOr(f2, kDcsUnsetInt);
    b.StartAngle = IntOr(mTokens.Field(3), kDcsUnsetInt);
    b.EndAngle = IntOr(mTokens.Field(4), kDcsUnsetInt);
    if (r.Right.CustomBevels.size() + r.Left.CustomBevels.size() >= 2000)
        return;
    if (b.Eye == 'R' || b.Eye == 'B')
        r.Right.CustomBevels.push_back(b);
    if (b.Eye == 'L')
        r.Left.CustomBevels.push_back(b);
    if (b.Eye == 'B') {
        DCSInCustomBevelStruct m = b;
        // The range keeps the subtraction from overflowing and Wrap36000 short; outside it the
        // left eye gets both angles unset.
        const bool inRange = b.StartAngle > -1000000 && b.StartAngle < 1000000 &&
                             b.EndAngle > -1000000 && b.EndAngle < 1000000;
        if (inRange) {
            // Start and end change places in the mirror: 4500 to 9000 becomes 9000 to 13500.
            m.StartAngle = Wrap36000(18000 - b.EndAngle);
            m.EndAngle = Wrap36000(18000 - b.StartAngle);
        } else {
            m.StartAngle = m.EndAngle = kDcsUnsetInt;
        }
        r.Left.CustomBevels.push_back(m);
    }
}

int Parser::ParseLabel() {
    const Table& table = LabelTable();
    auto found = table.find(mTokens.Label);
    // Unknown labels are passed over, so a host may send labels this parser has no use for.
    if (found == table.end())
        return kDcsParseGoOn;
    const Entry& e = found->second;
    DCSInStruct& r = *mRecord;
    const std::string& f1 = mTokens.Field(1);
    const std::string& f2 = mTokens.Field(2);
    switch (e.kind) {
        case Kind::FloatPair:
        case Kind::FloatPairCopied:
            ReadFloat(f1, r.Right.*e.eyeFloat);
            ReadFloat(f2, r.Left.*e.eyeFloat);
            // "BSIZ=1.5" sets both eyes, "BSIZ=1.5;?" the right one alone. The test of f1 keeps a
            // line with an empty right field from copying a value that an earlier line left there.
            if (e.kind == Kind::FloatPairCopied && (r.Right.*e.eyeFloat).present &&
                DcsFieldUsable(f1) && f2.empty())
                r.Left.*e.eyeFloat = r.Right.*e.eyeFloat;
            break;
        case Kind::IntPair:
        case Kind::IntPairCopied:
            ReadInt(f1, r.Right.*e.eyeInt);
            ReadInt(f2, r.Left.*e.eyeInt);
            if (e.kind == Kind::IntPairCopied && (r.Right.*e.eyeInt).present &&
                DcsFieldUsable(f1) && f2.empty())
                r.Left.*e.eyeInt = r.Right.*e.eyeInt;
            break;
        case Kind::TextPair:
            // A "?" is stored as text here, not taken as unknown.
            if (!f1.empty())
                r.Right.*e.eyeText = DcsText{Bounded(f1, 79), true};
            if (!f2.empty())
                r.Left.*e.eyeText = DcsText{Bounded(f2, 79), true};
            break;
        case Kind::SingleInt: {
            DcsInt& v = r.*e.recordInt;
            int32_t n = 0;
            if (DcsFieldUsable(f1) && DcsReadInt(f1, n)) {
                v = DcsInt{n, true};
            } else {
                // Unlike in the pairs, an unreadable field withdraws a value read from an earlier
                // line.
                v = DcsInt();
            }
            break;
        }
        case Kind::SingleFloat:
            ReadFloat(f1, r.*e.recordFloat);
            break;
        case Kind::SingleText:
            if (!f1.empty())
                r.*e.recordText = DcsText{Bounded(f1, 79), true};
            break;
        case Kind::Answer:
            // A prefix is enough: with DAT expected, DAT1 passes, and an empty expectation lets
            // any answer pass. The comparison uses the field before it is cut to 11 characters.
            if (f1.compare(0, mExpected.size(), mExpected) != 0 || f1.size() < mExpected.size()) {
                mContext.PostHostStatus(DcsStatus::WrongAnswer, 0);
                NLog::Write(kLog, NLogCategory::Dcs, 2, "Wrong answer %s, expected %s", f1.c_str(),
                            mExpected.c_str());
                return kDcsParseAbort;
            }
            r.Answer = DcsText{Bounded(f1, 11), true};
            break;
        case Kind::Status: {
            int32_t code = r.Status;
            DcsReadInt(f1, code);
            r.Status = code;
            if (!f2.empty()) {
                r.StatusText = DcsText{Bounded(f2, 79), true};
                DcsParseStatus(mContext, r.StatusText.value);
                // The JOB line has to come before STATUS for the message to name the job, as in
                // "1234 (not found)".
                if (code == 1)
                    mRefusal = r.Job.value + " (" + r.StatusText.value + ")";
            }
            r.StatusPresent = true;
            // Status 5 (ask for auto-initialisation) and 14 (answer without definition block)
            // are kept for the session to react to.
            if (code == 5 || code == 14)
                return kDcsParseGoOn;
            // DcsParseRecord goes on for kDcsParseGoOn and kDcsStatusWarning; any other code ends
            // the parse and drops the record.
            return code;
        }
        case Kind::Definition: {
            const size_t blank = f1.find_first_of(" \t");
            r.DefinitionName = Bounded(f1.substr(0, blank), 80);
            ReadInt(f2, r.RequestNumber);
            break;
        }
        case Kind::Job:
            r.Job = DcsText{Bounded(f1, 19), true};
            break;
        case Kind::Do:
        case Kind::OriginalDo: {
            const char c = f1.empty() ? kDcsUnsetChar : f1[0];
            // The last line counts: an empty field or "?" makes an earlier valid value invalid
            // again.
            const bool valid = !f1.empty() && c != '?';
            if (e.kind == Kind::Do) {
                r.Do = c;
                r.DoValid = valid;
            } else {
                r.OriginalDo = c;
                r.OriginalDoValid = valid;
            }
            break;
        }
        case Kind::Drill:
            ReadDrill();
            break;
        case Kind::EdgeAngle:
            ReadEdgeAngle();
            break;
        case Kind::LocalBevel:
            ReadLocalBevel();
            break;
        case Kind::CustomBevel:
            ReadCustomBevel();
            break;
        case Kind::TraceHeader:
            return TraceHeader(false);
        case Kind::ShelfHeader:
            return TraceHeader(true);
        // The target is the list the last header chose, whatever the label: an R line after a
        // shelf header adds to the shelf radii.
        case Kind::Radii:
            AppendValues(mRadii, false, false);
            break;
        case Kind::ShelfRadii:
            AppendValues(mRadii, true, false);
            break;
        case Kind::Angles:
            AppendValues(mAngles, false, true);
            break;
        case Kind::ShelfAngles:
            AppendValues(mAngles, true, true);
            break;
    }
    return kDcsParseGoOn;
}

}  // namespace

void DcsParseStatus(const DcsContext& context, const std::string& text) {
    context.PostHostStatus(DcsStatus::HostText, 0, text);
}

void DcsParseStatus(const std::string& text) {
    if (const DcsContext* context = DcsProgramContextFor("DcsParseStatus"))
        DcsParseStatus(*context, text);
}

namespace {

// A text trace whose radii do not match its header's count gives the eye no shape; the log says
// so, with both counts (binary traces say it as they are decoded).
void LogShortTraces(const DCSInStruct& record) {
    const struct {
        const char* name;
        const DcsTraceHeader& header;
        const std::vector<double>& radii;
    } traces[] = {{"right trace", record.Right.Trace, record.Right.Radii},
                  {"left trace", record.Left.Trace, record.Left.Radii},
                  {"right shelf trace", record.Right.ShelfTrace, record.Right.ShelfRadii},
                  {"left shelf trace", record.Left.ShelfTrace, record.Left.ShelfRadii}};
    for (const auto& t : traces) {
        if (t.header.Count == kDcsUnsetInt || (t.header.Format != 1 && t.header.Format != 5) ||
            t.radii.size() == static_cast<size_t>(t.header.Count))
            continue;
        NLog::Write(kLog, NLogCategory::Dcs, 2,
                    "The %s is not used: %d points expected (TRCFMT), %zu received", t.name,
                    t.header.Count, t.radii.size());
    }
}

// The host refused a job: the operator is told (and, under automation, the red light shows).
// Reported once the parse has ended, so the screen may parse while the message is shown.
void ReportRefusal(const DcsContext& context, const std::string& text) {
    if (text.empty() || !DcsRefusalIsShown(context))
        return;
    if (context.GetSettings().Automation == 0) {
        context.ReportError(1014, {text});
    } else {
        context.ShowHostRefusal(true);
        context.ReportError(1014, {text});
        context.ShowHostRefusal(false);
    }
}

}  // namespace

// Without automation a refusal is shown in any case; with it, DisplayMessages must be on and the
// automation installed.
bool DcsRefusalIsShown(const DcsContext& context) {
    const DcsSettings settings = context.GetSettings();
    return settings.Automation == 0 ||
           (settings.DisplayMessages != 0 && context.IsAutomationInstalled());
}

void DcsReportRefusal(const DcsContext& context, const std::string& text) {
    ReportRefusal(context, text);
}

int DcsQueueParseResult(DcsContext& context, DcsParseResult result) {
    // The record is queued before the refusal is reported, so it does not wait for the message. A
    // refused parse has no record and queues nothing.
    if (result.Record)
        context.Queue().PushBack(std::move(result.Record));
    ReportRefusal(context, result.Refusal);
    return result.Code;
}

int DcsParseReply(DcsContext& context, std::string& text, const std::string& expectedAnswer,
                  bool mergeStoredFrame) {
    return DcsQueueParseResult(context,
                               DcsParseRecord(context, text, expectedAnswer, mergeStoredFrame));
}

int DcsParseReply(std::string& text, const std::string& expectedAnswer, bool mergeStoredFrame) {
    DcsContext* context = DcsProgramContextFor("DcsParseReply");
    return context != nullptr ? DcsParseReply(*context, text, expectedAnswer, mergeStoredFrame) : 0;
}

DcsParseResult DcsParseRecord(const DcsContext& context, std::string& text,
                              const std::string& expectedAnswer, bool mergeStoredFrame) {
    const std::vector<std::string> ignore = DcsReadIgnoreLabels(context);
    DcsFrameOverrides overrides;
    // The merge gets the text itself, so it has to come before the scanner and the view are made;
    // both point into the text, which must then stay unchanged.
    if (mergeStoredFrame && !context.IsFrameLibraryBypass())
        overrides = context.MergeStoredFrame(text);

    DcsParseResult answer;
    Parser parser(context, expectedAnswer);
    DcsLineScanner scanner(text);
    DcsLineView line;
    const std::string_view view(text);
    while (scanner.Next(line)) {
        if (line.Binary) {
            // Binary lines are not tokenized, so the ignore list is tested for R here instead of
            // by label below.
            if (std::any_of(ignore.begin(), ignore.end(),
                            [](const std::string& i) { return DcsEqualsIgnoringCase(i, "R"); }))
                continue;
            parser.DecodeBinary(view, line.DataStart, line.End);
            continue;
        }
        DcsTokenizeLine(view.substr(line.Start, line.End - line.Start), parser.mTokens);
        const std::string& label = parser.mTokens.Label;
        if (label.empty())
            continue;
        if (std::any_of(ignore.begin(), ignore.end(),
                        [&label](const std::string& i) { return DcsEqualsIgnoringCase(i, label); }))
            continue;
        // With kind E the evenly spaced angles made by the trace header stay in place.
        if ((label == "A" || label == "_SA") && parser.AngleLineSkipped())
            continue;
        const int result = parser.ParseLabel();
        // Copied before the result is judged, so an early return carries the refusal too.
        answer.Refusal = parser.mRefusal;
        if (result != kDcsParseGoOn && result != kDcsStatusWarning) {
            NLog::Write(kLog, NLogCategory::Dcs, 2, "Record refused at label %s (%d)",
                        label.c_str(), result);
            // The answer goes back without a record; what was read so far is discarded with the
            // parser.
            answer.RefusedLabel = label;
            return answer;
        }
    }
    // Has to come before the move below, which empties parser.mRecord.
    LogShortTraces(*parser.mRecord);
    answer.Code = 1;
    answer.Record = std::move(parser.mRecord);
    answer.Record->FrameOverrides = overrides;
    return answer;
}
