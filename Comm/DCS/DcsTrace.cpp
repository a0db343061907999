// The host-link log's packet traces and the built-in test records.

#include <cmath>

#include "Comm/DCS/DcsHostLink.h"
#include "Comm/DCSParse/DcsLine.h"
#include "Comm/DCSParse/DcsRecord.h"
#include "src/utils/core/NFormat.h"
#include "src/utils/core/NLog.h"

namespace {

const NLogSource kTraceLog("DCS");

void TraceLog(const std::string& text) {
    NLog::Write(kTraceLog, NLogCategory::Dcs, 7, "%s", text.c_str());
}

// The newest queued record's binary length and radii of one eye.
bool NewestBinaryTrace(const DcsRecordQueue* queue, char eye, int32_t& length,
                       std::vector<double>& radii) {
    if (queue == nullptr)
        return false;
    bool found = false;
    queue->WithBack([&](const DCSInStruct* record) {
        if (record == nullptr)
            return;
        const DCSInEyeStruct& e = eye == 'R' ? record->Right : record->Left;
        length = e.BinaryTraceLength;
        radii = e.Radii;
        found = length > 0;
    });
    return found;
}

}  // namespace

std::string DcsLogDate() {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const NSystemTime now = NSystemTime::Current();
    const char* month = now.mMonth >= 1 && now.mMonth <= 12 ? kMonths[now.mMonth - 1] : "?";
    return NUtils::FormatC("%u-%s-%u", now.mDay, month, now.mYear);
}

std::string DcsLogTime() {
    const NSystemTime now = NSystemTime::Current();
    return NUtils::FormatC("%u:%02u:%02u", now.mHour, now.mMinute, now.mSecond);
}

namespace {

// The trace of a record; a binary radius line is shown as bytes when the newest record of the
// queue (if any) holds its decoded radii.
void TraceRecord(const DcsRecordQueue* queue, const std::string& time, const std::string& name,
                 const std::string& record) {
    TraceLog("========================================");
    TraceLog(">>" + name + " Packet Data " + time + "<<");
    std::string line;
    char traceEye = 0;
    size_t p = 0;
    const size_t n = record.size();
    auto flush = [&line] {
        if (!line.empty())
            TraceLog(line);
        line.clear();
    };
    while (p < n) {
        const char c = record[p];
        if (c == '\0')
            break;
        if (c == DcsBytes::FS) {
            flush();
            TraceLog("<START>");
            ++p;
            continue;
        }
        if (c == DcsBytes::RS) {
            flush();
            TraceLog("<CRC>");
            ++p;
            continue;
        }
        if (c == DcsBytes::GS) {
            flush();
            TraceLog("<END>");
            return;
        }
        if (line.empty()) {
            // At the start of a line: a trace header remembers its eye; a binary radius line of
            // that eye is shown as bytes, followed by the radii decoded from it.
            const std::string_view rest(record.data() + p, n - p);
            if (rest.rfind("TRCFMT=", 0) == 0) {
                DcsTokens tokens;
                DcsTokenizeLine(rest.substr(0, rest.find_first_of("\r\n")), tokens);
                if (!tokens.Field(4).empty())
                    traceEye = tokens.Field(4)[0];
            }
            int32_t length = 0;
            std::vector<double> radii;
            if (rest.rfind("R=", 0) == 0 && (traceEye == 'R' || traceEye == 'L') &&
                NewestBinaryTrace(queue, traceEye, length, radii)) {
                const size_t start = p + 2;
                const size_t end = std::min(n, start + static_cast<size_t>(length));
                std::string hex = "R=";
                for (size_t i = start; i < end; ++i) {
                    hex += NUtils::FormatC("%02X ", static_cast<unsigned char>(record[i]));
                    if ((i - start) % 16 == 15 || i + 1 == end) {
                        TraceLog(hex);
                        hex = "  ";
                    }
                }
                TraceLog("***Begin ASCII Trace Data***");
                for (size_t i = 0; i < radii.size(); i += 10) {
                    std::string values = "REM: ";
                    for (size_t j = i; j < radii.size() && j < i + 10; ++j) {
                        if (j > i)
                            values += ';';
                        values += std::to_string(static_cast<long long>(std::llround(radii[j])));
                    }
                    TraceLog(values);
                }
                TraceLog("***End ASCII Trace Data***");
                p = end;
                while (p < n && (record[p] == '\r' || record[p] == '\n'))
                    ++p;
                continue;
            }
        }
        if (c == '\r') {
            line += "<CR>";
        } else if (c == '\n') {
            line += "<LF>";
            flush();
        } else {
            line.push_back(c);
        }
        ++p;
    }
    flush();
}

void LogDiskSession(const DcsRecordQueue* queue, const std::string& name,
                    const std::string& record) {
    TraceLog("*** DCS Download From Disk Session Start (" + DcsLogDate() + ") ***");
    TraceLog("Job: " + name);
    TraceRecord(queue, DcsLogTime(), "FILE", record);
    TraceLog("*** DCS Download From Disk Session End ***");
}

// The queue of the program's context; none before the start-up has installed it.
const DcsRecordQueue* ProgramQueue() {
    const DcsContext* context = DcsProgramContext();
    return context != nullptr ? &context->Queue() : nullptr;
}

}  // namespace

void DcsTraceRecord(const DcsContext& context, const std::string& time, const std::string& name,
                    const std::string& record) {
    TraceRecord(&context.Queue(), time, name, record);
}

void DcsTraceRecord(const std::string& time, const std::string& name, const std::string& record) {
    TraceRecord(ProgramQueue(), time, name, record);
}

void DcsLogDiskSession(const DcsContext& context, const std::string& name,
                       const std::string& record) {
    LogDiskSession(&context.Queue(), name, record);
}

void DcsLogDiskSession(const std::string& name, const std::string& record) {
    LogDiskSession(ProgramQueue(), name, record);
}

namespace {

// An ellipse-like frame shape of 400 equiangular radii between the two half axes.
std::string FrameShape(int longAxis, int shortAxis) {
    std::string lines;
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < 400; ++i) {
        const double a = i * 2 * kPi / 400;
        const double r =
            longAxis * shortAxis /
            std::sqrt(std::pow(shortAxis * std::cos(a), 2) + std::pow(longAxis * std::sin(a), 2));
        lines += (i % 10 == 0 ? "R=" : ";") + std::to_string(std::lround(r));
        if (i % 10 == 9)
            lines += "\r\n";
    }
    return lines;
}

std::string Record(const std::string& lines) {
    std::string record(1, DcsBytes::FS);
    record += lines;
    record.push_back(DcsBytes::RS);
    record.push_back(DcsBytes::GS);
    return record;
}

std::string Square(const char* upc, const char* model, const char* eyeSize, const char* radius) {
    return Record(std::string("DO=B\r\nFUPC=") + upc + "\r\nFMFR=ZEK\r\nFRAM=" + model +
                  "\r\nEYESIZ=" + eyeSize +
                  "\r\nLMATTYPE=2;2\r\nFTYP=3;3\r\nETYP=2;2\r\nBEVP=4;4\r\nTRCFMT=1;4;U;R;F\r\nR=" +
                  radius + ";" + radius + ";" + radius + ";" + radius +
                  "\r\nA=4500;13500;22500;31500\r\n_ZEK_BEVA=F;0;F;0\r\n_ZEK_ROUGH_TOOL=14;14\r\n"
                  "_ZEK_FINISH_TOOL=14;14\r\n");
}

}  // namespace

std::string DcsBuiltInRecord(const std::string& job) {
    if (job == "001")
        return Record("DO=B\r\nFTYP=2\r\nLTYP=SV;SV\r\nLMATTYPE=1;1\r\nTRCFMT=1;400;E;L;F\r\n" +
                      FrameShape(3453, 2175));
    if (job == "002") {
        std::string radii;
        for (int i = 0; i < 40; ++i)
            radii += "R=2900;2900;2900;2900;2900;2900;2900;2900;2900;2900\r\n";
        return Record("DO=B\r\nFTYP=2\r\nLMATTYPE=2;2\r\nTRCFMT=1;400;E;R;F\r\n" + radii);
    }
    if (job == "003") {
        const std::string values =
            "BCOCIN=2.03;2.03\r\nBCOCUP=0.00;0.00\r\nBCSGIN=0.00;0.00\r\nBCSGUP=0.00;0.00\r\n"
            "BEVM=?;?\r\nBEVP=7;7\r\nBSIZ=48.50;48.50\r\nCIRC=128.95;128.95\r\nCLIENT=Drill 100\r\n"
            "CPID=?\r\nCRIB=?;?\r\nCSIZ=?;?\r\nCTHICK=2.00;2.00\r\nCYL=0.00;0.00\r\nDBL=20.00\r\n"
            "DIA=70.00;70.00\r\nETYP=1\r\nEYESIZ=48\r\nFBFCIN=?;?\r\nFBFCUP=?;?\r\nFCRV=4.00;4."
            "00\r\n"
            "FMFR=?\r\nFPINB=0;0\r\nFRAM=?\r\nFRNT=4.00;4.00\r\nFTYP=3\r\nGAX=0;0\r\n"
            "GBASE=4.00;4.00\r\nGCROS=4.00;4.00\r\nGDEPTH=?;?\r\nGTHK=2.00;2.00\r\nGWIDTH=?;?\r\n"
            "IPD=31.00;31.00\r\nLMATID=1;1\r\nLMATTYPE=2;2\r\nLTYP=SV;SV\r\nNPD=?;?\r\n"
            "OCHT=20.00;20.00\r\nPINB=0;0\r\nPOLISH=0;0\r\nSBFCIN=?;?\r\nSEGHT=?;?\r\n"
            "SPH=0.00;0.00\r\nSWIDTH=?;?\r\n";
        return Record("DO=B\r\n" + values + "TRCFMT=1;400;E;R;F\r\n" + FrameShape(2526, 1208) +
                      "TRCFMT=1;400;E;L;F\r\n" + FrameShape(2526, 1208) +
                      "DRILLE=B;C;19.7;-1.7;1.0;19.7;-1.7;;0;F;;\r\n"
                      "DRILLE=B;C;24.2;5.7;1.0;22.6;5.7;;0;F;;\r\n"
                      "DRILLE=B;C;-19.7;-2.0;1.0;-19.7;-2.0;;0;F;;\r\n"
                      "DRILLE=B;C;-24.5;5.7;1.0;-22.6;5.7;;0;F;;\r\n");
    }
    if (job == "004")
        return Square("004", "ZEK Square", "40", "2828");
    if (job == "005")
        return Square("005", "ZEK Probe Square", "48", "3394");
    return std::string();
}
