#pragma once
// The host records as the host link reads and writes them: the framing bytes, the unset
// values, and the parsed record (one DCSInStruct with a DCSInEyeStruct per eye) with the queue
// that hands parsed records from the host link to the job screen.

#include <array>
#include <cfloat>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/job/DrillEStruct.h"

namespace DcsBytes {
inline constexpr char FS = 0x1C;
inline constexpr char GS = 0x1D;
inline constexpr char RS = 0x1E;
inline constexpr char ESC = 0x1B;
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;
}  // namespace DcsBytes

// Size of the send and receive buffer: no record is longer (terminating NUL included).
inline constexpr size_t kDcsRecordSize = 131072;

inline constexpr int32_t kDcsUnsetInt = 0x5A5A5A5A;
inline constexpr float kDcsUnsetFloat = FLT_MAX;
inline constexpr char kDcsUnsetChar = 'Z';

// Most points a trace header may announce; larger counts are refused before anything is sized.
inline constexpr int32_t kDcsMaxTracePoints = 10000;
// Most points of a shelf trace; a larger shelf header aborts the parse.
inline constexpr int32_t kDcsMaxShelfPoints = 2400;

struct DcsFloat {
    float value = kDcsUnsetFloat;
    bool present = false;
};

struct DcsInt {
    int32_t value = kDcsUnsetInt;
    bool present = false;
};

struct DcsText {
    std::string value;
    bool present = false;
};

// "_ZEK_LBEVEL": a local bevel between four boundary angles (degrees).
struct LocalBevelStruct {
    float Angle[4] = {kDcsUnsetFloat, kDcsUnsetFloat, kDcsUnsetFloat, kDcsUnsetFloat};
    char Kind = kDcsUnsetChar;
    float Value = kDcsUnsetFloat;
};

// "_BEVEL": a custom bevel element; angles in hundredths of a degree.
struct DCSInCustomBevelStruct {
    char Eye = kDcsUnsetChar;
    int32_t Type = kDcsUnsetInt;
    int32_t StartAngle = kDcsUnsetInt;
    int32_t EndAngle = kDcsUnsetInt;
};

struct DcsTraceHeader {
    int32_t Format = kDcsUnsetInt;
    int32_t Count = kDcsUnsetInt;
    char Kind = kDcsUnsetChar;  // 'E' equiangular, 'U' angles given
    char Eye = kDcsUnsetChar;
    char Mode = kDcsUnsetChar;
};

struct DCSInEyeStruct {
    DcsFloat BCOCIN, BCOCUP, BCSGIN, BCSGUP, BEVC, BEVM;
    DcsInt BEVP;
    DcsFloat BSIZ, CIRC, CRIB, CSIZ, CYL, CTHICK, DIA, FBFCIN, FBFCUP, FBOCIN, FBOCUP, FBSGIN,
        FBSGUP, FCOCIN, FCOCUP, FCRV, FPINB, FRNT, GAX, GBASE, GBASEX, GCROS, GCROSX, GDEPTH, GPRVA,
        GPRVM, GTHK, GWIDTH;
    // The frame's box (mm) as the host measured it; read to check the trace against.
    DcsFloat HBOX, VBOX;
    DcsInt HICRV;
    DcsFloat IFRNT, IPD, LAPBASX, LAPCRSX, LBLHI;
    DcsInt LMATID, LMATTYPE;
    DcsText LTYP;
    DcsInt ZEK_FINISH, ZEK_FINISH_TOOL, ZEK_FINISH_TOOL_MM, ZEK_ROUGH, ZEK_ROUGH_TOOL,
        ZEK_ROUGH_TOOL_MM, ZEK_SHELF, ZEK_SHELF_TOOL, ZEK_SHELF_TOOL_MM;
    DcsFloat NPD, OCHT, PINB, PIND, PRVA, PRVM, SBFCIN, SBFCUP, SBOCIN, SBOCUP, SBSGIN, SBSGUP,
        SHLFC, SHLFM;
    DcsInt SHLFP;
    DcsFloat SDEPTH, SEGHT, SPH, SWIDTH;
    DcsFloat ZEK_SHELF_OFFSET_0, ZEK_SHELF_OFFSET_1, ZEK_SHELF_OFFSET_2, ZEK_SHELF_OFFSET_3;
    DcsInt ZEK_MATERIAL;

    // "_ZEK_BEVA": edge-angle letter ('D' or 'F') and its value.
    bool EdgeAnglePresent = false;
    int32_t EdgeAngle = kDcsUnsetInt;
    bool EdgeAngleValuePresent = false;
    float EdgeAngleValue = kDcsUnsetFloat;

    std::vector<LocalBevelStruct> LocalBevels;
    std::vector<DCSInCustomBevelStruct> CustomBevels;

    DcsTraceHeader Trace;
    std::vector<double> Radii;   // hundredths of a millimetre
    std::vector<double> Angles;  // hundredths of a degree
    DcsTraceHeader ShelfTrace;
    std::vector<double> ShelfRadii;
    std::vector<double> ShelfAngles;

    // Raw bytes that the last binary radius line of this eye occupied in the record.
    int32_t BinaryTraceLength = 0;
};

// Which label groups of a parsed record came from a stored frame (flags 1 to 23, stored at
// index 0 to 22).
struct DcsFrameOverrides {
    std::array<int32_t, 23> Flags{};
    int32_t Get(int number) const { return Flags[static_cast<size_t>(number - 1)]; }
};

struct DCSInStruct {
    DcsText Answer;  // "ANS"
    int32_t Status = kDcsUnsetInt;
    DcsText StatusText;
    bool StatusPresent = false;
    std::string DefinitionName;  // "DEF" field 1
    DcsInt RequestNumber;        // "DEF" field 2
    DcsText Job;
    char Do = kDcsUnsetChar;
    char OriginalDo = kDcsUnsetChar;
    bool DoValid = false;
    bool OriginalDoValid = false;
    DcsInt CPID;
    DcsFloat DBL;
    DcsInt ETYP, EYESIZ, FTYP, POLISH;
    DcsText REM, FMFR, FRAM, FUPC;
    DcsInt SmoothingFilter;
    std::vector<DrillEStruct> Drills;
    DCSInEyeStruct Right;
    DCSInEyeStruct Left;
    // The label groups that the frame library's stored frame supplied to this record; they
    // travel with the record so the job screen reads those of the record it takes.
    DcsFrameOverrides FrameOverrides;
};

// The first-in first-out queue of parsed records that the host-link context holds. It owns
// them: a record taken from the front is the taker's.
class DcsRecordQueue {
public:
    void PushBack(std::unique_ptr<DCSInStruct> record);
    // The newest record's values, copied (nothing when empty).
    bool CopyBack(DCSInStruct& out) const;
    std::unique_ptr<DCSInStruct> PopFront();
    bool IsEmpty() const;
    size_t Count() const;
    void Clear();

    // Calls the function with the newest record under the queue's lock (null when empty).
    template <typename F>
    void WithBack(F&& function) const {
        std::lock_guard<std::mutex> guard(mLock);
        function(mRecords.empty() ? nullptr : mRecords.back().get());
    }
    // Calls the function with the oldest record under the queue's lock (null when empty).
    template <typename F>
    void WithFront(F&& function) const {
        std::lock_guard<std::mutex> guard(mLock);
        function(mRecords.empty() ? nullptr : mRecords.front().get());
    }

private:
    // guards mRecords
    mutable std::mutex mLock;
    std::deque<std::unique_ptr<DCSInStruct>> mRecords;
};
