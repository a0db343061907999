// The job: eyes, order and frame, host frame codes and the job document.

#include "src/job/NJob.h"

#include <cstring>
#include <filesystem>
#include <optional>

#include "src/job/NEdge.h"
#include "src/job/NJobXmlFields.h"
#include "src/job/NLens.h"
#include "src/utils/core/NLog.h"
#include "src/utils/core/NNumberText.h"
#include "src/utils/io/NDocumentLock.h"

using NJobXml::AddSetInt;
using NJobXml::AddText;
using NJobXml::FirstChar;
using NJobXml::ReadText;
using NJobXml::Text;
using NUtils::kUnsetInt;
using NUtils::NXmlDocument;
using NUtils::NXmlElement;
using NUtils::NXmlStatus;

namespace {

const char* const kFrameNames[] = {"Plastic", "Metal", "Rimless", "Groove", "Custom"};

// Host (frame-type, edge-type) codes of the frame types 0 to 4.
struct HostCodes {
    int32_t frameType;
    int32_t edgeType;
};
const HostCodes kHostCodes[] = {{1, 1}, {2, 1}, {3, 2}, {3, 3}, {4, 4}};

void AddTextIfAny(NXmlElement& element, const char* name, const std::string& text) {
    if (!text.empty()) {
        AddText(element, name, text);
    }
}

std::unique_ptr<NEye> MakeEye() {
    auto blank = std::make_unique<NLens>(std::make_unique<NEdge>());
    auto finished = std::make_unique<NLens>(std::make_unique<NEdge>());
    return std::make_unique<NEye>(std::move(blank), std::move(finished));
}

bool IsDamaged(NXmlStatus status) {
    return status == NXmlStatus::Unreadable || status == NXmlStatus::Malformed;
}

}  // namespace

NJob::NJob() : mRightEye(MakeEye()), mLeftEye(MakeEye()) {
    mRightEye->SetJob(this);
    mLeftEye->SetJob(this);
    DefineParameters();
}

NJob::~NJob() = default;

void NJob::DefineParameters() {
    mValid = false;
    std::memset(mNumber, 0, sizeof mNumber);
    mDo = 'B';
    mActiveEye = 'R';
    mRemarks.clear();
    mFrameType = kMetal;
    mManufacturer.clear();
    mModel.clear();
    mEyeSize = kUnsetInt;
    mUpc.clear();
    mRightEye->DefineParameters();
    mLeftEye->DefineParameters();
}

void NJob::ResetRunState() {
    mRightEye->ResetRunState();
    mLeftEye->ResetRunState();
}

// ---- Eyes ----

NEye* NJob::GetActiveEye() {
    if (mActiveEye == 'R') {
        return mRightEye.get();
    }
    if (mActiveEye == 'L') {
        return mLeftEye.get();
    }
    return nullptr;
}

NEye* NJob::GetOtherEye() {
    if (mActiveEye == 'R') {
        return mLeftEye.get();
    }
    if (mActiveEye == 'L') {
        return mRightEye.get();
    }
    return nullptr;
}

NLens* NJob::GetActiveFinishedLens() {
    NEye* eye = GetActiveEye();
    return eye != nullptr ? eye->GetFinishedLens() : nullptr;
}

NLens* NJob::GetOtherFinishedLens() {
    NEye* eye = GetOtherEye();
    return eye != nullptr ? eye->GetFinishedLens() : nullptr;
}

// ---- Order and frame ----

void NJob::SetNumber(const std::string& number) {
    std::memset(mNumber, 0, sizeof mNumber);
    std::memcpy(mNumber, number.data(), std::min(number.size(), kNumberLength));
}

void NJob::SetFrameTypeFromCodes(int32_t edgeTypeCode, int32_t frameTypeCode) {
    if (frameTypeCode == 1) {
        mFrameType = kPlastic;
    } else if (frameTypeCode == 2) {
        mFrameType = kMetal;
    } else if (frameTypeCode == 3 && edgeTypeCode == 2) {
        mFrameType = kRimless;
    } else if (frameTypeCode == 3 && edgeTypeCode == 3) {
        mFrameType = kGroove;
    } else if (frameTypeCode == 4 && edgeTypeCode == 4) {
        mFrameType = kCustom;
    } else {
        mFrameType = kUnsetInt;
    }
}

int32_t NJob::HostFrameTypeCodeOf(int32_t frameType) {
    return frameType >= kPlastic && frameType <= kCustom ? kHostCodes[frameType].frameType
                                                         : kUnsetInt;
}

int32_t NJob::HostEdgeTypeCodeOf(int32_t frameType) {
    return frameType >= kPlastic && frameType <= kCustom ? kHostCodes[frameType].edgeType
                                                         : kUnsetInt;
}

// ---- Document ----

void NJob::WriteNumber(NXmlElement& root) const {
    root.AppendAttribute("Number", GetNumber());
}

void NJob::ReadNumber(const NXmlElement& root) {
    if (const auto number = root.GetAttribute("Number")) {
        SetNumber(*number);
    }
}

void NJob::WriteXml(NXmlElement& element) const {
    AddText(element, "Valid", mValid ? "true" : "false");
    AddText(element, "Do", std::string(1, static_cast<char>(mDo)));
    AddTextIfAny(element, "Remarks", mRemarks);
    AddText(element, "ActiveEye", std::string(1, static_cast<char>(mActiveEye)));
    const bool named = mFrameType >= kPlastic && mFrameType <= kCustom;
    element.AppendChild("Frame").SetText(named ? kFrameNames[mFrameType] : "");
    AddTextIfAny(element, "Manufacturer", mManufacturer);
    AddTextIfAny(element, "Model", mModel);
    AddSetInt(element, "EyeSize", mEyeSize);
    AddTextIfAny(element, "UPC", mUpc);
    NXmlElement right = element.AppendChild("Right");
    mRightEye->WriteXml(right);
    NXmlElement left = element.AppendChild("Left");
    mLeftEye->WriteXml(left);
}

void NJob::ReadXml(const NXmlElement& element) {
    if (const auto text = Text(element, "Valid")) {
        mValid = *text == "true";
    }
    if (const auto text = Text(element, "Do")) {
        SetEyesToProcess(FirstChar(*text));
    }
    ReadText(element, "Remarks", mRemarks);
    if (const auto text = Text(element, "ActiveEye")) {
        SetActiveEye(FirstChar(*text));
    }
    // Anything but one of the other four names (a missing element too) is a metal frame.
    mFrameType = kMetal;
    if (const auto text = Text(element, "Frame")) {
        for (int32_t type = kPlastic; type <= kCustom; ++type) {
            if (*text == kFrameNames[type]) {
                mFrameType = type;
            }
        }
    }
    ReadText(element, "Manufacturer", mManufacturer);
    ReadText(element, "Model", mModel);
    if (const auto text = Text(element, "EyeSize")) {
        SetEyeSize(NUtils::ParseLeadingInt(*text));
    }
    ReadText(element, "UPC", mUpc);
    // A missing eye element reads as an empty one (a null element answers nothing).
    mRightEye->ReadXml(element.FindChild("Right"));
    mLeftEye->ReadXml(element.FindChild("Left"));
}

bool NJob::Save(const std::string& fileName, const std::string& sectionName,
                std::string* error) const {
    // From the read to the write: the planning writes its branch into the same file.
    const auto fileLock = NUtils::LockDocument(fileName);
    NXmlDocument document;
    const NXmlStatus status = document.LoadFile(fileName);
    NXmlElement root = document.GetRoot("Job");
    if (!root) {
        if (IsDamaged(status)) {
            // The current job is saved all the same, but the damaged file is first kept aside
            // for inspection (a copy, so it stays in place should the save fail). When it
            // cannot be kept, it is not replaced.
            const std::string aside = fileName + ".bad";
            std::error_code ec;
            std::filesystem::copy_file(fileName, aside,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                const std::string why = "the damaged file cannot be kept as " + aside + " (" +
                                        ec.message() + "); it is not replaced";
                NLog::Write("NJob", NLogCategory::Sys, 1, "Job %s not saved to %s: %s", GetNumber(),
                            fileName.c_str(), why.c_str());
                if (error != nullptr) {
                    *error = why;
                }
                return false;
            }
            NLog::Write("NJob", NLogCategory::Sys, 2, "Job file %s is damaged (%s); kept as %s",
                        fileName.c_str(), document.GetLoadError().c_str(), aside.c_str());
        }
        root = document.CreateRoot("Job");
    } else {
        document.SetDeclaration();
    }

    root.RemoveAttributeAt(0);
    // A document from elsewhere may carry "Number" further along; left there it would stand
    // before the new one and be read in its place.
    while (root.RemoveAttribute("Number")) {
    }
    WriteNumber(root);

    NXmlElement section = root.FindChild(sectionName);
    if (!section) {
        section = root.AppendChild(sectionName);
    } else {
        section.RemoveChildElements();
    }
    WriteXml(section);

    std::string why;
    if (!document.SaveFile(fileName, &why)) {
        NLog::Write("NJob", NLogCategory::Sys, 1, "Job %s not saved to %s: %s", GetNumber(),
                    fileName.c_str(), why.c_str());
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    return true;
}

NXmlStatus NJob::Load(const std::string& fileName, const std::string& sectionName) {
    NXmlDocument document;
    const NXmlStatus status = document.LoadFile(fileName);
    if (IsDamaged(status)) {
        NLog::Write("NJob", NLogCategory::Sys, 1, "Job file %s cannot be read: %s",
                    fileName.c_str(), document.GetLoadError().c_str());
    }
    const NXmlElement root = document.GetRoot("Job");
    ReadNumber(root);
    ReadXml(root.FindChild(sectionName));
    return status;
}
