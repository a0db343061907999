// Frame texts inside host records: the header a frame file is known by, and the merge of a
// stored frame's labels into a record, with the flags of the label groups it supplied.

#include <algorithm>
#include <unordered_set>

#include "Comm/DCSParse/DcsParser.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource kFrameLog("DCS");

std::string BoundedField(const std::string& text, size_t maximum) {
    return text.size() <= maximum ? text : text.substr(0, maximum);
}

}  // namespace

void DcsReadFrameHeader(std::string_view text, std::string& upc, std::string& manufacturer,
                        std::string& model, int32_t& eyeSize) {
    DcsLineScanner scanner(text);
    DcsLineView line;
    DcsTokens tokens;
    while (scanner.Next(line)) {
        if (line.Binary)
            continue;
        // Most lines of a frame text are its trace: only the four labels read here are worth
        // splitting into fields.
        const std::string_view lineText = text.substr(line.Start, line.End - line.Start);
        size_t separator = 0;
        const std::string_view label = DcsLineLabel(lineText, separator);
        if (label != "FUPC" && label != "FMFR" && label != "FRAM" && label != "EYESIZ")
            continue;
        DcsTokenizeLine(lineText, tokens);
        if (tokens.Label == "FUPC") {
            upc = BoundedField(tokens.Field(1), 79);
        } else if (tokens.Label == "FMFR") {
            manufacturer = BoundedField(tokens.Field(1), 79);
        } else if (tokens.Label == "FRAM") {
            model = BoundedField(tokens.Field(1), 79);
        } else if (tokens.Label == "EYESIZ") {
            const std::string& f = tokens.Field(1);
            size_t p = 0;
            while (p < f.size() && (f[p] == ' ' || f[p] == '\t'))
                ++p;
            int64_t v = 0;
            bool any = false;
            while (p < f.size() && f[p] >= '0' && f[p] <= '9' && v < 100000000) {
                v = v * 10 + (f[p] - '0');
                ++p;
                any = true;
            }
            if (any)
                eyeSize = static_cast<int32_t>(v);
        }
    }
}

namespace {

// A line of a record or frame text as the merge sees it. A trace block is a header that names
// an eye ("TRCFMT", "SHLFFMT", "_SHLFFMT") with the radius and angle lines after it: whether an
// "R" line is text or binary depends on the header before it, so a block is kept or replaced
// whole, per eye and kind of trace.
struct MergeLine {
    std::string_view Text;  // without its line end
    bool Binary = false;
    std::string Label;   // "R" for a binary line
    bool Trace = false;  // a trace header or a radius or angle line
    int Block = -1;      // its trace block; -1 before any header that names an eye
};

struct TraceBlock {
    bool Shelf = false;
    char Eye = 0;
    bool HasRadii = false;
};

bool IsTraceHeader(const std::string& label) {
    return label == "TRCFMT" || label == "SHLFFMT" || label == "_SHLFFMT";
}

bool IsTraceData(const std::string& label) {
    return label == "R" || label == "A" || label == "S" || label == "_S" || label == "SA" ||
           label == "_SA";
}

bool IsRadii(const MergeLine& line) {
    return line.Binary || line.Label == "R" || line.Label == "S" || line.Label == "_S";
}

// Splits the text into its lines up to the RS that ends its data (or a NUL outside binary
// data, or its end), with their trace blocks. Answers the offset of that RS, or npos.
size_t SplitLines(std::string_view text, std::vector<MergeLine>& lines,
                  std::vector<TraceBlock>& blocks) {
    DcsLineScanner scanner(text);
    DcsLineView view;
    DcsTokens tokens;
    int block = -1;
    while (scanner.Next(view)) {
        if (view.End == view.Start)
            continue;  // an empty line carries nothing
        MergeLine line;
        line.Text = text.substr(view.Start, view.End - view.Start);
        line.Binary = view.Binary;
        if (view.Binary) {
            line.Label = "R";
        } else {
            DcsTokenizeLine(line.Text, tokens);
            line.Label = tokens.Label;
        }
        line.Trace = line.Binary || IsTraceHeader(line.Label) || IsTraceData(line.Label);
        const std::string& eye = tokens.Field(4);
        if (!line.Binary && IsTraceHeader(line.Label) && !eye.empty() &&
            (eye[0] == 'R' || eye[0] == 'L')) {
            blocks.push_back({line.Label != "TRCFMT", eye[0], false});
            block = static_cast<int>(blocks.size()) - 1;
        } else if (block >= 0 && IsRadii(line)) {
            blocks[static_cast<size_t>(block)].HasRadii = true;
        }
        // A header naming no eye changes nothing in the parse and goes with its block.
        if (line.Trace)
            line.Block = block;
        lines.push_back(std::move(line));
    }
    return scanner.GetDataEnd();
}

// Whether the merged text holds exactly the expected lines, each of its kind, its data ended
// by the RS at dataEnd.
bool FramingHolds(std::string_view merged, const std::vector<const MergeLine*>& expected,
                  size_t dataEnd) {
    DcsLineScanner scanner(merged);
    DcsLineView view;
    size_t i = 0;
    while (scanner.Next(view)) {
        if (i >= expected.size() || view.Binary != expected[i]->Binary ||
            merged.substr(view.Start, view.End - view.Start) != expected[i]->Text)
            return false;
        ++i;
    }
    return i == expected.size() && scanner.GetDataEnd() == dataEnd;
}

}  // namespace

bool DcsMergeFrameText(const DcsContext& context, std::string& record, std::string_view frameText,
                       DcsFrameOverrides& overrides) {
    std::vector<MergeLine> recordLines, frameLines;
    std::vector<TraceBlock> recordBlocks, frameBlocks;
    if (SplitLines(record, recordLines, recordBlocks) == std::string_view::npos) {
        NLog::Write(kFrameLog, NLogCategory::Dcs, 2,
                    "Stored frame not merged: the record has no end");
        return false;
    }
    SplitLines(frameText, frameLines, frameBlocks);

    // What the stored frame brings: its trace blocks that hold radii (radius lines before any
    // header belong to no eye, and a header without radii is no trace), and its other labels.
    std::vector<const MergeLine*> fromFrame;
    std::unordered_set<std::string> labels;
    bool traceFromFrame[2][2] = {};  // [shelf][left eye]
    size_t leftOut = 0;
    for (const MergeLine& line : frameLines) {
        const TraceBlock* block =
            line.Block >= 0 ? &frameBlocks[static_cast<size_t>(line.Block)] : nullptr;
        if (line.Trace && (block == nullptr || !block->HasRadii)) {
            ++leftOut;
            continue;
        }
        if (block != nullptr)
            traceFromFrame[block->Shelf ? 1 : 0][block->Eye == 'L' ? 1 : 0] = true;
        fromFrame.push_back(&line);
        if (!line.Label.empty())
            labels.insert(line.Label);
    }
    if (leftOut > 0)
        NLog::Write(kFrameLog, NLogCategory::Dcs, 2,
                    "Stored frame: %zu trace lines of no eye or without radii left out", leftOut);
    auto inSet = [&labels](const std::string& label) { return labels.count(label) != 0; };

    // The record's lines that stay: trace blocks of an eye the frame brings no trace for (and
    // trace lines before any header, which belong to no eye), and other lines whose labels the
    // frame does not bring.
    std::vector<const MergeLine*> kept;
    for (const MergeLine& line : recordLines) {
        bool keep = true;
        if (line.Block >= 0) {
            const TraceBlock& block = recordBlocks[static_cast<size_t>(line.Block)];
            keep = !traceFromFrame[block.Shelf ? 1 : 0][block.Eye == 'L' ? 1 : 0];
        } else if (!line.Trace)
            keep = !inSet(line.Label);
        if (keep)
            kept.push_back(&line);
    }
    kept.insert(kept.end(), fromFrame.begin(), fromFrame.end());

    std::string result;
    result.reserve(record.size() + frameText.size() + 16);
    result.push_back(DcsBytes::FS);
    for (const MergeLine* line : kept) {
        result.append(line->Text);
        result += "\r\n";
    }
    const size_t dataEnd = result.size();
    result.push_back(DcsBytes::RS);
    context.WriteCrc(result, result);
    result.push_back(DcsBytes::GS);
    if (result.size() >= kDcsRecordSize) {
        NLog::Write(kFrameLog, NLogCategory::Dcs, 2, "Stored frame not merged: record too long");
        return false;
    }
    if (!FramingHolds(result, kept, dataEnd)) {
        NLog::Write(kFrameLog, NLogCategory::Dcs, 2,
                    "Stored frame not merged: its lines would not keep their kinds");
        return false;
    }
    record = std::move(result);

    auto set = [&overrides](int number) { overrides.Flags[static_cast<size_t>(number - 1)] = 1; };
    static const std::vector<std::pair<const char*, int>> groups = {{"ETYP", 1},
                                                                    {"FTYP", 1},
                                                                    {"LMATID", 2},
                                                                    {"LMATTYPE", 2},
                                                                    {"BEVP", 3},
                                                                    {"BEVC", 3},
                                                                    {"BEVM", 3},
                                                                    {"_ZEK_BEVA", 4},
                                                                    {"POLISH", 5},
                                                                    {"FPINB", 6},
                                                                    {"PINB", 7},
                                                                    {"DRILLE", 8},
                                                                    {"R", 9},
                                                                    {"_S", 10},
                                                                    {"_SHLFP", 11},
                                                                    {"_SHLFC", 11},
                                                                    {"_SHLFM", 11},
                                                                    {"_ZEK_ROUGH_TOOL", 12},
                                                                    {"_ZEK_FINISH_TOOL", 13},
                                                                    {"_ZEK_SHELF_TOOL", 14},
                                                                    {"GBASE", 16},
                                                                    {"GCROS", 17},
                                                                    {"GTHK", 18},
                                                                    {"CTHICK", 18},
                                                                    {"DIA", 19},
                                                                    {"CRIB", 19},
                                                                    {"GAX", 20},
                                                                    {"PRVM", 21},
                                                                    {"PRVA", 22},
                                                                    {"FRNT", 23}};
    for (const auto& [label, flag] : groups)
        if (inSet(label))
            set(flag);
    for (int f = 16; f <= 23; ++f)
        if (overrides.Get(f) != 0)
            set(15);
    return true;
}
