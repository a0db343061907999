// The phase's part of the job file: the tool-path branch ("Job"/"ToolPath"/"Right" or "Left"),
// one element per calculated phase and "FinalToolPath" elements, and the finishing data
// ("Job"/"Data"/side/"FinishingData") that a later recut reads back.
//
// Every write re-reads the file, changes its own branch and writes the whole file back, under
// the file's document lock (the job save holds the same lock) and atomically, so the job itself
// and the other branches survive. A file that cannot be parsed is never written over: it is left
// as it is and the write is logged as skipped.

#include <charconv>
#include <cmath>
#include <string>

#include "src/materials/NCycleParams.h"
#include "src/materials/NTool.h"
#include "src/phases/NCyclePhase.h"
#include "src/utils/geometry/NAngle.h"
#include "src/utils/io/NDocumentLock.h"
#include "src/utils/io/NXml.h"

using NUtils::NXmlDocument;
using NUtils::NXmlElement;
using NUtils::NXmlStatus;

namespace {

constexpr double kToDegrees = 180.0 / kPi;

// Writes the number independently of the locale, always with a point, so the file reads the same
// on each machine. With 3 decimals 12.34567 becomes "12.346;". to_chars adds no terminating zero,
// hence the append up to result.ptr.
void AppendFixed(std::string& text, double value, int decimals) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    text.append(buffer, result.ptr);
    text.push_back(';');
}

// One list element: every value with its decimals, each followed by ";".
template <typename Container, typename Getter>
std::string ListText(const Container& items, Getter get, int decimals = 3) {
    std::string text;
    // Ten characters per item hold a value such as "-123.456;", which takes nine; longer values
    // merely make the string grow.
    text.reserve(items.size() * 10);
    for (const auto& item : items) {
        AppendFixed(text, get(item), decimals);
    }
    return text;
}

void AddText(NXmlElement parent, const char* name, const std::string& text) {
    parent.AppendChild(name).AppendText(text);
}

// Reusing a child that exists keeps one branch per name, however often the file is written.
NXmlElement ChildOrNew(NXmlElement parent, const char* name) {
    NXmlElement child = parent.FindChild(name);
    return child ? child : parent.AppendChild(name);
}

// The side is a character code; whatever is not 'R', 0 included, counts as left.
const char* SideName(int32_t side) {
    return side == 'R' ? "Right" : "Left";
}

// Other statuses count as usable, and OpenDataJob then creates the "Job" root if there is none.
bool IsDamaged(NXmlStatus status) {
    return status == NXmlStatus::Unreadable || status == NXmlStatus::Malformed;
}

// The closing ";" adds no empty item: "1.0;2.0;" gives two values, and so does "1.0;2.0". An empty
// item in the middle is kept, as in "1;;2" with three, so that the later values keep their index
// across the parallel lists.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> values;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(';', start);
        if (end == std::string::npos) {
            values.push_back(text.substr(start));
            break;
        }
        values.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

// from_chars skips no white space, so leading blanks and line feeds are passed over first. Text
// that does not start with a number, or is empty, gives the fallback; characters after a number
// are ignored, so "12x" reads as 12.
double ParseDouble(const std::string& text, double fallback = 0.0) {
    double value = fallback;
    const char* begin = text.data();
    while (begin < text.data() + text.size() && (*begin == ' ' || *begin == '\n')) {
        ++begin;
    }
    const auto result = std::from_chars(begin, text.data() + text.size(), value);
    return result.ec == std::errc() ? value : fallback;
}

}  // namespace

void NCyclePhase::SetDataFile(const std::string& fileName, int32_t side) {
    mDataFileName = fileName;
    mEyeSide = side;
}

// Loads the file afresh so that changes saved by others since the last write are kept. The caller
// must hold the document lock from here until WriteDataDocument has returned. On a damaged file it
// answers an empty element and clears mDataDocumentReadable, which later stops the save.
NXmlElement NCyclePhase::OpenDataJob() {
    const NXmlStatus status = mDataDocument.LoadFile(mDataFileName);
    mDataDocumentReadable = !IsDamaged(status);
    if (!mDataDocumentReadable) {
        NLog::Write(mLog, NLogCategory::Tpl, 2,
                    "Tool-path data not written: the job file %s cannot be read (%s); it is kept "
                    "as it is.",
                    mDataFileName.c_str(), mDataDocument.GetLoadError().c_str());
        return NXmlElement();
    }
    NXmlElement job = mDataDocument.GetRoot("Job");
    return job ? job : mDataDocument.CreateRoot("Job");
}

// Clearing removes the elements of all phases on this side; the other side's branch stays.
NXmlElement NCyclePhase::OpenDataSide(bool clear) {
    NXmlElement side = ChildOrNew(ChildOrNew(OpenDataJob(), "ToolPath"), SideName(mEyeSide));
    if (clear) {
        side.RemoveChildElements();
    }
    return side;
}

// Appends and never reuses, so two phases with the same key name each get their own element.
// Elements of an earlier calculation therefore stay until ClearDataDocument removes them.
NXmlElement NCyclePhase::AddPhaseDataNode() {
    return OpenDataSide(false).AppendChild(GetKeyName());
}

// The flag tested here comes from the last OpenDataJob, so that must run first. A failed save is
// logged and not reported to the caller, and the calculation goes on.
void NCyclePhase::WriteDataDocument() {
    if (mDataFileName.empty() || !mDataDocumentReadable) {
        return;
    }
    std::string error;
    if (!mDataDocument.SaveFile(mDataFileName, &error)) {
        NLog::Write(mLog, NLogCategory::Tpl, 2, "Tool-path data not written to %s: %s",
                    mDataFileName.c_str(), error.c_str());
    }
}

void NCyclePhase::ClearDataDocument() {
    if (mDataFileName.empty()) {
        return;
    }
    // The lock object lives until the method returns and so covers loading, changing and saving as
    // one step. The other writers below hold it in the same way.
    const auto lock = NUtils::LockDocument(mDataFileName);
    OpenDataSide(true);
    WriteDataDocument();
}

// Adds the axis adjustment to the points and then writes them as one element of parallel lists.
// The adjustment changes mToolPathPoints itself, so call this once per calculation: with 0.01 a C
// of 1.00 becomes 1.01, and a second call would make it 1.02.
void NCyclePhase::WriteToolPathData() {
    const double axisAdjustment = mCycleParams != nullptr ? mCycleParams->GetAxisAdj() : 0.0;
    for (NToolPathPoint& p : mToolPathPoints) {
        p.SetC(p.GetC() + axisAdjustment);
    }
    // This test comes after the adjustment, because the points must carry it even when no file is
    // written.
    if (mToolPathPoints.empty() || mDataFileName.empty()) {
        return;
    }
    const std::vector<NToolPathPoint>& points = mToolPathPoints;
    const auto lock = NUtils::LockDocument(mDataFileName);
    NXmlElement phase = AddPhaseDataNode();
    AddText(phase, "Count", std::to_string(points.size()));
    using P = NToolPathPoint;
    AddText(phase, "X", ListText(points, [](const P& p) { return p.GetX(); }));
    AddText(phase, "Y", ListText(points, [](const P& p) { return p.GetY(); }));
    AddText(phase, "Z", ListText(points, [](const P& p) { return p.GetZ(); }));
    // Angles are radians in memory and degrees in the file: a quarter turn is written as
    // "90.000;".
    AddText(phase, "A", ListText(points, [](const P& p) { return p.GetA() * kToDegrees; }));
    AddText(phase, "B", ListText(points, [](const P& p) { return p.GetB() * kToDegrees; }));
    AddText(phase, "C", ListText(points, [](const P& p) { return p.GetC() * kToDegrees; }));
    AddText(phase, "XRotationalOffset",
            ListText(points, [](const P& p) { return p.GetXRotation(); }));
    AddText(phase, "ZRotationalOffset",
            ListText(points, [](const P& p) { return p.GetZRotation(); }));
    WriteDataDocument();
}

// Each call appends another "FinalToolPath" element. The shape is a parameter, so the caller
// decides which path is stored and in what state.
void NCyclePhase::WriteFinalToolPathData(const NShape& shape) {
    if (shape.empty() || mDataFileName.empty()) {
        return;
    }
    const auto lock = NUtils::LockDocument(mDataFileName);
    NXmlElement path = OpenDataSide(false).AppendChild("FinalToolPath");
    AddText(path, "Count", std::to_string(shape.size()));
    AddText(path, "Radius", ListText(shape, [](const NPoint& p) { return p.GetRadius(); }));
    AddText(path, "Angle",
            ListText(shape, [](const NPoint& p) { return p.GetAngle() * kToDegrees; }));
    AddText(path, "BaseR", ListText(shape, [](const NPoint& p) { return p.GetBaseRadius(); }));
    AddText(path, "BaseA",
            ListText(shape, [](const NPoint& p) { return p.GetBaseAngle() * kToDegrees; }));
    AddText(path, "FinalR", ListText(shape, [](const NPoint& p) { return p.GetFinalRadius(); }));
    AddText(path, "FinalA",
            ListText(shape, [](const NPoint& p) { return p.GetFinalAngle() * kToDegrees; }));
    AddText(path, "Z", ListText(shape, [](const NPoint& p) { return p.GetZ(); }));
    WriteDataDocument();
}

// An empty shape writes nothing: stored finishing data are never replaced by none.
void NCyclePhase::WriteDataPoints(const std::vector<NPoint>& points, bool fullRim,
                                  const NTool* tool) {
    if (points.empty() || mDataFileName.empty()) {
        return;
    }
    const auto lock = NUtils::LockDocument(mDataFileName);
    {
        // Finishing data have one element per side, reused and emptied before the new lists go in.
        // Otherwise the old lists would remain beside the new ones under the same names.
        NXmlElement element =
            ChildOrNew(ChildOrNew(ChildOrNew(OpenDataJob(), "Data"), SideName(mEyeSide)),
                       NPhaseType::KeyName(NPhaseType::kFinishingData));
        element.RemoveChildElements();
        AddText(element, "Count", std::to_string(points.size()));
        AddText(element, "Radius", ListText(points, [](const NPoint& p) { return p.GetRadius(); }));
        AddText(element, "Angle",
                ListText(points, [](const NPoint& p) { return p.GetAngle() * kToDegrees; }));
        AddText(element, "BaseR",
                ListText(points, [](const NPoint& p) { return p.GetBaseRadius(); }));
        AddText(element, "BaseA",
                ListText(points, [](const NPoint& p) { return p.GetBaseAngle() * kToDegrees; }));
        AddText(element, "FinalR",
                ListText(points, [](const NPoint& p) { return p.GetFinalRadius(); }));
        AddText(element, "FinalA",
                ListText(points, [](const NPoint& p) { return p.GetFinalAngle() * kToDegrees; }));
        AddText(element, "Tilt",
                ListText(points, [](const NPoint& p) { return p.GetTilt() * kToDegrees; }));
        AddText(element, "Wrap",
                ListText(points, [](const NPoint& p) { return p.GetWrap() * kToDegrees; }));
        std::string indices, corners;
        // Index and corner flag are whole numbers and skip AppendFixed, but they need the same ";"
        // after each value, since SplitList reads them back too.
        for (const NPoint& p : points) {
            indices += std::to_string(p.GetIndex()) + ";";
            corners += p.IsCorner() ? "1;" : "0;";
        }
        AddText(element, "Index", indices);
        AddText(element, "Corner", corners);
        // ReadFinishingData compares with exactly "true", so the spelling here must stay the same.
        AddText(element, "BevelLens", fullRim ? "true" : "false");
        // A single value must not end in the ";" that AppendFixed adds, so it is cut off again:
        // 3.456 becomes "3.46".
        auto scalar = [](double v) {
            std::string text;
            AppendFixed(text, v, 2);
            text.pop_back();
            return text;
        };
        AddText(element, "BevelRadius", scalar(tool != nullptr ? tool->GetBevelRadius() : 0.0));
        AddText(element, "RimlessRadius", scalar(tool != nullptr ? tool->GetRadius() : 0.0));
        AddText(element, "FrontRadius", scalar(tool != nullptr ? tool->GetFrontRadius() : 0.0));
    }
    WriteDataDocument();
}

// Restores what WriteDataPoints stored: the points, the bevel flag and the tool radii. It acts
// only for the finishing data type, and when the element is not found it leaves the phase
// unchanged.
void NCyclePhase::ReadFinishingData() {
    if (mType != NPhaseType::kFinishingData || mDataFileName.empty()) {
        return;
    }
    NXmlDocument document;
    {
        // The lock is needed just for loading; afterwards the local document is read from memory.
        // Using a local one also leaves mDataDocument and its readable flag alone.
        const auto lock = NUtils::LockDocument(mDataFileName);
        document.LoadFile(mDataFileName);
    }
    const NXmlElement job = document.GetRoot("Job");
    const NXmlElement element =
        job ? job.FindChild("Data")
                  .FindChild(SideName(mEyeSide))
                  .FindChild(NPhaseType::KeyName(NPhaseType::kFinishingData))
            : NXmlElement();
    if (!element) {
        return;
    }
    // A missing child reads as empty text and so as an empty list, which brings the number of
    // points down to 0.
    auto list = [&](const char* name) { return SplitList(element.FindChild(name).GetTextOr("")); };
    const long count = static_cast<long>(ParseDouble(element.FindChild("Count").GetTextOr("0")));
    if (count > 0) {
        // The order of the lists is tied to the indices 0 to 9 in the loop below; change both
        // together.
        const std::vector<std::string> lists[] = {
            list("Radius"), list("Angle"), list("BaseR"), list("BaseA"), list("FinalR"),
            list("FinalA"), list("Tilt"),  list("Wrap"),  list("Index"), list("Corner")};
        // Never beyond the shortest list: a count larger than the data reads what is there.
        size_t available = static_cast<size_t>(count);
        // With a count of 100 and one list of 98 values, 98 points are read.
        for (const auto& values : lists) {
            available = std::min(available, values.size());
        }
        constexpr double kToRadians = kPi / 180.0;
        for (size_t i = 0; i < available; ++i) {
            NPoint p;
            p.SetPolar(ParseDouble(lists[0][i]), ParseDouble(lists[1][i]) * kToRadians);
            p.SetBasePolar(ParseDouble(lists[2][i]), ParseDouble(lists[3][i]) * kToRadians);
            p.SetFinalPolar(ParseDouble(lists[4][i]), ParseDouble(lists[5][i]) * kToRadians);
            p.SetTilt(ParseDouble(lists[6][i]) * kToRadians);
            p.SetWrap(ParseDouble(lists[7][i]) * kToRadians);
            p.SetIndex(static_cast<int32_t>(ParseDouble(lists[8][i])));
            if (ParseDouble(lists[9][i]) != 0.0) {
                p.SetCorner();
            }
            // Points are added behind whatever mWorkingShape already holds; nothing here empties
            // it.
            mWorkingShape.push_back(p);
        }
    }
    // A missing element reads as false.
    mBevelFlag = element.FindChild("BevelLens").GetTextOr("") == "true";
    // The stored radii replace those of the present tool, so a recut works with the radii the lens
    // was finished with. A radius that is not in the file leaves the tool's own value.
    if (mTool != nullptr) {
        auto set = [&](NDoubleParam& param, const char* name) {
            const NXmlElement value = element.FindChild(name);
            if (value) {
                param.Init(ParseDouble(value.GetTextOr(""), 0.0), -1.0e6, 1.0e6, name);
            }
        };
        set(mTool->mBevelRadius, "BevelRadius");
        set(mTool->mRimlessRadius, "RimlessRadius");
        set(mTool->mFrontRadius, "FrontRadius");
        // Must follow the radii above, because it takes the blade radius from them: the bevel
        // radius for a bevelled lens, otherwise the rimless radius.
        mBladeRadius = mBevelFlag ? mTool->GetBevelRadius() : mTool->mRimlessRadius.GetValue();
    }
}

// Writes the finished path with its heights. CalculateZPositions is given no shape, so the path is
// put into mWorkingShape for the time being and the real content is restored afterwards. A return
// added in between would leave the wrong shape behind.
void NCyclePhase::WriteFinalToolPath() {
    if (mWorkingShape.empty()) {
        return;
    }
    const NShape saved = mWorkingShape;
    // The alternative path, if there is one, goes first: it is the path from before resampling and
    // smoothing.
    mWorkingShape = mAlternativeFinalPath.empty() ? mFinalPath : mAlternativeFinalPath;
    CalculateZPositions(0.0);
    // The base radii are lowered by the difference between tool radius and blade radius. With a
    // tool radius of 10 and a blade radius of 8, a base radius of 40 is written as 38. Without a
    // tool the difference is 0.
    const double reduce = (mTool != nullptr ? mTool->GetRadius() : mBladeRadius) - mBladeRadius;
    for (NPoint& p : mWorkingShape) {
        p.SetBasePolar(p.GetBaseRadius() - reduce, p.GetBaseAngle());
    }
    WriteFinalToolPathData(mWorkingShape);
    mWorkingShape = saved;
    // Reached even when no data file is set, because that test sits inside WriteFinalToolPathData.
    // The callback gets a null pointer and zeros here, so it must accept them.
    if (mProgressCallback != nullptr) {
        mProgressCallback(nullptr, 0, 0);
    }
}
