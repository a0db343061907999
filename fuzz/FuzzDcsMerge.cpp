// The stored-frame merge. The input is a framed record up to its first GS followed by a stored
// frame's text; an input without GS is a frame text merged into a small record of both eyes
// with binary and text traces, and a record without a frame after it is merged with itself.
// After a merge that answers true the record must keep its framing (FS, the RS that ends its
// data, a matching CRC line, GS), and every line must be a line of the record or of the frame
// of the same kind (text or binary); a merge that answers false leaves the record as it was.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "fuzz/FuzzHostLink.h"

using fuzzsupport::Check;

namespace {

using Line = std::pair<bool, std::string>;  // binary, text

std::set<Line> LinesOf(std::string_view text) {
    std::set<Line> lines;
    DcsLineScanner scanner(text);
    DcsLineView view;
    while (scanner.Next(view)) {
        lines.emplace(view.Binary, std::string(text.substr(view.Start, view.End - view.Start)));
    }
    return lines;
}

std::string BuiltInRecord() {
    std::string record(1, DcsBytes::FS);
    record += "JOB=1\r\nFMFR=Maker\r\nFRAM=Model\r\nEYESIZ=50\r\nTRCFMT=3;3;E;R;F\r\nR=";
    record += std::string("\xC4\x09\x00\x01", 4);
    record += "\r\nTRCFMT=1;2;E;L;F\r\nR=2700;2700\r\n";
    record.push_back(DcsBytes::RS);
    fuzzsupport::HostLink().WriteCrc(record, record);
    record.push_back(DcsBytes::GS);
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DcsContext& context = fuzzsupport::HostLink();
    if (size >= kDcsRecordSize) {
        return 0;
    }
    const std::string input = fuzzsupport::Text(data, size);
    std::string record;
    std::string frame;
    const size_t gs = input.find(DcsBytes::GS);
    if (gs == std::string::npos) {
        record = BuiltInRecord();
        frame = input;
    } else {
        record = input.substr(0, gs + 1);
        frame = gs + 1 < input.size() ? input.substr(gs + 1) : record;
    }

    const std::string before = record;
    DcsFrameOverrides overrides;
    if (!DcsMergeFrameText(context, record, frame, overrides)) {
        Check(record == before, "a refused merge leaves the record as it was");
        return 0;
    }
    Check(record.size() < kDcsRecordSize, "a merged record fits the record buffer");
    Check(record.front() == DcsBytes::FS, "a merged record starts with FS");
    Check(record.back() == DcsBytes::GS, "a merged record ends with GS");
    Check(DcsFindDataEnd(record) != std::string::npos, "a merged record keeps the RS of its data");
    Check(DcsCheckRecordCrc(record), "a merged record carries its CRC");

    const std::set<Line> fromRecord = LinesOf(before);
    const std::set<Line> fromFrame = LinesOf(frame);
    for (const Line& line : LinesOf(record)) {
        Check(line.second.empty() || fromRecord.count(line) != 0 || fromFrame.count(line) != 0,
              "every merged line is a line of the record or the frame, of the same kind");
    }

    // The merged record is parsed as the host link would.
    DcsParseReply(context, record, "", false);
    fuzzsupport::DropParsedRecords();
    return 0;
}
