/*
 * Answers a cell controller's barcode with the data of the job behind it, one tray at a time. Each
 * state builds its successor and hands on the same borrowed status and machine pointers, so what
 * must outlast a state is kept in the status. Two command channels meet here: controller commands
 * are polled from the cell link through TakeControllerCommand, while the job screen's answer
 * arrives as the cycle command passed to GetNextState. The outcome flag in the status decides
 * whether PROCESS_JOB reports a job or the no-job value, so each path into that state has to set
 * it first.
 */
#include "src/cycles/loaders/NJobDataCycle.h"

#include "src/job/NEye.h"
#include "src/job/NJob.h"
#include "src/job/NLens.h"
#include "src/machine/parts/NCellLink.h"
#include "src/machine/parts/NCycleMachine.h"
#include "src/utils/io/NPathSanitizer.h"
#include "src/utils/terminal/NRegistry.h"

namespace {

// Indexed by StatusPath below: both lists must keep the same order, or a value goes out under
// another value's path.
constexpr const char* kStatusPaths[] = {
    "/cycle/JobData/status/Do",
    "/cycle/JobData/status/RightLensType",
    "/cycle/JobData/status/LeftLensType",
    "/cycle/JobData/status/RightSpherePower",
    "/cycle/JobData/status/LeftSpherePower",
    "/cycle/JobData/status/RightCylinderPower",
    "/cycle/JobData/status/LeftCylinderPower",
};
enum StatusPath {
    kDo,
    kRightLensType,
    kLeftLensType,
    kRightSphere,
    kLeftSphere,
    kRightCyl,
    kLeftCyl
};

// Stands in while a state has no log source from its cycle, so LogSource can return a reference in
// either case.
const NLogSource kFallbackLog("JobData");

// Outside text as a log line may show it: control bytes as '?', at most 64 bytes.
std::string Shown(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 64)) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, pass the
        // test below 0x20 and turn into '?'.
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    return out;
}

// The power as the controller takes it: above the largest power, unset (the largest float) or
// not a number, it is 0.
double ControllerPower(double power) {
    // The comparison is written so that not-a-number fails it and gives 0; "power > kMaxPower ?
    // 0.0 : power" would let it through. There is no lower limit: -4.25 stays -4.25, 30.0 stays
    // 30.0 and 30.25 becomes 0.
    return power <= NJobDataCycle::kMaxPower ? power : 0.0;
}

const NLens* FinishedLens(const NEye* eye) {
    return eye != nullptr ? eye->GetFinishedLens() : nullptr;
}

// A missing eye or finished lens goes through the unset value, which ControllerPower turns into 0,
// so the controller can't tell it from a true power of 0.
double SpherePower(const NEye* eye) {
    const NLens* lens = FinishedLens(eye);
    return ControllerPower(lens != nullptr ? lens->GetSpherePower() : NUtils::kUnsetReal);
}

double CylinderPower(const NEye* eye) {
    const NLens* lens = FinishedLens(eye);
    return ControllerPower(lens != nullptr ? lens->GetCylinderPower() : NUtils::kUnsetReal);
}

std::string LensType(const NEye* eye) {
    return eye != nullptr ? eye->GetLensType() : std::string();
}

// Whether a controller command is one that some state of the machine awaits.
bool IsAwaitedSomewhere(int32_t command) {
    // 2003 and 2004 are absent because they are the job screen's answers and come as cycle
    // commands; on the controller's link they count as unknown. A new state that awaits another
    // controller command needs its number here, or the other states would discard it.
    return command == NJobDataCycle::kBarcodeRead || command == NJobDataCycle::kJobDataTaken;
}

}  // namespace

// ---------------------------------------------------------------------------- status

NJobDataCycleStatus::NJobDataCycleStatus() {
    mBarcodeJobNumber.Init("", "BarcodeJobNumber");
    mGetJobData.Init(false, "GetJobData");
    mJobDownloaded.Init(false, "JobDownloaded");
    mGroup.AddParam(&mBarcodeJobNumber);
    mGroup.AddParam(&mGetJobData);
    mGroup.AddParam(&mJobDownloaded);
}

void NJobDataCycleStatus::SetJob(NJob* job) {
    // The lock covers the pointer alone, not the contents of the job it points to.
    const std::lock_guard<std::mutex> lock(mJobLock);
    mJob = job;
}

NJob* NJobDataCycleStatus::GetJob() const {
    const std::lock_guard<std::mutex> lock(mJobLock);
    return mJob;
}

// ---------------------------------------------------------------------------- cycle

// The status and the first state, made before the base takes them: the state needs the status's
// address, and the base's arguments would otherwise be evaluated in no fixed order.
struct NJobDataCycle::Parts {
    // Members are initialised in the order declared here: address is read from status, and ready
    // is built from address, so this order must stay.
    std::unique_ptr<NJobDataCycleStatus> status;
    NJobDataCycleStatus* address;
    std::unique_ptr<NUtils::NCycleState> ready;

    Parts(std::unique_ptr<NJobDataCycleStatus> given, NCycleMachine* machine)
        : status(given ? std::move(given) : std::make_unique<NJobDataCycleStatus>()),
          address(status.get()),
          ready(std::make_unique<NJobDataState::READY>(address, machine)) {}
};

NJobDataCycle::NJobDataCycle(std::unique_ptr<NJobDataCycleStatus> status, NCycleMachine* machine)
    : NJobDataCycle(Parts(std::move(status), machine)) {}

NJobDataCycle::NJobDataCycle(Parts parts)
    : NUtils::NCycle(std::move(parts.ready), std::move(parts.status), "JobData"),
      mJobDataStatus(parts.address) {
    NUtils::NRegistry::RegisterGroup(&GetParamGroup(), -1);
    Resume();
}

NJobDataCycle::~NJobDataCycle() {
    // The thread has to end before the rest is undone, since its states use the status through
    // plain pointers.
    RequestStop();
    WaitForEnd();
    NUtils::NRegistry::UnregisterGroup(&GetParamGroup());
    mJobDataStatus = nullptr;
}

bool NJobDataCycle::IsUsableJobNumber(const std::string& barcode, std::string& why) {
    // Measured in bytes and tested first, so an overlong barcode is refused with its own reason
    // and never reaches the sanitizer, which gets the same limit.
    if (barcode.size() > NJob::kNumberLength) {
        why = "\"" + Shown(barcode) + "\" is longer than a job number (" +
              std::to_string(NJob::kNumberLength) + " characters)";
        return false;
    }
    std::string error;
    const std::optional<std::string> clean =
        NUtils::TrySanitizeFileName(barcode, &error, NJob::kNumberLength);
    if (!clean) {
        why = error;
        return false;
    }
    // A changed name is refused, not used in its cleaned form, because that form could be the
    // number of a different job.
    if (*clean != barcode) {
        why = "\"" + Shown(barcode) + "\" is not a plain name (it would become \"" + *clean + "\")";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------- states

NJobDataCycleState::NJobDataCycleState(NJobDataCycleStatus* status,
                                       std::unique_ptr<NUtils::NCycleState> error,
                                       NCycleMachine* machine, bool final)
    : NUtils::NCycleState(std::move(error), final), mParts(machine), mStatus(status) {}

NJobDataCycleState::~NJobDataCycleState() {
    mParts = nullptr;
    mStatus = nullptr;
}

void NJobDataCycleState::PublishState(const std::string& groupPath) {
    if (NCellLink* link = CellLink()) {
        // The path is joined without a separator, so groupPath must end in a slash:
        // "/cycle/JobData/" gives "/cycle/JobData/status/CycleState".
        link->SendString((groupPath + "status/CycleState").c_str(), GetTypeName());
    }
}

NCellLink* NJobDataCycleState::CellLink() const {
    return mParts != nullptr ? mParts->GetCellLink() : nullptr;
}

const NLogSource& NJobDataCycleState::LogSource() const {
    const NLogSource* source = GetLogSource();
    return source != nullptr ? *source : kFallbackLog;
}

// Doesn't wait: it looks at the slot once and answers false when the awaited command isn't there,
// also after discarding another one, so the calling state stays and looks again later.
bool NJobDataCycleState::TakeControllerCommand(int32_t awaited, std::string* text) {
    NCellLink* link = CellLink();
    if (link == nullptr) {
        return false;
    }
    if (link->IsJobDataCommand(awaited)) {
        // The parameter is read before the slot is freed: the controller writes the next
        // command's parameter as soon as it sees the slot free.
        if (text != nullptr) {
            *text = link->GetJobDataStringParameterA();
        }
        link->AcknowledgeJobDataCommand();
        NLog::Write(LogSource(), NLogCategory::Cycle, 4, "Controller command %d taken.", awaited);
        return true;
    }
    const int32_t pending = link->GetJobDataCommandId();
    // The number is tested again as a command because the id alone doesn't show that one is
    // pending. With 2005 pending, it is taken off and logged. With 2001 pending while JOB_READY
    // awaits 2002, it is left for READY. The awaited number itself is spared too, so one that
    // arrives just after the first look is taken at the next.
    if (!IsAwaitedSomewhere(pending) && link->IsJobDataCommand(pending)) {
        link->AcknowledgeJobDataCommand();
        NLog::Write(LogSource(), NLogCategory::Cycle, 2,
                    "Controller command %d discarded: the job-data cycle has no use for it.",
                    pending);
    }
    return false;
}

NJobDataErrorState::NJobDataErrorState(NJobDataCycleStatus* status, NCycleMachine* machine)
    : NJobDataCycleState(status, nullptr, machine, false) {}

namespace NJobDataState {

namespace {

std::unique_ptr<NUtils::NCycleState> ErrorState(NJobDataCycleStatus* status,
                                                NCycleMachine* machine) {
    return std::make_unique<NJobDataErrorState>(status, machine);
}

}  // namespace

READY::READY(NJobDataCycleStatus* status, NCycleMachine* machine)
    : NJobDataCycleState(status, ErrorState(status, machine), machine, false) {}

std::unique_ptr<NUtils::NCycleState> READY::GetNextState(NUtils::NCycleCommand& /*command*/) {
    std::string barcode;
    if (!TakeControllerCommand(NJobDataCycle::kBarcodeRead, &barcode)) {
        return nullptr;
    }
    std::string why;
    if (!NJobDataCycle::IsUsableJobNumber(barcode, why)) {
        // The barcode never becomes a job request: the controller hears that there is no job.
        NLog::Write(LogSource(), NLogCategory::Cycle, 2, "Barcode refused as a job number: %s",
                    why.c_str());
        // The flag may still be true from the previous tray, with that tray's job still in the
        // status; without this line PROCESS_JOB would report the old job for the refused barcode.
        mStatus->mJobDownloaded.SetValue(false);
        return std::make_unique<PROCESS_JOB>(mStatus, mParts);
    }
    NLog::Write(LogSource(), NLogCategory::Cycle, 4, "Barcode read: %s", barcode.c_str());
    // Stored before DOWNLOAD_JOB raises the request, so the job screen finds the new number when
    // it is notified.
    mStatus->mBarcodeJobNumber.SetFromText(barcode);
    return std::make_unique<DOWNLOAD_JOB>(mStatus, mParts);
}

DOWNLOAD_JOB::DOWNLOAD_JOB(NJobDataCycleStatus* status, NCycleMachine* machine)
    : NJobDataCycleState(status, ErrorState(status, machine), machine, false) {}

void DOWNLOAD_JOB::ExecuteState() {
    // Lowered first without a word, so that the request is news for the job screen even when it
    // left the last one raised.
    mStatus->mGetJobData.SetValue(false, true, 0, false);
    mStatus->mGetJobData.SetValue(true);
}

std::unique_ptr<NUtils::NCycleState> DOWNLOAD_JOB::GetNextState(NUtils::NCycleCommand& command) {
    // The flag first: the sender writes the number before it raises the flag.
    if (!command.mNewCommand.GetValue()) {
        return nullptr;
    }
    // Read before Acknowledge frees the slot, after which a sender may write the next command.
    const int32_t id = command.mCommandId.GetValue();
    if (id != NJobDataCycle::kJobFetched && id != NJobDataCycle::kJobNotFetched) {
        command.Acknowledge();
        NLog::Write(LogSource(), NLogCategory::Cycle, 2,
                    "Command %d discarded: the job-data cycle awaits 2003 or 2004.", id);
        return nullptr;
    }
    mStatus->mJobDownloaded.SetValue(id == NJobDataCycle::kJobFetched);
    command.Acknowledge();
    return std::make_unique<PROCESS_JOB>(mStatus, mParts);
}

PROCESS_JOB::PROCESS_JOB(NJobDataCycleStatus* status, NCycleMachine* machine)
    : NJobDataCycleState(status, ErrorState(status, machine), machine, false) {}

void PROCESS_JOB::ExecuteState() {
    NCellLink* link = CellLink();
    // The stored job counts only after a successful fetch, as it may belong to an earlier tray. A
    // 2003 without a job set ends as no job too.
    const NJob* job = mStatus->mJobDownloaded.GetValue() ? mStatus->GetJob() : nullptr;
    if (job == nullptr) {
        // The lens types and powers keep their last values at the controller.
        NLog::Write(LogSource(), NLogCategory::Cycle, 4, "No job data: Do = %d.",
                    NJobDataCycle::kNoJob);
        if (link != nullptr) {
            link->SendInt(kStatusPaths[kDo], NJobDataCycle::kNoJob);
        }
        return;
    }
    // Either eye may be null: its lens type is then sent as empty text and its powers as 0.
    const NEye* right = job->GetRightEye();
    const NEye* left = job->GetLeftEye();
    const int32_t eyes = job->GetEyesToProcess();
    NLog::Write(LogSource(), NLogCategory::Cycle, 4,
                "Job data: Do = %d, sphere R %0.2f L %0.2f, cylinder R %0.2f L %0.2f.", eyes,
                SpherePower(right), SpherePower(left), CylinderPower(right), CylinderPower(left));
    // The data is logged even without a link; only the sending is skipped.
    if (link == nullptr) {
        return;
    }
    link->SendInt(kStatusPaths[kDo], eyes);
    link->SendString(kStatusPaths[kRightLensType], LensType(right));
    link->SendString(kStatusPaths[kLeftLensType], LensType(left));
    link->SendDouble(kStatusPaths[kRightSphere], SpherePower(right));
    link->SendDouble(kStatusPaths[kLeftSphere], SpherePower(left));
    link->SendDouble(kStatusPaths[kRightCyl], CylinderPower(right));
    link->SendDouble(kStatusPaths[kLeftCyl], CylinderPower(left));
}

std::unique_ptr<NUtils::NCycleState> PROCESS_JOB::GetNextState(NUtils::NCycleCommand& /*command*/) {
    // Moves on at once whether or not there was a job, so the controller must send 2002 after a
    // "Do" of 78 as well before its next barcode is taken.
    return std::make_unique<JOB_READY>(mStatus, mParts);
}

JOB_READY::JOB_READY(NJobDataCycleStatus* status, NCycleMachine* machine)
    : NJobDataCycleState(status, ErrorState(status, machine), machine, false) {}

std::unique_ptr<NUtils::NCycleState> JOB_READY::GetNextState(NUtils::NCycleCommand& /*command*/) {
    // A 2001 that comes early stays in the slot, and READY takes it once 2002 has been handled.
    if (!TakeControllerCommand(NJobDataCycle::kJobDataTaken)) {
        return nullptr;
    }
    return std::make_unique<READY>(mStatus, mParts);
}

}  // namespace NJobDataState
