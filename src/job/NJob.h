#pragma once
// One edging job: the order's identity and frame description, which eyes are cut, which eye is
// being worked on, and the two eyes, each with a blank and a finished lens. The job screen fills
// it from a host record, a saved file or by hand; the host link, the cycles, the planning and the
// 3-D view read it.
//
// The job document keeps one job under the root "Job" (attribute "Number"), possibly in several
// snapshots side by side, each in a child element whose name the caller chooses (a section:
// "PreCycle", "PostCycle", "Cycle"). Saving one section keeps the others and their order.
//
// The job number is outside input (host, barcode, operator) and is kept exactly as given (at most
// kNumberLength characters). Whoever builds a file name from it passes it through
// NUtils::SanitizeFileName first.
//
// The job screen keeps the addresses of the number buffer, of ActiveEye and of the frame type,
// and of fields inside the eyes and lenses, for the job's life: a job is never copied or moved,
// and its eyes are created once and live as long as the job.
//
// No lock: the job screen, the planning thread and the cycles share the job, and the callers keep
// one from changing it while another reads it.

#include <cstdint>
#include <memory>
#include <string>

#include "src/job/NEye.h"
#include "src/utils/core/NUnset.h"
#include "src/utils/io/NXml.h"

class NLens;

class NJob {
public:
    static constexpr size_t kNumberLength = 20;

    // Frame types.
    static constexpr int32_t kPlastic = 0;
    static constexpr int32_t kMetal = 1;
    static constexpr int32_t kRimless = 2;
    static constexpr int32_t kGroove = 3;
    static constexpr int32_t kCustom = 4;

    NJob();
    virtual ~NJob();
    NJob(const NJob&) = delete;
    NJob& operator=(const NJob&) = delete;
    NJob(NJob&&) = delete;
    NJob& operator=(NJob&&) = delete;

    // The reset of a new order: every field, both eyes and their lenses.
    void DefineParameters();
    void ResetRunState();

    // ---- Document ----
    // Writes the job into the section of the file, keeping the file's other sections. The file
    // is replaced atomically: on failure the old file stays as it was, the answer is false, and
    // `error` (when given) says why; the failure is logged too. A damaged file is copied aside
    // (".bad" added to its name) before a new document replaces it.
    bool Save(const std::string& fileName, const std::string& sectionName,
              std::string* error = nullptr) const;
    // Reads the job from the section of the file. A missing file, a damaged file or a missing
    // section reads like an empty section (the readers' rules for missing keys apply); the
    // answer tells which, and a damaged file is logged and left in place.
    NUtils::NXmlStatus Load(const std::string& fileName, const std::string& sectionName);
    void WriteXml(NUtils::NXmlElement& element) const;
    void ReadXml(const NUtils::NXmlElement& element);
    void WriteNumber(NUtils::NXmlElement& root) const;
    void ReadNumber(const NUtils::NXmlElement& root);

    // ---- Eyes ----
    NEye* GetRightEye() { return mRightEye.get(); }
    const NEye* GetRightEye() const { return mRightEye.get(); }
    NEye* GetLeftEye() { return mLeftEye.get(); }
    const NEye* GetLeftEye() const { return mLeftEye.get(); }
    // Null when ActiveEye is neither 'R' nor 'L'.
    NEye* GetActiveEye();
    NEye* GetOtherEye();
    NLens* GetActiveFinishedLens();
    NLens* GetOtherFinishedLens();
    // 'L' for 'L', 'R' for anything else.
    void SetActiveEye(int32_t code) { mActiveEye = code == 'L' ? 'L' : 'R'; }
    int32_t GetActiveEyeCode() const { return mActiveEye; }
    int32_t GetOtherEyeCode() const { return mActiveEye == 'R' ? 'L' : 'R'; }
    int32_t* GetActiveEyeRef() { return &mActiveEye; }
    // 'Z' is stored as 'B'.
    void SetEyesToProcess(int32_t code) { mDo = code == 'Z' ? 'B' : code; }
    int32_t GetEyesToProcess() const { return mDo; }
    bool ProcessRightEye() const { return mDo == 'R' || mDo == 'B'; }
    bool ProcessLeftEye() const { return mDo == 'L' || mDo == 'B'; }

    // ---- Order and frame ----
    void SetValid(bool valid) { mValid = valid; }
    bool IsValid() const { return mValid; }
    // At most kNumberLength characters are kept; the rest of the buffer is NUL.
    void SetNumber(const std::string& number);
    const char* GetNumber() const { return mNumber; }
    char* GetNumberBuffer() { return mNumber; }
    static constexpr size_t GetNumberLength() { return kNumberLength; }
    void SetRemarks(const std::string& v) { mRemarks = v; }
    const std::string& GetRemarks() const { return mRemarks; }
    void SetManufacturer(const std::string& v) { mManufacturer = v; }
    const std::string& GetManufacturer() const { return mManufacturer; }
    void SetModel(const std::string& v) { mModel = v; }
    const std::string& GetModel() const { return mModel; }
    void SetUpc(const std::string& v) { mUpc = v; }
    const std::string& GetUpc() const { return mUpc; }
    // 0 and the unset value both mean no eye size.
    void SetEyeSize(int32_t size) { mEyeSize = size == 0 ? NUtils::kUnsetInt : size; }
    int32_t GetEyeSize() const { return mEyeSize; }
    void SetFrameType(int32_t type) { mFrameType = type; }
    int32_t GetFrameType() const { return mFrameType; }
    int32_t* GetFrameTypeRef() { return &mFrameType; }
    bool HasFrameType() const { return !NUtils::IsUnset(mFrameType); }
    bool IsFullRimFrame() const { return mFrameType == kPlastic || mFrameType == kMetal; }
    // The frame type from the host's edge-type and frame-type codes (unset for an unknown pair).
    void SetFrameTypeFromCodes(int32_t edgeTypeCode, int32_t frameTypeCode);
    int32_t GetHostFrameTypeCode() const { return HostFrameTypeCodeOf(mFrameType); }
    int32_t GetHostEdgeTypeCode() const { return HostEdgeTypeCodeOf(mFrameType); }
    // The host's frame and edge type codes of a frame type (unset for none); the record writer
    // reads them too.
    static int32_t HostFrameTypeCodeOf(int32_t frameType);
    static int32_t HostEdgeTypeCodeOf(int32_t frameType);

private:
    std::unique_ptr<NEye> mRightEye;
    std::unique_ptr<NEye> mLeftEye;
    bool mValid = false;
    char mNumber[kNumberLength + 1] = {};
    int32_t mDo = 'B';
    int32_t mActiveEye = 'R';
    std::string mRemarks;
    int32_t mFrameType = kMetal;
    std::string mManufacturer;
    std::string mModel;
    int32_t mEyeSize = NUtils::kUnsetInt;
    std::string mUpc;
};
