// Frame texts inside host records: the header a frame file is known by, and the merge of a
// stored frame's labels into a record, with the flags of the label groups it supplied.

#include <algorithm>

#include "Comm/DCSParse/DcsParser.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource kLog("DCS");

std::string Bounded(const std::string& text, size_t maximum) {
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
        DcsTokenizeLine(text.substr(line.Start, line.End - line.Start), tokens);
        if (tokens.Label == "FUPC") {
            upc = Bounded(tokens.Field(1), 79);
        } else if (tokens.Label == "FMFR") {
            manufacturer = Bounded(tokens.Field(1), 79);
        } else if (tokens.Label == "FRAM") {
            model = Bounded(tokens.Field(1), 79);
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

bool DcsMergeFrameText(const DcsContext& context, std::string& record, std::string_view frameText,
                       DcsFrameOverrides& overrides) {
    // Labels of the stored frame, and where its lines end: at its RS or at a NUL outside
    // binary trace data (a NUL inside a binary radius line is data and is kept).
    std::vector<std::string> labels;
    size_t frameStart = 0;
    size_t frameEnd = 0;
    {
        DcsLineScanner scanner(frameText);
        DcsLineView line;
        DcsTokens tokens;
        bool first = true;
        while (scanner.Next(line)) {
            if (first)
                frameStart = line.Start;
            first = false;
            DcsTokenizeLine(frameText.substr(
                                line.Start, (line.Binary ? line.DataStart : line.End) - line.Start),
                            tokens);
            if (line.Binary)
                tokens.Label.assign(1, 'R');
            if (!tokens.Label.empty() &&
                std::find(labels.begin(), labels.end(), tokens.Label) == labels.end())
                labels.push_back(tokens.Label);
            frameEnd = line.End;
            while (frameEnd < frameText.size() &&
                   (frameText[frameEnd] == '\r' || frameText[frameEnd] == '\n'))
                ++frameEnd;
        }
    }
    auto inSet = [&labels](const std::string& label) {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    };

    std::string result;
    result.reserve(record.size() + frameText.size() + 16);
    result.push_back(DcsBytes::FS);
    {
        DcsLineScanner scanner(record);
        DcsLineView line;
        DcsTokens tokens;
        const std::string_view view(record);
        while (scanner.Next(line)) {
            size_t next = line.End;
            while (next < view.size() && (view[next] == '\r' || view[next] == '\n'))
                ++next;
            DcsTokenizeLine(
                view.substr(line.Start, (line.Binary ? line.DataStart : line.End) - line.Start),
                tokens);
            if (line.Binary)
                tokens.Label.assign(1, 'R');
            if (inSet(tokens.Label))
                continue;
            result.append(view.substr(line.Start, next - line.Start));
            if (next == line.End)
                result += "\r\n";
        }
    }
    if (frameEnd > frameStart)
        result.append(frameText.substr(frameStart, frameEnd - frameStart));
    result.push_back(DcsBytes::RS);
    context.WriteCrc(result, result);
    result.push_back(DcsBytes::GS);
    if (result.size() >= kDcsRecordSize) {
        NLog::Write(kLog, NLogCategory::Dcs, 2, "Stored frame not merged: record too long");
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
